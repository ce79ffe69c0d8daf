// SPDX-License-Identifier: GPL-3.0-or-later
// Image-digit text: picture names from byte values, placement, and the two alignments.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/runtime.h"
#include "engine/system/files.h"
#include "game/support/text_image.h"

namespace fs = std::filesystem;
using game::libTextImage::newTextImage;
using game::libTextImage::TextImage;

namespace {

// Builds text from one picture per byte and checks the resulting geometry against pictures whose
// sizes are known. The suite first writes its own PNG files into a temporary directory, and each
// test then resets the runtime and points its resource directory there. The tests create a text
// without a parent, read the centre positions and widths of the pictures in txt, and compare them
// with width() or with the outer edges from edges(). The pictures stay on disk until the whole
// suite has ended.
class TextImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes running at the same time from sharing, or deleting, each
    // other's pictures.
    dir_ = fs::temp_directory_path() / ("reefbite_textimage_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "images");
    // Digits of different widths, so that placement errors show.
    for (int code = 48; code <= 57; ++code) picture(code, 12 + (code - 48) * 2, 30);
    picture(43, 16, 30);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static void picture(int code, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    IMG_SavePNG(s, (dir_ / "images" / ("char_" + std::to_string(code) + ".png")).string().c_str());
    SDL_FreeSurface(s);
  }
  // Must follow the same formula as the pictures written in SetUpTestSuite: digit 0 is 12 wide,
  // digit 3 is 18.
  static double width(int digit) { return 12 + digit * 2; }

  void SetUp() override {
    engine::rt().reset();
    engine::rt().files().setResourceDir(dir_.string());
  }
  void TearDown() override { engine::rt().reset(); }

  // Left and right edges of the whole text in the parent's coordinates.
  static std::pair<double, double> edges(const TextImage& t) {
    // Picture positions are centres, so half a scaled width leads to the outer edge. The text must
    // hold at least one picture, as front() and back() need one.
    const auto& f = *t.txt.front();
    const auto& l = *t.txt.back();
    return {t.x + f.x - f.width() * f.xScale / 2, t.x + l.x + l.width() * l.xScale / 2};
  }

  static fs::path dir_;
};
fs::path TextImageTest::dir_;

TEST_F(TextImageTest, ZeroIsOnePicture) {
  auto t = newTextImage(nullptr, 0, "images/char_");
  ASSERT_EQ(t->txt.size(), 1u);
  EXPECT_EQ(t->txt[0]->path(), "images/char_48.png");
  EXPECT_TRUE(t->txt[0]->isLoaded());
}

TEST_F(TextImageTest, PicturesAreNamedByByteValues) {
  auto t = newTextImage(nullptr, "+905", "images/char_");
  std::vector<std::string> names;
  for (const auto& img : t->txt) names.push_back(img->path());
  EXPECT_EQ(names, (std::vector<std::string>{"images/char_43.png", "images/char_57.png", "images/char_48.png",
                                             "images/char_53.png"}));
}

TEST_F(TextImageTest, NeighboursTouchAtSpacingZeroAndKeepTheGapOtherwise) {
  for (double spacing : {0.0, 4.0}) {
    auto t = newTextImage(nullptr, "1234", "images/char_", spacing);
    for (size_t i = 1; i < t->txt.size(); ++i) {
      const auto& a = *t->txt[i - 1];
      const auto& b = *t->txt[i];
      // Right edge of one picture to left edge of the next. With spacing 4, "1" (14 wide) at 0
      // puts "2" (16 wide) at 7 + 4 + 8 = 19.
      EXPECT_DOUBLE_EQ((b.x - b.width() / 2) - (a.x + a.width() / 2), spacing);
      EXPECT_DOUBLE_EQ(b.y, 0);
    }
    EXPECT_DOUBLE_EQ(t->txt[0]->x, 0);
  }
}

TEST_F(TextImageTest, ScaleAppliesToEveryPictureAndItsPlace) {
  auto t = newTextImage(nullptr, "12", "images/char_", 0, 0, 0, 0.5, 0.5);
  EXPECT_DOUBLE_EQ(t->txt[0]->xScale, 0.5);
  EXPECT_DOUBLE_EQ(t->getWidthElementFirst(), width(1) / 2);
  // Half of each scaled width: 14 / 4 + 16 / 4 = 7.5.
  EXPECT_DOUBLE_EQ(t->txt[1]->x, width(1) / 4 + width(2) / 4);
}

TEST_F(TextImageTest, LeftTextBeginsAtTheAnchor) {
  auto t = newTextImage(nullptr, 372, "images/char_", 2, 100, 50);
  EXPECT_DOUBLE_EQ(edges(*t).first, 100);
  // The first picture sits at 0 inside the group, so the group itself moves right by half of it:
  // 100 + 18 / 2 = 109.
  EXPECT_DOUBLE_EQ(t->x, 100 + width(3) / 2);
  EXPECT_DOUBLE_EQ(t->y, 50);
}

TEST_F(TextImageTest, CentredTextStaysCentredWhenItChanges) {
  auto t = newTextImage(nullptr, 3, "images/char_", 1, 200, 20, 1, 1, "center");
  auto [l1, r1] = edges(*t);
  EXPECT_DOUBLE_EQ((l1 + r1) / 2, 200);
  t->setTextImage(10);
  ASSERT_EQ(t->txt.size(), 2u);
  auto [l2, r2] = edges(*t);
  EXPECT_DOUBLE_EQ((l2 + r2) / 2, 200);
  // 14 + 1 + 12 = 27, so the edges move from 191 and 209 to 186.5 and 213.5 around the same
  // centre.
  EXPECT_DOUBLE_EQ(r2 - l2, width(1) + 1 + width(0));
  EXPECT_EQ(t->numChildren(), 2);  // the old picture is gone
}

// Unlike the number 0, an empty string gives no picture; the first width is then 0 and the anchor
// is not shifted.
TEST_F(TextImageTest, EmptyTextHasNoPictures) {
  auto t = newTextImage(nullptr, "", "images/char_", 0, 30, 40);
  EXPECT_TRUE(t->txt.empty());
  EXPECT_DOUBLE_EQ(t->getWidthElementFirst(), 0);
  EXPECT_DOUBLE_EQ(t->x, 30);
}

}  // namespace
