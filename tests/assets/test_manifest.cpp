// The manifest against the built resource folder and against the names the game's code uses.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "asset_files.hpp"

namespace fs = std::filesystem;
using assettest::Entry;

namespace {

const std::vector<Entry>& manifest() {
  static const std::vector<Entry> m = assettest::readManifest(REEFBITE_ASSET_MANIFEST);
  return m;
}

std::set<std::string> manifestPaths() {
  std::set<std::string> s;
  for (const auto& e : manifest()) s.insert(e.path);
  return s;
}

}  // namespace

TEST(Manifest, EntriesAreUniqueAndWellFormed) {
  ASSERT_GT(manifest().size(), 500u);
  std::set<std::string> seen;
  for (const auto& e : manifest()) {
    EXPECT_TRUE(seen.insert(e.path).second) << "listed twice: " << e.path;
    EXPECT_TRUE(e.path.rfind("images/", 0) == 0 || e.path.rfind("audio/", 0) == 0 ||
                e.path.rfind("bitfont/", 0) == 0 || e.path.rfind("data/", 0) == 0)
        << e.path;
    bool image = e.path.ends_with(".png") || e.path.ends_with(".jpg");
    if (e.path.rfind("images/", 0) == 0) {
      EXPECT_TRUE(image && e.width > 0) << "images need a size: " << e.path;
    }
  }
}

TEST(Manifest, EveryEntryWasBuiltAtItsSize) {
  for (const auto& e : manifest()) {
    std::string file = std::string(REEFBITE_RESOURCE_DIR) + "/" + e.path;
    ASSERT_TRUE(fs::exists(file)) << "missing: " << e.path;
    std::string bytes = assettest::readFile(file);
    EXPECT_FALSE(bytes.empty()) << e.path;
    if (e.path.ends_with(".png") || e.path.ends_with(".jpg")) {
      auto size = assettest::imageSize(bytes);
      ASSERT_TRUE(size.has_value()) << "not a PNG or JPEG: " << e.path;
      EXPECT_EQ(e.path.ends_with(".png"), bytes[1] == 'P') << "wrong format: " << e.path;
      if (e.width > 0) {
        EXPECT_EQ(size->first, e.width) << e.path;
        EXPECT_EQ(size->second, e.height) << e.path;
      }
    }
  }
}

TEST(Manifest, BuildProducesNothingUnlisted) {
  auto listed = manifestPaths();
  fs::path root(REEFBITE_RESOURCE_DIR);
  ASSERT_TRUE(fs::is_directory(root));
  for (const auto& f : fs::recursive_directory_iterator(root)) {
    if (!f.is_regular_file()) continue;
    std::string rel = fs::relative(f.path(), root).generic_string();
    EXPECT_TRUE(listed.count(rel)) << "produced but not in the manifest: " << rel;
  }
}

// Every complete asset name written in the game's sources must be a manifest entry. A name
// without a folder is an image name ("img_star.png" is looked up under "images/"); a frame
// template such as "img_fish1_.png" or "img_soap.png" counts when its first frame is listed.
TEST(Manifest, GameSourcesNameOnlyListedAssets) {
  auto listed = manifestPaths();
  auto known = [&](const std::string& path) {
    if (listed.count(path)) return true;
    auto dot = path.rfind('.');
    return dot != std::string::npos && listed.count(path.substr(0, dot) + "1" + path.substr(dot)) > 0;
  };
  fs::path game = fs::path(REEFBITE_SOURCE_DIR) / "game";
  if (!fs::exists(game)) GTEST_SKIP() << "no game sources yet";
  auto isAssetName = [](const std::string& s) {
    if (!(s.ends_with(".png") || s.ends_with(".jpg") || s.ends_with(".mp3")) || s.size() <= 4) return false;
    for (char c : s)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '/' && c != '-') return false;
    return s.find('/') == std::string::npos || s.rfind("images/", 0) == 0 || s.rfind("audio/", 0) == 0 ||
           s.rfind("bitfont/", 0) == 0;
  };
  int checked = 0;
  for (const auto& f : fs::recursive_directory_iterator(game)) {
    auto ext = f.path().extension().string();
    if (!f.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h")) continue;
    for (std::string name : assettest::stringLiterals(assettest::readFile(f.path().string()))) {
      if (!isAssetName(name)) continue;
      auto base = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
      // A piece such as "_.png" or "2.png" is the end of a name built in code, not a name.
      if (base.empty() || base[0] == '_' || base[0] == '.' || std::isdigit(static_cast<unsigned char>(base[0]))) continue;
      if (name.find('/') == std::string::npos) name = "images/" + name;
      ++checked;
      EXPECT_TRUE(known(name)) << f.path().filename().string() << " names " << name
                               << ", which the manifest lacks";
    }
  }
  RecordProperty("names_checked", checked);
}

// The sounds the game loads by name ("audio/" + name + ".mp3").
TEST(Manifest, ListsEverySoundTheGameLoads) {
  auto listed = manifestPaths();
  for (const char* s : {"eat1", "eat2", "eat3", "eatstar", "eat1Up", "complete", "gameover", "sorry", "warning",
                        "botno", "angel", "no", "tangtruong", "credits", "songdanh", "botnuoc", "menu", "map",
                        "touch", "soap", "click2", "select", "nhacnen1", "nhacnen2", "nhacnen3", "nhacnen4",
                        "nhacnenthuthach"})
    EXPECT_TRUE(listed.count(std::string("audio/") + s + ".mp3")) << s;
}

TEST(Manifest, StaysWithinTheBudget) {
  std::map<std::string, double> fishBytes;
  for (const auto& e : manifest())
    if (e.job.rfind("fish-", 0) == 0) fishBytes[e.job] += 4.0 * e.width * e.height;
  EXPECT_EQ(fishBytes.size(), 17u);
  for (const auto& [job, bytes] : fishBytes) EXPECT_LT(bytes, 4.0 * 1024 * 1024) << job << " decoded";
  double total = 0;
  for (const auto& e : manifest()) {
    std::error_code ec;
    auto size = fs::file_size(std::string(REEFBITE_RESOURCE_DIR) + "/" + e.path, ec);
    if (!ec) total += static_cast<double>(size);
  }
  EXPECT_LT(total, 60.0 * 1024 * 1024) << "all assets on disk";
}
