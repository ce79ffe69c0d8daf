// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared set-up for engine tests: a fresh runtime on the headless canvas for every test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/engine.h"

namespace enginetest {

inline void ticks(int n) {
  for (int i = 0; i < n; ++i) engine::rt().tick();
}

// Advances the clock by at least ms.
inline void advance(double ms) {
  double target = engine::rt().clock().now() + ms;
  while (engine::rt().clock().now() + 1e-6 < target) engine::rt().tick();
}

// A folder under the build tree that lives for the test.
inline std::string tempDir(const std::string& name) {
  namespace fs = std::filesystem;
  // ctest runs every test in a process of its own, side by side: each gets its own folder.
  fs::path p = fs::path(REEFBITE_BINARY_DIR) / "test-tmp" / (name + "-" + std::to_string(getpid()));
  std::error_code ec;
  fs::remove_all(p, ec);
  fs::create_directories(p, ec);
  return p.string();
}

// A solid w x h PNG.
inline bool writePng(const std::string& path, int w, int h, Uint8 r, Uint8 g, Uint8 b, Uint8 a = 255) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, a));
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::rt().reset();
    if (!engine::rt().display().isOpen()) engine::rt().display().openHeadless();
    engine::rt().display().setPixelSize(800, 480);
    engine::setLogSink([this](const std::string& l) { logs.push_back(l); });
  }
  void TearDown() override {
    engine::rt().reset();
    engine::setLogSink(nullptr);
  }
  int logsContaining(const std::string& s) const {
    int n = 0;
    for (auto& l : logs) n += l.find(s) != std::string::npos;
    return n;
  }
  std::vector<std::string> logs;
};

}  // namespace enginetest
