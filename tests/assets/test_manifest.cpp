// SPDX-License-Identifier: GPL-3.0-or-later
// The manifest against the built resource folder and against the names the game's code uses.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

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
    EXPECT_TRUE(e.atlas.empty() || (e.atlas.rfind("atlas/", 0) == 0 && e.width > 0)) << e.path;
    EXPECT_TRUE(e.path.rfind("images/", 0) == 0 || e.path.rfind("audio/", 0) == 0 || e.path.rfind("bitfont/", 0) == 0 ||
                e.path.rfind("data/", 0) == 0)
        << e.path;
    bool image = e.path.ends_with(".png") || e.path.ends_with(".jpg");
    if (e.path.rfind("images/", 0) == 0) {
      EXPECT_TRUE(image && e.width > 0) << "images need a size: " << e.path;
    }
  }
}

// The atlas tables of the build, read once: frame name -> its entry, and every page file.
struct Atlases {
  std::map<std::string, nlohmann::json> frames;
  std::set<std::string> files;  // tables and pages at both sizes
  std::vector<std::string> pages;
};
const Atlases& atlases() {
  static const Atlases a = [] {
    Atlases out;
    fs::path dir = fs::path(REEFBITE_RESOURCE_DIR) / "atlas";
    std::set<std::string> names;
    for (const auto& e : manifest())
      if (!e.atlas.empty()) names.insert(e.atlas);
    for (const auto& n : names) {
      auto j = nlohmann::json::parse(assettest::readFile(std::string(REEFBITE_RESOURCE_DIR) + "/" + n + ".json"),
                                     nullptr, false);
      if (j.is_discarded()) continue;
      out.files.insert(n + ".json");
      for (auto& p : j["pages"]) {
        std::string f = p["file"];
        out.files.insert(f);
        out.files.insert(assettest::twinPath(f));
        out.pages.push_back(f);
      }
      for (auto& [k, v] : j["frames"].items()) out.frames[k] = v;
    }
    return out;
  }();
  return a;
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
      if (!e.atlas.empty()) {
        // Packed: the table gives the frame its size and keeps its ink inside it.
        auto f = atlases().frames.find(e.path);
        ASSERT_NE(f, atlases().frames.end()) << "not in " << e.atlas << ": " << e.path;
        const auto& v = f->second;
        EXPECT_EQ(v["width"], size->first) << e.path;
        EXPECT_EQ(v["height"], size->second) << e.path;
        EXPECT_LE(v["ox"].get<int>() + v["w"].get<int>(), size->first) << e.path;
        EXPECT_LE(v["oy"].get<int>() + v["h"].get<int>(), size->second) << e.path;
        continue;
      }
      // Every other picture has its twice-size twin.
      if (e.single) continue;
      std::string twin = assettest::twinPath(file);
      auto big = assettest::imageSize(assettest::readFile(twin));
      ASSERT_TRUE(big.has_value()) << "no twice-size file for " << e.path;
      EXPECT_EQ(big->first, size->first * 2) << twin;
      EXPECT_EQ(big->second, size->second * 2) << twin;
    }
  }
  for (const auto& p : atlases().pages) {
    auto small = assettest::imageSize(assettest::readFile(std::string(REEFBITE_RESOURCE_DIR) + "/" + p));
    auto big =
        assettest::imageSize(assettest::readFile(std::string(REEFBITE_RESOURCE_DIR) + "/" + assettest::twinPath(p)));
    ASSERT_TRUE(small && big) << p;
    EXPECT_EQ(big->first, small->first * 2) << p;
    EXPECT_EQ(big->second, small->second * 2) << p;
  }
}

TEST(Manifest, BuildProducesNothingUnlisted) {
  auto listed = manifestPaths();
  fs::path root(REEFBITE_RESOURCE_DIR);
  ASSERT_TRUE(fs::is_directory(root));
  for (const auto& f : fs::recursive_directory_iterator(root)) {
    if (!f.is_regular_file()) continue;
    std::string rel = fs::relative(f.path(), root).generic_string();
    bool twin = false;
    if (auto at = rel.find("@2x."); at != std::string::npos)
      twin = listed.count(rel.substr(0, at) + rel.substr(at + 3)) > 0;
    // The browser's lighter copy of a listed tune.
    if (rel.rfind("web/", 0) == 0) twin = twin || listed.count(rel.substr(4)) > 0;
    EXPECT_TRUE(listed.count(rel) || twin || atlases().files.count(rel)) << "produced but not in the manifest: " << rel;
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
      if (base.empty() || base[0] == '_' || base[0] == '.' || std::isdigit(static_cast<unsigned char>(base[0])))
        continue;
      if (name.find('/') == std::string::npos) name = "images/" + name;
      ++checked;
      EXPECT_TRUE(known(name)) << f.path().filename().string() << " names " << name << ", which the manifest lacks";
    }
  }
  RecordProperty("names_checked", checked);
}

// The sounds the game loads by name ("audio/" + name + ".mp3").
TEST(Manifest, ListsEverySoundTheGameLoads) {
  auto listed = manifestPaths();
  for (const char* s :
       {"eat1",  "eat2",  "eat3",   "eatstar",    "eat1Up",   "complete", "gameover", "sorry",    "warning",
        "botno", "angel", "no",     "tangtruong", "credits",  "songdanh", "botnuoc",  "menu",     "map",
        "touch", "soap",  "click2", "select",     "nhacnen1", "nhacnen2", "nhacnen3", "nhacnen4", "nhacnenthuthach"})
    EXPECT_TRUE(listed.count(std::string("audio/") + s + ".mp3")) << s;
}

// Decoded, a fish type is drawn from its atlas page: at most 4 MB at its size and 16 MB at
// twice its size. On disk, everything the build writes (both sets, atlases included) stays
// under 60 MB.
TEST(Manifest, StaysWithinTheBudget) {
  std::map<std::string, double> small, big;  // decoded bytes of each fish atlas's pages
  for (const auto& p : atlases().pages) {
    if (p.rfind("atlas/fish", 0) != 0) continue;
    std::string name = p.substr(0, p.rfind('-'));
    auto s = assettest::imageSize(assettest::readFile(std::string(REEFBITE_RESOURCE_DIR) + "/" + p));
    auto b =
        assettest::imageSize(assettest::readFile(std::string(REEFBITE_RESOURCE_DIR) + "/" + assettest::twinPath(p)));
    ASSERT_TRUE(s && b) << p;
    small[name] += 4.0 * s->first * s->second;
    big[name] += 4.0 * b->first * b->second;
  }
  EXPECT_EQ(small.size(), 17u);
  for (const auto& [name, bytes] : small) EXPECT_LT(bytes, 4.0 * 1024 * 1024) << name << " decoded at 1x";
  for (const auto& [name, bytes] : big) EXPECT_LT(bytes, 16.0 * 1024 * 1024) << name << " decoded at 2x";
  double disk1 = 0, disk2 = 0;
  for (const auto& f : fs::recursive_directory_iterator(REEFBITE_RESOURCE_DIR)) {
    if (!f.is_regular_file()) continue;
    (f.path().string().find("@2x.") != std::string::npos ? disk2 : disk1) += static_cast<double>(f.file_size());
  }
  RecordProperty("disk_1x_bytes", std::to_string(static_cast<long long>(disk1)));
  RecordProperty("disk_2x_bytes", std::to_string(static_cast<long long>(disk2)));
  EXPECT_LT(disk1 + disk2, 60.0 * 1024 * 1024) << "all assets on disk";
}
