// SPDX-License-Identifier: GPL-3.0-or-later
// Display tree: child order, transforms and bounds, textures, stretch factors, drawing.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

// Builds small display trees on a headless 800 x 480 canvas and checks what they report and what
// they draw. SetUp writes a 40 x 20 red picture and a 20 x 20 white one into a temporary folder
// and makes it the resource folder, so image paths in the tests are relative to it. The tests
// share the runtime behind rt(), whose display owns the stage and the texture cache. Geometry is
// read from the objects themselves; drawing tests go through pixelAt, which renders the tree
// afresh and then reads one pixel back.
class DisplayTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir = tempDir("display");
    std::filesystem::create_directories(dir + "/images");
    ASSERT_TRUE(writePng(dir + "/images/red.png", 40, 20, 255, 0, 0));
    ASSERT_TRUE(writePng(dir + "/images/mask.png", 20, 20, 255, 255, 255));
    rt().files().setResourceDir(dir);
  }
  std::string dir;
};

// Needs no runtime: the factors follow from the window size and the 800 x 480 canvas alone. For
// 1280 x 720 the axes stretch by 1.6 and 1.5, so x gets 1.5 / 1.6 = 0.9375. For 1024 x 768 they
// stretch by 1.28 and 1.6, so y gets 1.28 / 1.6 = 0.8.
TEST(Stretch, FactorsForCommonScreens) {
  struct Case {
    int w, h;
    double dx, dy;
  } cases[] = {
      {800, 480, 1, 1},                              // 5:3
      {1280, 768, 1, 1},                             // 5:3
      {1280, 720, 0.9375, 1},                        // 16:9: x is stretched more, so x is shrunk back
      {1920, 1080, 0.9375, 1}, {1024, 768, 1, 0.8},  // 4:3: y is stretched more
      {640, 480, 1, 0.8},
  };
  for (auto& c : cases) {
    auto f = Display::stretchFactors(c.w, c.h);
    EXPECT_NEAR(f.dxScale, c.dx, 1e-12) << c.w << "x" << c.h;
    EXPECT_NEAR(f.dyScale, c.dy, 1e-12) << c.w << "x" << c.h;
    // Just the more stretched axis is corrected, so the other factor must be exactly 1, not merely
    // close to it.
    EXPECT_TRUE(f.dxScale == 1 || f.dyScale == 1);
  }
}

TEST_F(DisplayTest, ScaleFollowsResize) {
  int calls = 0;
  rt().display().addResizeListener([&] { ++calls; });
  rt().display().setPixelSize(1280, 720);
  EXPECT_NEAR(rt().display().getScale().dxScale, 0.9375, 1e-12);
  // Canvas units per window pixel: 800 / 1280 = 0.625.
  EXPECT_NEAR(rt().display().contentScaleX(), 0.625, 1e-12);
  // 1000 / 800 and 600 / 480 are both 1.25, so no correction is left over from the previous size.
  rt().display().setPixelSize(1000, 600);
  EXPECT_EQ(rt().display().getScale().dxScale, 1);
  EXPECT_EQ(calls, 2);
}

TEST_F(DisplayTest, ChildOrder) {
  auto g = Group::create(nullptr);
  // The three rects are identical, so only their place in the child list tells them apart.
  auto a = Rect::create(g, 0, 0, 1, 1), b = Rect::create(g, 0, 0, 1, 1), c = Rect::create(g, 0, 0, 1, 1);
  auto order = [&] {
    std::string s;
    for (auto& ch : g->children()) s += ch == a ? 'a' : ch == b ? 'b' : 'c';
    return s;
  };
  EXPECT_EQ(order(), "abc");
  a->toFront();
  EXPECT_EQ(order(), "bca");
  a->toBack();
  EXPECT_EQ(order(), "abc");
  // c is already a child, so this moves it to zero-based index 1 instead of adding it a second
  // time.
  g->insert(1, c);
  EXPECT_EQ(order(), "acb");
  g->insert(99, a);  // clamped
  EXPECT_EQ(order(), "cba");
  // g now holds c, b, a and this group; handing b over leaves three.
  auto other = Group::create(g);
  other->insert(b);  // moves: one parent at a time
  EXPECT_EQ(g->numChildren(), 3);
  EXPECT_EQ(b->parentGroup(), other.get());
  c->removeSelf();
  EXPECT_TRUE(c->isRemoved());
  EXPECT_EQ(c->parentGroup(), nullptr);
  EXPECT_EQ(g->indexOf(c.get()), -1);
  other->insert(g);  // a group cannot go inside its own child
  EXPECT_EQ(g->parentGroup(), rt().stage().get());
}

TEST_F(DisplayTest, IsOnStageThroughParents) {
  auto g = Group::create(nullptr);
  auto r = Rect::create(g, 0, 0, 1, 1);
  EXPECT_TRUE(r->isOnStage());
  g->removeSelf();
  EXPECT_FALSE(r->isOnStage());
  // Made without create, so it was never given a parent and the walk up the tree does not reach
  // the stage.
  auto loose = std::make_shared<Rect>();
  EXPECT_FALSE(loose->isOnStage());
}

TEST_F(DisplayTest, BoundsAndConversionsComposeThroughGroups) {
  auto g = Group::create(nullptr);
  g->x = 100;
  g->y = 50;
  g->xScale = 2;
  // The anchor is the centre, so in the group's space the box spans 0..20 by -5..5. The group then
  // doubles x and adds (100, 50).
  auto r = Rect::create(g, 10, 0, 20, 10);
  Bounds b = r->contentBounds();
  EXPECT_NEAR(b.xMin, 100 + 2 * 0, 1e-9);
  EXPECT_NEAR(b.xMax, 100 + 2 * 20, 1e-9);
  EXPECT_NEAR(b.yMin, 45, 1e-9);
  EXPECT_NEAR(b.yMax, 55, 1e-9);
  // Local (0, 0) is the anchor point, not the top left corner: 100 + 2 * 10 = 120.
  Point p = r->localToContent(0, 0);
  EXPECT_NEAR(p.x, 120, 1e-9);
  Point back = r->contentToLocal(p.x, p.y);
  EXPECT_NEAR(back.x, 0, 1e-9);
  EXPECT_NEAR(back.y, 0, 1e-9);
  // A quarter turn: the 20 x 10 box stands up.
  r->rotation = 90;
  // The rect's own turn comes before the group's scale: 10 wide after the turn, then doubled to
  // 20, while the height of 20 is not scaled.
  b = r->contentBounds();
  EXPECT_NEAR(b.width(), 2 * 10, 1e-9);
  EXPECT_NEAR(b.height(), 20, 1e-9);
  // Mirroring keeps the bounds the same size.
  r->rotation = 0;
  r->xScale = -1;
  EXPECT_NEAR(r->contentBounds().width(), 40, 1e-9);
  // Anchors move the box around x, y.
  r->xScale = 1;
  // With the anchor on the left edge the box starts at its x: 100 + 2 * 10 = 120. The group has no
  // other child, so its bounds start there too.
  r->anchorX = 0;
  EXPECT_NEAR(r->contentBounds().xMin, 120, 1e-9);
  EXPECT_NEAR(g->contentBounds().xMin, 120, 1e-9);
}

TEST_F(DisplayTest, ImagesShareTexturesAndReleaseThem) {
  auto a = Image::create(nullptr, "images/red.png");
  // An explicit size changes only how the picture is drawn; the natural size and the shared
  // texture stay the same.
  auto b = Image::create(nullptr, "images/red.png", 80, 30);
  EXPECT_EQ(a->width(), 40);
  EXPECT_EQ(a->height(), 20);
  EXPECT_EQ(b->width(), 80);
  EXPECT_EQ(b->naturalWidth(), 40);
  EXPECT_EQ(rt().display().textures().liveCount(), 1u);
  // Leaving the tree is not enough to destroy the image, since the test's own pointer still holds
  // it; both must go. The texture then stays for b, its last user.
  a->removeSelf();
  a.reset();
  EXPECT_EQ(rt().display().textures().liveCount(), 1u);
  b->removeSelf();
  b.reset();
  EXPECT_EQ(rt().display().textures().liveCount(), 0u);
}

TEST_F(DisplayTest, MissingImageLogsOnceAndDrawsNothing) {
  auto a = Image::create(nullptr, "images/nope.png");
  auto b = Image::create(nullptr, "images/nope.png", 30, 30);
  EXPECT_FALSE(a->isLoaded());
  // With no picture there is no natural size to fall back on, so the width is 0; a size passed to
  // create is kept.
  EXPECT_EQ(a->width(), 0);
  EXPECT_EQ(b->width(), 30);
  EXPECT_EQ(logsContaining("images/nope.png"), 1);
  rt().display().render();  // nothing to draw, nothing to crash
  EXPECT_EQ(ImageSheet::load("images/nope.png", {{0, 0, 1, 1}}), nullptr);
}

TEST_F(DisplayTest, SheetFrames) {
  // Four 10 x 20 frames fill the 40 x 20 picture in one row. The sheet counts from 0: frame 3
  // starts at 3 * 10 = 30, and 4 is past the end.
  auto sheet = ImageSheet::grid("images/red.png", 10, 20, 4);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->frameCount(), 4);
  EXPECT_EQ(sheet->frame(3)->x, 30);
  EXPECT_EQ(sheet->frame(4), nullptr);
  auto img = SheetImage::create(nullptr, sheet, 2);
  EXPECT_EQ(img->frame(), 2);
  EXPECT_EQ(img->width(), 10);
  img->setFrame(9);  // out of range: logged, kept
  EXPECT_EQ(img->frame(), 2);
}

// Reads one pixel of the headless canvas after a screenshot-style render.
static SDL_Color pixelAt(int x, int y) {
  // Rendering on each call makes property changes since the last read show up.
  rt().display().render();
  SDL_Renderer* r = rt().display().sdlRenderer();
  Uint32 px = 0;
  SDL_Rect one{x, y, 1, 1};
  // RGBA32 names the byte order in memory whatever the machine's endianness, so the four bytes can
  // be copied straight into SDL_Color.
  SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_RGBA32, &px, 4);
  SDL_Color c;
  std::memcpy(&c, &px, 4);
  return c;
}

TEST_F(DisplayTest, DrawingComposesAlphaTintAndMasks) {
  // On black, a hidden pixel reads 0 and red at half alpha reads about 127.5, hence the tolerance
  // below.
  rt().display().setClearColor({0, 0, 0, 1});
  auto g = Group::create(nullptr);
  g->alpha = 0.5;
  auto img = Image::create(g, "images/red.png");
  img->x = 100;
  img->y = 100;
  SDL_Color c = pixelAt(100, 100);
  EXPECT_NEAR(c.r, 128, 3);
  EXPECT_EQ(c.g, 0);
  g->alpha = 1;
  g->setFillColor(0.5, 1, 1);  // a group's tint reaches its children
  EXPECT_NEAR(pixelAt(100, 100).r, 128, 3);
  // Back to a neutral tint, or the mask checks below would not read a full 255.
  g->setFillColor(1, 1, 1);
  // A 10-wide shown band moved right by 12: the image's centre is hidden, its right part shown.
  img->setMask(Mask::fromBox(20, 20, {-5, -10, 5, 10}));
  // The band now covers 7..17 from the image's centre, so x = 100 falls outside it and x = 112
  // inside.
  img->maskX = 12;
  EXPECT_EQ(pixelAt(100, 100).r, 0);
  EXPECT_EQ(pixelAt(112, 100).r, 255);
  img->maskX = 0;
  EXPECT_EQ(pixelAt(100, 100).r, 255);
  // A container clips.
  auto box = Container::create(nullptr, 20, 20);
  box->x = 300;
  box->y = 300;
  // The child reaches about 50 units from its centre, well past x = 320, so only the 20-wide
  // container can keep that pixel black.
  auto inside = Image::create(box, "images/red.png", 100, 100);
  EXPECT_EQ(pixelAt(305, 305).r, 255);
  EXPECT_EQ(pixelAt(320, 300).r, 0);
  // Hidden and transparent objects draw nothing.
  inside->isVisible = false;
  EXPECT_EQ(pixelAt(305, 305).r, 0);
}

TEST_F(DisplayTest, MaskFromPictureUsesItsLightArea) {
  auto m = Mask::load("images/mask.png");
  ASSERT_TRUE(m);
  // The picture is white all over, so the shown box is all of its 20 pixels, measured from the
  // centre.
  EXPECT_NEAR(m->shown().xMin, -10, 1e-9);
  EXPECT_NEAR(m->shown().xMax, 10, 1e-9);
  EXPECT_EQ(Mask::load("images/none.png"), nullptr);
}

TEST_F(DisplayTest, TextMeasuresAndDumps) {
  auto t = Text::create(nullptr, "Hello", 100, 100, "", 24);
  double w = t->width();
  // Exact sizes depend on the font, so the test asks only for plausible minimums and for growth
  // with longer text.
  EXPECT_GT(w, 30);
  EXPECT_GT(t->height(), 10);
  t->setText("Hello, world");
  EXPECT_GT(t->width(), w);
  EXPECT_EQ(t->textForDump(), "Hello, world");
  auto missingFont = Text::create(nullptr, "x", 0, 0, "fonts/none.ttf", 12);
  EXPECT_GT(missingFont->width(), 0);  // falls back to the default font
}

TEST_F(DisplayTest, ScreenshotIsCanvasSized) {
  // The stage keeps the rect alive; no pointer to it is needed here.
  Rect::create(nullptr, 400, 240, 100, 100)->setFillColor(0, 1, 0);
  std::string path = dir + "/shot.png";
  rt().display().setPixelSize(1280, 720);  // a pretended window does not change the picture
  ASSERT_TRUE(rt().display().screenshot(path));
  SDL_Surface* s = IMG_Load(path.c_str());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->w, 800);
  EXPECT_EQ(s->h, 480);
  SDL_FreeSurface(s);
}

TEST_F(DisplayTest, ImagesSurviveANewRenderer) {
  auto img = Image::create(nullptr, "images/red.png");
  img->x = 50;
  img->y = 50;
  // SDL textures belong to the renderer that made them, so closing the display invalidates the one
  // img was using, while the object itself stays in the tree.
  rt().display().close();
  rt().display().openHeadless();
  EXPECT_EQ(pixelAt(50, 50).r, 255);  // reloaded for the new canvas
}
