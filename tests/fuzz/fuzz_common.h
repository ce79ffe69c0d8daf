// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by the fuzz targets. Each target defines LLVMFuzzerTestOneInput (and may
// define LLVMFuzzerInitialize); the same file builds either as a libFuzzer binary or, in the
// ordinary builds, against replay_main.cpp, which feeds it every stored input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "engine/core/log.h"

namespace fuzz {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A documents folder of this process alone, made once and emptied at exit.
inline const std::filesystem::path& scratchDir(const char* target) {
  // Never destroyed: the clean-up at exit runs after the statics of this function would be
  // gone (it is registered while the folder's static is still being made), so it keeps its
  // own copy of the path.
  static const std::filesystem::path* dir = [target] {
    // Saves are fsynced: a folder in memory keeps that from setting the pace.
    const char* env = std::getenv("TMPDIR");
    std::string base = env && *env ? env : "/tmp";
    if (!(env && *env) && ::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    auto* d = new std::filesystem::path(std::filesystem::path(base) /
                                        ("reefbite-fuzz-" + std::string(target) + "-" + std::to_string(::getpid())));
    std::filesystem::remove_all(*d);
    std::filesystem::create_directories(*d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratchDir(""), ec);
    });
    return d;
  }();
  return *dir;
}

inline void putFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The game logs every refused file; millions of lines would only slow the fuzzer down.
// Runs the game's frame work until done() holds or realMs of real time pass; replies are
// taken as soon as they arrive instead of at the pace of the game's clock.
template <class Done>
bool pumpUntil(Done done, double realMs = 5000);

inline void quietLogs() {
  engine::setLogSink([](const std::string&) {});
}

// Findings waiting for their fix are stepped around while fuzzing, so one known fault does
// not stop every run at its first input; REEFBITE_FUZZ_RUN_PENDING=1 walks into them (the
// pending tests do, to see whether the fix has landed).
inline bool runPending() {
  static const bool on = [] {
    const char* v = std::getenv("REEFBITE_FUZZ_RUN_PENDING");
    return v && std::string(v) == "1";
  }();
  return on;
}

// A broken promise of the code under test: reported like a crash, so the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(cond)              \
  do {                                \
    if (!(cond)) ::fuzz::fail(#cond); \
  } while (0)

#include <chrono>

#include "engine/core/runtime.h"
#include "engine/net/http.h"

template <class Done>
bool fuzz::pumpUntil(Done done, double realMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(realMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (engine::http().inFlight() > 0)
      engine::http().poll();
    else
      engine::rt().tick();
  }
  return true;
}
