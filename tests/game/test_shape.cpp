// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/play/shape.h"

namespace sh = game::shape;
namespace fs = std::filesystem;

namespace {

// A resource folder of our own: no generated outlines unless a test writes them.
class ShapeTest : public ::testing::Test {
 protected:
  // The folder carries the running test's name and is emptied first, so files left by an aborted
  // run can't feed outlines into this one. It must exist before setResourceDir names it.
  void SetUp() override {
    dir_ = fs::path(REEFBITE_BINARY_DIR) / "test_shape_resources" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    sh::setResourceDir(dir_.string());
  }
  void TearDown() override {
    // The resource folder is shared state that outlives the fixture, so it goes back to the real
    // one before the scratch folder is deleted.
    sh::setResourceDir(REEFBITE_RESOURCE_DIR);
    fs::remove_all(dir_);
  }
  // The stream is a temporary: it closes at the end of the statement, so the text is on disk
  // before the next physicsData call.
  void writeShapes(const std::string& text) { std::ofstream(dir_ / "data" / "shapes.json") << text; }
  fs::path dir_;
};

}  // namespace

TEST_F(ShapeTest, ScalingMirrorsXWithTheSecondFactor) {
  const sh::OutlineSet set = sh::physicsData(0.5, -0.5);
  const auto& f = set.get("img_fish1");
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0].shape[0], 36.5);  // (-73, 41) -> (36.5, 20.5)
  EXPECT_EQ(f[0].shape[1], 20.5);
  // x takes the second factor, y the first
  const sh::OutlineSet wide = sh::physicsData(2, 3);
  // Unequal factors show which axis each one scales: -84 * 3 = -252 and 33.5 * 2 = 67. Swapped,
  // they would give -168 and 100.5.
  EXPECT_EQ(wide.get("img_fish2")[0].shape[0], -84 * 3);
  EXPECT_EQ(wide.get("img_fish2")[0].shape[1], 33.5 * 2);
  // absent factors are 1
  const sh::OutlineSet same = sh::physicsData();
  EXPECT_EQ(same.get("img_fish1")[3].shape,
            (std::vector<double>{20, 37, -9, 51, -46, 48, -72, -23, -44, -37, -6, -37, 25, -21, 66, 10}));
}

TEST_F(ShapeTest, SetsAreIndependentCopies) {
  sh::OutlineSet a = sh::physicsData(0.5, 0.5);
  const sh::OutlineSet b = sh::physicsData(0.5, 0.5);
  a.data["img_fish1"][0].shape[0] = 1000;
  EXPECT_EQ(b.get("img_fish1")[0].shape[0], -36.5);
  // The stored outline has to stay unscaled. If physicsData scaled it in place, this would read
  // -36.5 and each later call would shrink it further.
  EXPECT_EQ(sh::stored().get("img_fish1")[0].shape[0], -73);
  EXPECT_EQ(sh::physicsData(1, 1).get("img_fish1")[0].shape[0], -73);
}

TEST_F(ShapeTest, FixtureIdsAreOneBased) {
  const sh::OutlineSet set = sh::physicsData(1, 1);
  // Three "1" fixtures, then two "2". The ids are asked for from 1, hence the i - 1 into this
  // list.
  const std::vector<std::optional<std::string>> fish1 = {"1", "1", "1", "2", "2"};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(set.getFixtureId("img_fish1", i), fish1[size_t(i - 1)]) << i;
  }
  EXPECT_EQ(set.getFixtureId("img_fish2", 4), std::optional<std::string>("1"));
  EXPECT_EQ(set.getFixtureId("img_fish2", 5), std::optional<std::string>("2"));
  // 0 and 6 lie just outside the valid 1 to 5. Like an unknown name, they give nullopt, not an
  // error.
  EXPECT_EQ(set.getFixtureId("img_fish1", 0), std::nullopt);
  EXPECT_EQ(set.getFixtureId("img_fish1", 6), std::nullopt);
  EXPECT_EQ(set.getFixtureId("img_fish99", 1), std::nullopt);
  EXPECT_TRUE(set.get("nothing").empty());
  for (const auto& f : set.get("img_fish2")) {
    EXPECT_TRUE(f.isSensor);
    EXPECT_EQ(f.density, 0);
    EXPECT_EQ(f.filter.maskBits, 65535);
    EXPECT_LE(f.shape.size(), 16u);
  }
}

TEST_F(ShapeTest, GeneratedOutlinesAreReadAndBadOnesRefused) {
  writeShapes(R"({
    "img_fish3": [
      {"pe_fixture_id": "1", "density": 0, "friction": 0, "bounce": 0, "isSensor": true,
       "filter": {"categoryBits": 1, "maskBits": 65535, "groupIndex": 0}, "shape": [-50, -10, -30, -10, -30, 10]},
      {"pe_fixture_id": "2", "shape": [-30, -20, 40, -20, 40, 20, -30, 20]}],
    "img_fish4": [{"pe_fixture_id": "1", "shape": [0, 0, 1, 1]}],
    "img_fish5": [{"pe_fixture_id": "3", "shape": [0, 0, 1, 1, 2, 0]}],
    "img_fish6": [{"pe_fixture_id": "2", "radius": 12}],
    "img_fish1": [{"pe_fixture_id": "2", "radius": 5}]
  })");
  // Written after SetUp named the folder, the file is still expected to be read here, so loading
  // can't happen as early as setResourceDir.
  const sh::OutlineSet set = sh::physicsData(2, -2);
  ASSERT_EQ(set.get("img_fish3").size(), 2u);
  EXPECT_EQ(set.get("img_fish3")[0].shape[0], 100);
  EXPECT_EQ(set.getFixtureId("img_fish3", 2), std::optional<std::string>("2"));
  // A radius takes the size of the factor but not the mirroring: 12 becomes 24, while x -50 above
  // becomes 100 through the -2.
  EXPECT_EQ(*set.get("img_fish6")[0].radius, 24);
  // too few points, a bad id: the box outline stands in
  EXPECT_EQ(set.get("img_fish4").size(), 2u);
  EXPECT_EQ(set.getFixtureId("img_fish4", 1), std::optional<std::string>("1"));
  // Eight numbers are the four corners of a box. The refused outline had six, so the size alone
  // tells them apart.
  EXPECT_EQ(set.get("img_fish5")[0].shape.size(), 8u);
  // the drawn outlines are never replaced
  EXPECT_EQ(set.get("img_fish1").size(), 5u);
}

TEST_F(ShapeTest, MissingOrBrokenDataFallsBackToBoxes) {
  for (const char* text : {"", "{not json", "[1, 2]"}) {
    SCOPED_TRACE(text);
    // The guard leaves the first pass without a file. The other two give text that does not parse,
    // and valid JSON that is an array where an object is needed.
    if (*text) writeShapes(text);
    // The previous pass already asked for outlines from this same folder, so it is named again
    // once the new text is in place.
    sh::setResourceDir(dir_.string());
    const sh::OutlineSet set = sh::physicsData();
    for (int t = 1; t <= 17; ++t) {
      const auto& f = set.get("img_fish" + std::to_string(t));
      ASSERT_FALSE(f.empty()) << t;
      bool mouth = false, body = false;
      for (const auto& x : f) {
        mouth |= x.pe_fixture_id == "1";
        body |= x.pe_fixture_id == "2";
      }
      EXPECT_TRUE(mouth && body) << t;
    }
  }
}

TEST(ShapeBoxes, MouthFacesTheWayTheImageDoes) {
  const auto left = sh::rectangleOutline(3, 200, 100);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].pe_fixture_id, "1");
  double maxX = -1e9;
  // Points are stored as x, y pairs, so a step of 2 visits the x values alone. A largest x below 0
  // puts the whole mouth left of the centre.
  for (size_t i = 0; i < left[0].shape.size(); i += 2) maxX = std::max(maxX, left[0].shape[i]);
  EXPECT_LT(maxX, 0);                                          // the head is on the left
  for (double v : left[1].shape) EXPECT_LE(std::abs(v), 100);  // inside the picture
  const auto shark = sh::rectangleOutline(10, 200, 100);
  double minX = 1e9;
  for (size_t i = 0; i < shark[0].shape.size(); i += 2) minX = std::min(minX, shark[0].shape[i]);
  EXPECT_GT(minX, 0);  // type 10 is drawn facing right
  // A zero or negative picture size must still yield both fixtures.
  EXPECT_EQ(sh::rectangleOutline(3, 0, -1).size(), 2u);
}

// The outlines the asset build generates are all taken, none replaced by a box.
TEST(ShapeGenerated, EveryGeneratedOutlineIsSound) {
  const fs::path path = fs::path(REEFBITE_RESOURCE_DIR) / "data" / "shapes.json";
  ASSERT_TRUE(fs::exists(path)) << "assets not built: " << path;
  std::ifstream in(path);
  const auto doc = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(doc.is_discarded());
  // The return value counts the outlines accepted, so a single refused one shows up as 14.
  EXPECT_EQ(sh::loadOutlines(doc), 15);  // types 3 to 17; 1 and 2 are built in
  sh::setResourceDir(REEFBITE_RESOURCE_DIR);
  const sh::OutlineSet set = sh::physicsData();
  for (int t = 3; t <= 17; ++t) {
    const std::string name = "img_fish" + std::to_string(t);
    const auto& generated = doc["data"][name];
    ASSERT_EQ(set.get(name).size(), generated.size()) << name;
    EXPECT_EQ(set.get(name)[0].shape[0], generated[0]["shape"][0].get<double>()) << name;
  }
}
