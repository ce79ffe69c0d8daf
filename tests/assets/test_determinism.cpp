// SPDX-License-Identifier: GPL-3.0-or-later
// Generating again gives the same bytes as the build did. Runs a few quick jobs into a
// scratch folder; skipped where the generators are not built (the prebuilt-assets build).
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <filesystem>

#include "asset_files.hpp"

namespace fs = std::filesystem;

// Runs each listed generator through the shell, then reads every manifest entry of that job twice,
// from the scratch folder and from the built resources, and compares the two as whole strings. The
// process id in the folder name keeps test runs going on at the same time apart.
TEST(Determinism, JobsRepeatByteForByte) {
  const std::pair<const char*, const char*> jobs[] = {{"gen_fonts", "fonts"},
                                                      {"gen_fish", "fish-6"},
                                                      {"gen_fish", "shapes"},
                                                      {"gen_audio", "sfx"},
                                                      {"gen_ui", "chars"}};
  fs::path bin = fs::path(REEFBITE_BINARY_DIR) / "assets";
  if (!fs::exists(bin / "gen_fish")) GTEST_SKIP() << "generators not built here";
  fs::path scratch = fs::temp_directory_path() / ("reefbite-assets-" + std::to_string(::getpid()));
  auto manifest = assettest::readManifest(REEFBITE_ASSET_MANIFEST);
  for (const auto& [gen, job] : jobs) {
    SCOPED_TRACE(job);
    std::string cmd = (bin / gen).string() + " --job " + job + " --out " + scratch.string() + " --manifest " +
                      REEFBITE_ASSET_MANIFEST + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    int compared = 0;
    for (const auto& e : manifest) {
      if (e.job != job) continue;
      std::string again = assettest::readFile((scratch / e.path).string());
      std::string built = assettest::readFile(std::string(REEFBITE_RESOURCE_DIR) + "/" + e.path);
      // readFile gives "" for a missing file, so two missing files would compare equal; this check
      // catches that.
      EXPECT_FALSE(again.empty()) << e.path;
      EXPECT_TRUE(again == built) << e.path << " differs from the build's";
      ++compared;
    }
    // A job name that matches no manifest entry would otherwise pass with nothing compared.
    EXPECT_GT(compared, 0);
  }
  fs::remove_all(scratch);
}
