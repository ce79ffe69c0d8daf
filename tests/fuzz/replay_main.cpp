// SPDX-License-Identifier: GPL-3.0-or-later
// The ordinary builds' stand-in for libFuzzer: feeds every stored input of a target (seed
// corpus and regressions) through the target's own entry point, so each finding stays a test.
//
//   replay DIR_OR_FILE...             runs every file (folders recursively, in name order)
//   replay --pending DIR_OR_FILE...   inputs of findings not fixed yet: listed and skipped
//                                     (exit 77) unless REEFBITE_FUZZ_RUN_PENDING=1
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputsUnder(const fs::path& p) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (fs::is_regular_file(p, ec)) {
    out.push_back(p);
  } else if (fs::is_directory(p, ec)) {
    for (const auto& e : fs::recursive_directory_iterator(p, ec))
      if (e.is_regular_file() && e.path().filename().string().front() != '.') out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  bool pending = false;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--pending") {
      pending = true;
      continue;
    }
    auto found = inputsUnder(a);
    files.insert(files.end(), found.begin(), found.end());
  }
  const char* runPending = std::getenv("REEFBITE_FUZZ_RUN_PENDING");
  if (pending && !(runPending && std::string(runPending) == "1")) {
    for (const auto& f : files) std::printf("known finding, waiting for its fix: %s\n", f.c_str());
    std::printf("%zu input(s) skipped; REEFBITE_FUZZ_RUN_PENDING=1 runs them\n", files.size());
    return files.empty() ? 0 : 77;
  }
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("replay %s (%zu bytes)\n", f.c_str(), bytes.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%zu input(s) replayed\n", files.size());
  return 0;
}
