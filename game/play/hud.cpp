// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/hud.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/mask.h"
#include "engine/scene/scene.h"
#include "engine/system/device.h"
#include "game/state/daily_log.h"
#include "game/state/daily_run.h"
#include "game/state/replay_watch.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/support/lib_function.h"
#include "game/state/global.h"
#include "game/state/level_run.h"
#include "game/state/progress.h"
#include "game/state/save_data.h"
#include "game/state/scene_ids.h"
#include "game/state/screen_flags.h"
#include "game/support/key_controller.h"
#include "game/play/play_kit.h"
#include "game/play/play_rules.h"

namespace game::classControl {

using engine::rt;

namespace {
// Holds the one mutable State that the functions here share, built on the first call and kept
// until the program ends. Callers outside get it only through state(), as a const reference, so a
// change to the HUD has to go through a function of this namespace.
State& record() {
  // The runtime is made first so that it outlives the display objects kept here.
  engine::rt();
  static State s;
  return s;
}

std::string charPath(unsigned char c) { return config().path.image + "char_" + std::to_string(c) + ".png"; }

// Keeps one letter swaying by chaining tweens: each one that ends starts the next with new random
// targets. The chain has no end of its own; it stops when the title is hidden, destroyed or has
// its wobble slot cancelled.
void startWobble(const std::shared_ptr<Title>& t, size_t i) {
  if (i >= t->letters.size()) return;
  auto& L = t->letters[i];
  static const double scales[] = {0.96, 0.97, 0.98, 0.99, 1};
  // The callback lives in a tween that the title itself holds through the letter's slot. A strong
  // pointer here would make the title own itself and it would never be freed.
  std::weak_ptr<Title> wt = t;
  // The targets are measured from homeX and homeY, not from where the letter is now, so the random
  // steps do not add up and the letter never drifts out of its place. Width and height get
  // separate picks from the scale table, which makes the bubble look slightly squashed or
  // stretched.
  L.wobble.set(rt().tweens().to(
      L.g,
      {.x = L.homeX + rnd(-1, 1), .y = L.homeY + rnd(-4, 4), .xScale = scales[rnd(0, 4)], .yScale = scales[rnd(0, 4)]},
      {.time = 800, .onComplete = [wt, i] {
         auto t2 = wt.lock();
         // hideTitle clears isShow before it touches the tweens, so a completion that arrives late
         // ends the chain here instead of starting a new sway on a hidden title.
         if (!t2 || !t2->isShow) return;
         startWobble(t2, i);
       }}));
}

// Shows the letters one after another: letter i fades in, and the end of its fade calls this
// function for i + 1. For "READY" the calls run with i = 0 to 4, and the call with i = 5 finds no
// letter and runs done.
void revealLetter(const std::shared_ptr<Title>& t, size_t i, std::function<void()> done) {
  // Being past the last letter means that the whole title is up. An empty text gets here on the
  // first call, so its done runs at once.
  if (i >= t->letters.size()) {
    if (done) done();
    return;
  }
  auto& L = t->letters[i];
  // Letters count from 0 here and from 1 in the channel lookup, hence the + 1.
  playAudio("touch", letterChannel(static_cast<int>(i) + 1), 0);
  startWobble(t, i);
  // Visibility has two levels: the letter image inside its group, and the group itself. The image
  // is switched on at once while the group is still transparent, so bubble and letter fade in
  // together. hideTitle sets the image back to 0, which is why it has to be raised again on each
  // reveal.
  L.letter->alpha = 1;
  std::weak_ptr<Title> wt = t;
  // The show slot holds the fade of the letter now appearing and nothing else. Cancelling it
  // therefore also stops the letters still to come, since they are started only from this
  // completion.
  t->show.set(rt().tweens().to(L.g, {.alpha = 1.0}, {.time = 150, .onComplete = [wt, i, done] {
                                                       auto t2 = wt.lock();
                                                       // If the title is hidden or gone halfway through,
                                                       // the reveal ends here and done is not called. Code
                                                       // that must run in any case cannot rely on it.
                                                       if (!t2 || !t2->isShow) return;
                                                       revealLetter(t2, i + 1, done);
                                                     }}));
}

// Freezes or continues the tweens of a title: the fade in, the fade out and the sway of each
// letter. A null title is accepted, so pause() and resume() can call it without knowing whether
// the titles have been loaded.
void pauseTitle(const std::shared_ptr<Title>& t, bool on) {
  if (!t) return;
  auto act = [on](const TweenSlot& tw) {
    if (on) {
      tw.pause();
    } else {
      tw.resume();
    }
  };
  act(t->show);
  act(t->hide);
  for (auto& L : t->letters) act(L.wobble);
}

// Takes the pointer by reference because it also empties the caller's slot, so afterwards the HUD
// sees "no title" and not a dead one. Calling it on an empty slot does nothing.
void removeTitle(std::shared_ptr<Title>& t) {
  if (!t) return;
  // The tweens are cancelled before the group leaves the display tree, so none of them goes on
  // working on objects that are being taken down.
  t->show.cancel();
  t->hide.cancel();
  for (auto& L : t->letters) {
    L.wobble.cancel();
    if (L.soap) L.soap->stop();
  }
  // Someone else may still hold the title for a moment. With isShow false, a reveal or sway
  // callback that manages to lock it gives up at its own check.
  t->isShow = false;
  if (t->group) t->group->removeSelf();
  t.reset();
}

// Picks the parent for points and lives in flight: the level's root while it is alive, otherwise
// the stage. The root is held weakly, so the HUD does not keep a finished level in memory.
std::shared_ptr<engine::Group> hudRoot() {
  if (auto r = record().levelRoot.lock()) return r;
  return rt().stage();
}
}  // namespace

const State& state() { return record(); }

// Both objects are kept as weak pointers, so the caller must own them for as long as the level
// runs. Once they are gone, hudRoot falls back to the stage and keepInHud to the HUD's own clock.
void attachLevel(const std::shared_ptr<engine::Group>& root, const std::shared_ptr<SceneClock>& clock) {
  record().levelRoot = root;
  record().clock = clock;
}

// Unlike the root and the clock, the dim layer is held by a strong pointer, so it stays alive
// until another one is set or resetHud drops it. openPopup makes it visible.
void setDimLayer(const std::shared_ptr<engine::DisplayObject>& bgmodal) { record().bgmodal = bgmodal; }

// The titles are moved one at a time, and the last one moved ends up in front, so the order in
// this list decides that gReady lies over gWin and gWin over gFail. Slots that are still empty are
// skipped.
void titlesToFront() {
  for (auto* t : {&record().gFail, &record().gWin, &record().gReady})
    if (*t) (*t)->group->toFront();
}

// Everything the HUD remembers goes at once: menu, titles, level pointers, listener slots and the
// last popup. Until newMenu succeeds again, calls such as addScore and setLifeFish find no menu
// and do nothing.
void resetHud() {
  auto& s = record();
  // The members are replaced inside the same static object, so references taken from record() or
  // state() stay valid. Pointers to things the old members owned do not.
  s = State{};
}

// ---------------------------------------------------------------------------------------
// Titles

std::shared_ptr<Title> newTitle(const std::string& text, double letterScale, double soapScale) {
  // Builds the whole title up front, with each letter a group of its own holding a bubble and an
  // image, and leaves it invisible. showTitle and hideTitle later only change alphas and play
  // animations, so a title can be shown again without being rebuilt.
  auto t = std::make_shared<Title>();
  t->text = text;
  // The group has no parent yet. loadTitle or loadLevel inserts it into the level's root, and
  // until then it belongs to the title alone.
  t->group = std::make_shared<engine::Group>();
  std::vector<std::string> soapFrames;
  // The eight bubble frames are loaded once into this list and shared as paths by all the letters.
  // hideTitle plays frames 1 to 8, so the two counts have to agree.
  for (int i = 1; i <= 8; ++i) soapFrames.push_back(config().path.image + "img_soap" + std::to_string(i) + ".png");
  for (size_t i = 0; i < text.size(); ++i) {
    Title::Letter L;
    L.g = engine::Group::create(t->group);
    // Letters stand 90 apart whatever their own width: in "READY" the A has index 2 and so x =
    // 180. The same 90 is used by placeTitle to work out the total width, so the two must change
    // together.
    L.g->x = L.homeX = 90.0 * static_cast<double>(i);
    L.g->y = L.homeY = 0;
    // The letter's group starts transparent, separately from the title's group, so that
    // revealLetter can bring the letters in one by one after the title itself has been made
    // visible.
    L.g->alpha = 0;
    // The bubble is created before the letter image, and children added later are drawn on top, so
    // this order keeps the letter in front of its bubble.
    L.soap = libMovie::Anim::newAnim(L.g, soapFrames);
    L.soap->xScale = L.soap->yScale = soapScale;
    // Each character needs its own image, including the punctuation: the '!' of a title is looked
    // up as char_33.png.
    L.letter = engine::Image::create(L.g, charPath(static_cast<unsigned char>(text[i])));
    L.letter->xScale = L.letter->yScale = letterScale;
    L.letter->alpha = 0;
    t->letters.push_back(std::move(L));
  }
  // Centred by its scaled width, so laid out again whenever the stretch changes.
  std::weak_ptr<Title> weak = t;
  // The title is passed as the owner of the callback, while the callback itself holds it weakly,
  // so waiting for a change of scale does not keep a removed title alive.
  libFunction::onScaleChange(t, [weak] {
    if (auto me = weak.lock()) placeTitle(*me);
  });
  // The width comes from the first letter's images, so the title can be placed only after the loop
  // has made them.
  placeTitle(*t);
  // Only the height is set here. The horizontal place belongs to placeTitle, which sets it again
  // at each change of scale and leaves y alone.
  t->group->y = 120;
  t->group->alpha = 0;
  t->isShow = false;
  return t;
}

// Centres the title on x = 400. The group's origin is the middle of the first letter, not the left
// edge, so half a letter is added back. With 5 letters, a first letter 80 wide and dx = 1, the
// width is 90 * 4 + 80 = 440 and x = 400 - 220 + 40 = 220; the letters then reach from 180 to 620.
void placeTitle(Title& t) {
  // The stretch goes onto the group, so the 90 between letters is scaled with it. That is why the
  // widths below are multiplied by dx: with dx = 0.5 the same five letters take 220 and x becomes
  // 400 - 110 + 20 = 310.
  t.group->xScale = displayScale().dx;
  t.group->yScale = displayScale().dy;
  double w1 = getWidthSoap(t);
  // The empty case is split off because size() - 1 on an unsigned zero would wrap round to a huge
  // number. An empty title gets width 0 and lands at x = 400.
  double width = t.letters.empty() ? 0 : 90.0 * static_cast<double>(t.letters.size() - 1) + w1;
  t.group->x = 400 - width * displayScale().dx / 2 + w1 * displayScale().dx / 2;
}

// The wider of bubble and letter counts, each with its own scale. A bubble of 160 at 0.5 gives 80
// and a letter of 100 at 0.6 gives 60, so the result is 80. Only the first letter is measured;
// placeTitle takes it as the width of the last one too.
double getWidthSoap(const Title& t) {
  if (t.letters.empty()) return 0;
  const auto& L = t.letters[0];
  double ws = 0;
  // The first frame stands for the whole bubble. The absolute value keeps the width positive if
  // the scale is negative, which mirrors an image.
  if (L.soap && !L.soap->frames().empty()) ws = L.soap->frames()[0]->width() * std::fabs(L.soap->xScale);
  double wl = L.letter ? L.letter->width() * std::fabs(L.letter->xScale) : 0;
  return std::max(ws, wl);
}

// Starts the reveal and returns at once; done runs when the last letter has faded in. If the title
// is missing or already up, nothing happens and done is not called, unlike in hideTitle, which
// always answers in those cases.
void showTitle(const std::shared_ptr<Title>& t, std::function<void()> done) {
  if (!t || t->isShow) return;
  // Set before the reveal begins, because the callbacks of revealLetter and startWobble stop as
  // soon as they find it false.
  t->isShow = true;
  t->group->alpha = 1;
  // A title may be shown again while its last fade out is still running. Left alone, that fade
  // would pull the group back to 0 and then run the done of the earlier hide.
  t->hide.cancel();
  // The reveal begins at the first letter each time, with its sound, even if an earlier reveal of
  // this title was cut short.
  revealLetter(t, 0, std::move(done));
}

// Bursts all the bubbles at once while the title as a whole fades. A title that is missing or not
// shown counts as hidden already, so done runs straight away and a caller that chains its next
// step onto it is not left waiting.
void hideTitle(const std::shared_ptr<Title>& t, std::function<void()> done) {
  if (!t) {
    if (done) done();
    return;
  }
  if (!t->isShow) {
    if (done) done();
    return;
  }
  // Cleared first, so that any reveal or sway completion still to come sees a hidden title and
  // does not start another tween.
  t->isShow = false;
  // Stops a reveal in progress. The letters not yet shown stay away, and the done given to
  // showTitle is dropped with it.
  t->show.cancel();
  for (auto& L : t->letters) {
    // The letter vanishes in one step and leaves the bubble alone to burst.
    L.letter->alpha = 0;
    // The animation's callback holds the group and the bubble weakly, because the title may be
    // removed before the last frame is reached.
    std::weak_ptr<engine::Group> wg = L.g;
    std::weak_ptr<libMovie::Anim> ws = L.soap;
    L.soap->setSpeed(1);
    // The burst runs once through its eight frames. At its end the letter's group is made
    // transparent and the bubble is put back on frame 1, so that the next showTitle starts with a
    // whole bubble.
    L.soap->play({.frame = {1, 2, 3, 4, 5, 6, 7, 8}, .loop = 1, .onComplete = [wg, ws] {
                    if (auto g = wg.lock()) g->alpha = 0;
                    if (auto s = ws.lock()) s->stopAtFrame(1);
                  }});
    L.wobble.cancel();
  }
  std::weak_ptr<Title> wt = t;
  // The end of the hide is timed by this fade of 400, not by the bubbles. done is called outside
  // the lock check, so it still runs when the fade completes after the title itself has gone.
  t->hide.set(rt().tweens().to(t->group, {.alpha = 0.0}, {.time = 400, .onComplete = [wt, done] {
                                                            if (auto t2 = wt.lock()) t2->group->alpha = 0;
                                                            if (done) done();
                                                          }}));
}

// Gives a level three fresh titles. The old ones are taken down first with removeTitle, because
// overwriting the pointers would leave their groups in the display tree and their tweens without
// an owner to cancel them.
void loadTitle() {
  auto& s = record();
  // A new level has opened no popup yet, so the dump reports null until openPopup sets a kind
  // again.
  s.lastPopup.clear();
  removeTitle(s.gFail);
  removeTitle(s.gWin);
  removeTitle(s.gReady);
  s.gFail = newTitle("SORRY");
  s.gWin = newTitle("PERPECT!");
  s.gReady = newTitle("READY");
  // Until play starts the titles ride on the level's root, if it is known.
  if (auto r = s.levelRoot.lock()) {
    r->insert(s.gFail->group);
    r->insert(s.gWin->group);
    r->insert(s.gReady->group);
  }
}

// Only one title should be up at a time, so the other two are hidden first if they show. The new
// one starts at once, without waiting for their fades. If READY is already up, showTitle ignores
// the call and done is not run.
void showReady(std::function<void()> done) {
  auto& s = record();
  if (s.gFail && s.gFail->isShow) hideTitle(s.gFail);
  if (s.gWin && s.gWin->isShow) hideTitle(s.gWin);
  showTitle(s.gReady, std::move(done));
}
// The sound plays before the title is looked at, so it is heard even when READY is not showing. In
// that case done runs at once.
void hideReady(std::function<void()> done) {
  playAudio("soap", kChannelSoap, 0);
  hideTitle(record().gReady, std::move(done));
}
// READY goes through hideReady and so bursts with its sound, while the win title is taken away
// silently.
void showFail(std::function<void()> done) {
  auto& s = record();
  if (s.gReady && s.gReady->isShow) hideReady();
  if (s.gWin && s.gWin->isShow) hideTitle(s.gWin);
  showTitle(s.gFail, std::move(done));
}
// Works like hideReady: the sound comes first and does not depend on the title being up.
void hideFail(std::function<void()> done) {
  playAudio("soap", kChannelSoap, 0);
  hideTitle(record().gFail, std::move(done));
}
// Besides showing the title, this is where a won level is saved. The save happens as the title
// starts, not when its last letter is up, so leaving during the reveal does not lose the win.
void showWin(std::function<void()> done) {
  auto& s = record();
  if (s.gFail && s.gFail->isShow) hideFail();
  if (s.gReady && s.gReady->isShow) hideReady();
  // Read before showTitle, which sets isShow itself. Taken afterwards it would be true for each
  // existing title and the win would never be saved.
  bool wasShown = s.gWin && s.gWin->isShow;
  showTitle(s.gWin, std::move(done));
  // A second call while the title is up saves nothing. A daily run and a replay being watched are
  // also left out, so neither of them counts as progress in the levels. With no win title loaded
  // wasShown is false, and the win is still saved.
  if (!wasShown && !dailyRun().active && !watchingReplay()) saveLevelWon(progress().level);
}
// The win title goes without the burst sound that hideReady and hideFail play.
void hideWin(std::function<void()> done) { hideTitle(record().gWin, std::move(done)); }

// ---------------------------------------------------------------------------------------
// Top bar

double limitX(double p, double barWidth, double markWidth) {
  // The bar is centred on 400, so its left edge is at 400 - barWidth / 2. Taking off half the mark
  // puts the mark's right edge exactly on the percentage: for p = 25, a bar of 400 and a mark of
  // 10 the result is 100 + 400 - 200 - 5 = 295, and the mark ends at 300, a quarter of the way
  // along the bar.
  return p * barWidth / 100 + 400 - barWidth / 2 - markWidth / 2;
}

// Replaces the top bar. The old one is dropped before the targets are checked, so after a false
// result there is no menu at all; setBar, addScore and the others then do nothing visible, and
// loadLevel hides the level instead of starting it.
bool newMenu(const std::vector<double>& m) {
  auto& s = record();
  s.menu.reset();
  s.barValue = 0;  // a new level's bar starts empty, whatever the last one reached
  // The button is kept in the State beside the menu, so dropping the menu does not release it. It
  // has to be taken out of the display tree and cleared by itself.
  if (s.btnPause) s.btnPause->removeSelf();
  s.btnPause.reset();
  double sum = 0;
  for (double v : m) sum += v;
  // The targets are doubles, so the sum is compared with a small tolerance: 25 + 40 + 35 passes,
  // 25 + 40 + 30 does not. Checking the count here is also what makes the reads of m[0] and m[1]
  // below valid.
  if (m.size() != 3 || std::fabs(sum - 100) > rules::kBarEpsilon) {
    rt().device().showAlert("Thông Báo", "Lỗi, tổng mục tiêu phải là 100 phần trăm");
    return false;
  }
  Menu menu;
  // The bar is built without a parent, so nothing of it is seen until loadLevel inserts it into
  // the level's root.
  menu.gMenu = std::make_shared<engine::Group>();
  menu.bg = engine::Image::create(menu.gMenu, config().path.image + "bg_menu.png");
  menu.bg->x = 400;
  // Images are placed by their centre, so half the height puts the top edge of the background at y
  // = 0.
  menu.bg->y = menu.bg->height() / 2;
  menu.bg->alpha = 0.85;

  menu.bar = engine::Image::create(menu.gMenu, config().path.image + "bar_menu.png");
  menu.bar->x = 400;
  menu.bar->y = 13;
  // Kept in the menu because setBar needs the full width each time it turns a percentage into a
  // mask offset.
  menu.barWidth = menu.bar->width();
  double bw = menu.barWidth, bh = menu.bar->height();
  // A light band one bar wide, just left of the bar: offset 0 shows nothing, one bar width
  // shows all of it.
  menu.bar->setMask(engine::Mask::fromBox(3 * bw, bh, {-1.5 * bw, -bh / 2, -0.5 * bw, bh / 2}));
  // In the bar's own coordinates a bar of 200 reaches from -100 to 100 and the light band from
  // -300 to -100, so nothing is lit. An offset of 100 moves the band to -200 to 0 and lights the
  // left half; an offset of 200 lights all of it.
  menu.bar->maskX = 0;

  // Draws one size mark on the bar. limitX needs the width of the mark, so the image is created
  // first and moved afterwards.
  auto mark = [&](double p) {
    auto img = engine::Image::create(menu.gMenu, config().path.image + "bar_limit.png");
    img->x = limitX(p, bw, img->width());
    img->y = 13;
    img->alpha = 0.85;
    return img;
  };
  // A target of 0 or 100 gets no mark, since it would sit on an end of the bar. limit1 then stays
  // null, which dump reports as null.
  if (m[0] > 0 && m[0] < 100) menu.limit1 = mark(m[0]);
  // The targets are shares, while the marks are positions, so the second one stands at the sum of
  // the first two. For 25, 40 and 35 the marks are at 25 and 65, the same places that
  // levelData::sizeStarts gives for sizes 2 and 3.
  if (m[1] > 0 && m[1] < 100) menu.limit2 = mark(m[0] + m[1]);

  std::string prefix = config().path.image + "char_";
  // The three numbers are read from the progress as it is now. loadLevel sets lives and score
  // again, since they may have changed between building the bar and starting the level; the level
  // number is set only here.
  menu.lifeFish = libTextImage::newTextImage(menu.gMenu, std::to_string(progress().lifeFish), prefix, 0, 697, 14, 0.7,
                                             0.7, "center");
  menu.lifeFish->alpha = 0.8;
  menu.TotalScore = libTextImage::newTextImage(menu.gMenu, std::to_string(progress().totalscore), prefix, 0, 70, 32,
                                               0.7, 0.7, "center");
  menu.TotalScore->alpha = 0.8;
  menu.Level =
      libTextImage::newTextImage(menu.gMenu, std::to_string(progress().level), prefix, 0, 178, 13, 0.8, 0.8, "left");
  menu.Level->alpha = 0.8;
  menu.Level->xScale = menu.Level->yScale = 0.9;

  s.btnPause = engine::Button::create(menu.gMenu, {.defaultFile = config().path.image + "btnpause1.png",
                                                   .overFile = config().path.image + "btnpause2.png",
                                                   .width = 55,
                                                   .height = 55,
                                                   .name = "btnPause",
                                                   .onEvent = [](engine::ButtonEvent& e) {
                                                     // Both phases are passed on to pauseButton, which
                                                     // plays the touch sound for the press and opens the
                                                     // popup on the release.
                                                     if (e.phase == engine::TouchPhase::Began)
                                                       pauseButton(engine::TouchPhase::Began);
                                                     // A release counts only over the button, so a player
                                                     // can slide the finger off it to change their mind.
                                                     if (e.phase == engine::TouchPhase::Ended && e.isInside)
                                                       pauseButton(engine::TouchPhase::Ended);
                                                   }});
  s.btnPause->x = 770;
  s.btnPause->y = 30;
  s.btnPause->alpha = 0.85;
  // The button exists before play begins, so it starts switched off. loadLevel turns it on and
  // stopLevel turns it off again.
  s.btnPause->setEnabled(false);
  // Stored only when it is complete, so the rest of the HUD never meets a half-built bar. The copy
  // shares its display objects with the local one through the shared pointers.
  s.menu = menu;
  return true;
}

// Moves the light on the growth bar to a percentage. For p = 65 and a bar 400 wide the mask slides
// to 65 * 400 / 100 = 260, which lights that much from the left.
void setBar(double p) {
  auto& s = record();
  // The value is recorded as given, before any limit and even without a menu. barValue can
  // therefore be above 100 while the bar on screen is simply full.
  s.barValue = p;
  // Two quick bites may call this while the bar is still moving. The older tween is stopped so
  // that it does not pull the mask towards its own, outdated goal.
  s.moveBar.cancel();
  if (!s.menu) return;
  // A last bite may carry the bar past 100: it shows full, not shifted.
  double shown = std::clamp(p, 0.0, 100.0);
  s.moveBar.set(rt().tweens().to(s.menu->bar, {.maskX = shown * s.menu->barWidth / 100}, {.time = 100}));
}

// The button is missing before the first newMenu and after a failed one, so the call is then
// ignored. Only the button is affected; pauseButton makes its own check with pauseAllowed, which
// also covers the back key.
void setPauseEnabled(bool on) {
  if (record().btnPause) record().btnPause->setEnabled(on);
}

namespace {
// A tween of the HUD that pauses and ends with the level: into the level's clock, or (no
// level) the HUD's own that stopLevel cancels.
void keepInHud(std::shared_ptr<engine::Tween> tw) {
  auto& s = record();
  if (auto c = s.clock.lock())
    c->add(std::move(tw));
  else
    s.loose->add(std::move(tw));
}

// Sends a sign and a number from a point in the level to a counter in the top bar. The flight has
// two tweens: a rise of 50 on the spot, then the way to the counter while shrinking to 0.7. When
// it arrives, the flying group is removed and the counter is set to finalValue.
void flyTo(const std::string& prefixSign, int value, double sx, double sy,
           std::shared_ptr<libTextImage::TextImage> target, int finalValue) {
  // The group goes into the level's root and not into the menu, so the start point is used as it
  // is, while the counter's place has to be converted later on.
  auto root = hudRoot();
  auto grp = engine::Group::create(root);
  grp->x = sx;
  grp->y = sy;
  double px = 0, pw = 0;
  // Adds one glyph to the right of the last one. px and pw remember the centre and the scaled
  // width of the glyph before it, so the widths may differ from glyph to glyph.
  auto add = [&](const std::string& path, double scale) {
    auto img = engine::Image::create(grp, path);
    img->xScale = img->yScale = scale;
    double w = img->width() * scale;
    // The image is already a child here, so a count of 1 means that it is the first and sits at 0.
    // For the others the step is half of each neighbour: after a glyph 30 wide at 0, one 20 wide
    // goes to 0 + 15 + 10 = 25.
    img->x = grp->numChildren() == 1 ? 0 : px + pw / 2 + w / 2;
    px = img->x;
    pw = w;
  };
  add(prefixSign, 0.75);
  // The number is drawn digit by digit with the same character images that the titles use; 15
  // becomes char_49.png and char_53.png.
  for (char c : std::to_string(value)) add(charPath(static_cast<unsigned char>(c)), 1);
  // Group and counter are held weakly by the callbacks: the level may be torn down or the top bar
  // rebuilt while the number is still on its way.
  std::weak_ptr<engine::Group> wg = grp;
  std::weak_ptr<libTextImage::TextImage> wt = target;
  // The first tween only lifts the number. The place of the counter is looked up when the rise
  // ends, so it is read as late as possible.
  auto up = rt().tweens().to(grp, {.y = sy - 50},
                             {.time = 400, .onComplete = [wg, wt, finalValue, sx, sy] {
                                auto g2 = wg.lock();
                                // With the group gone there is nothing left to move or to remove.
                                // The counter is then not updated by this flight either.
                                if (!g2) return;
                                auto t = wt.lock();
                                // The point where the rise ended serves as the goal if the counter
                                // no longer exists. The distance is then 0, so the second tween
                                // takes no time and its completion simply removes the group.
                                double tx = sx, ty = sy - 50;
                                if (t) {
                                  // The counter's coordinates belong to its parent in the menu and
                                  // the number's to the level's root. The point is turned into
                                  // screen coordinates first and then into those of the root,
                                  // because the two groups may be moved or scaled differently. If
                                  // a parent is missing, its step is left out.
                                  auto p = t->parent().lock();
                                  auto c = p ? p->localToContent(t->x, t->y) : engine::Point{t->x, t->y};
                                  auto r = g2->parent().lock();
                                  auto l = r ? r->contentToLocal(c.x, c.y) : c;
                                  tx = l.x;
                                  ty = l.y;
                                }
                                // The time follows from the longer of the two distances, so
                                // numbers fly at about the same speed from anywhere: 300 across
                                // and 120 up take 300 / 0.6 = 500.
                                double time = std::max(std::fabs(tx - g2->x), std::fabs(ty - g2->y)) / 0.6;
                                // The second tween is a new one and must be handed to the clock as
                                // well. Without that, a pause or the end of the level would reach
                                // only the rise.
                                keepInHud(rt().tweens().to(g2, {.x = tx, .y = ty, .xScale = 0.7, .yScale = 0.7},
                                                           {.time = time, .onComplete = [wg, wt, finalValue] {
                                                              if (auto g3 = wg.lock()) g3->removeSelf();
                                                              // The counter changes when the number arrives, not
                                                              // when it sets off. It is checked apart from the
                                                              // group, so each is dealt with even if the other has
                                                              // gone.
                                                              if (auto t2 = wt.lock()) t2->setTextImage(finalValue);
                                                            }}));
                              }});
  // The rise has to be registered too, so that pausing the level also holds a number that has only
  // just appeared.
  keepInHud(up);
}
}  // namespace

// Only shows the gain. The caller must have added the points to the progress already, because the
// total is read now and written into the counter when the number lands.
void addScore(int points, double screenX, double screenY) {
  auto& s = record();
  if (!s.menu) return;
  flyTo(charPath('+'), points, screenX, screenY, s.menu->TotalScore, progress().totalscore);
}

// The same flight as addScore, ending at the counter of lives. Here too the progress has to hold
// the new count before the call.
void addLifeFish(int count, double screenX, double screenY) {
  auto& s = record();
  if (!s.menu) return;
  flyTo(charPath('+'), count, screenX, screenY, s.menu->lifeFish, progress().lifeFish);
}

// Sets the counter at once, without a flight, to whatever the progress now holds.
void setLifeFish() {
  auto& s = record();
  if (s.menu) s.menu->lifeFish->setTextImage(progress().lifeFish);
}

// ---------------------------------------------------------------------------------------
// Popups

void openPopup(const std::string& kind, const std::string& comefrom) {
  // Opens an overlay scene for all the popups of the level; the kind travels as the "popup"
  // parameter, so one scene serves them all. The kind is also kept in lastPopup until loadTitle
  // clears it.
  auto& s = record();
  s.lastPopup = kind;
  // The dim layer is optional, so a popup can be opened before a level has set one.
  if (s.bgmodal) s.bgmodal->isVisible = true;
  // The overlay is modal, which keeps touches from reaching the level under it. The pause popup
  // gets no slide effect, while the other kinds slide down.
  rt().scenes().showOverlay(kPopupScene, {.isModal = true,
                                          .effect = kind == "pause" ? "" : "slideDown",
                                          .time = 400,
                                          .params = {{"popup", kind}, {"comefrom", comefrom}}});
}

namespace {
// The day's run ends in its own panel, whether the level was won or lost.
bool endDailyRun(bool won) {
  // The result tells the callers whether the end of the level has been dealt with. Outside a daily
  // run it is false and they go on to open their usual popup.
  if (!dailyRun().active) return false;
  // The run is finished first and its result noted afterwards. The date is then still read from
  // the run's reef, so finishDailyRun has to leave the reef in place.
  finishDailyRun(progress().totalscore, won);
  noteDailyResult(dailyRun().reef->date, progress().totalscore);
  openPopup("daily", "level");
  return true;
}
}  // namespace

// Ends a won level with the right popup. The order of the tests matters: endDailyRun is not just a
// question, it closes the run and opens its panel, so it must come last, after a replay and a
// paused game have been ruled out.
void showPopupPerpect() {
  // A run watched back ends in the replay player, not in the level's popups.
  if (watchingReplay() || screenFlags().isPause || endDailyRun(true)) return;
  // The last level opens "win" and each one before it opens "complete".
  openPopup(progress().level < levelCount() ? "complete" : "win", "level");
}

// The counterpart for a lost level, with the same order of tests. In a daily run the same panel
// opens as for a win, and only the won flag given to finishDailyRun differs.
void showPopupGameover() {
  if (watchingReplay() || screenFlags().isPause || endDailyRun(false)) return;
  openPopup("gameover", "level");
}

// Takes the two halves of a press apart: the start only makes the touch sound, the end opens the
// popup. The button, the back key and the loss of focus all come through here, so the conditions
// for pausing stand in one place.
void pauseButton(engine::TouchPhase phase) {
  // Watching a run, the replay player's own pause holds it: the level's would be play.
  if (watchingReplay()) return;
  if (phase == engine::TouchPhase::Began) {
    soundTouch();
    return;
  }
  // The test is made at the release, not at the press. If the level is won or lost while the
  // finger is down, no pause popup opens over its end.
  if (phase != engine::TouchPhase::Ended || !pauseAllowed()) return;
  // The music is stopped even if the game is already paused; only the popup is kept from opening a
  // second time.
  pauseAudio(kChannelMusic);
  if (!screenFlags().isPause) openPopup("pause", "level");
}

// isPlaygame is set by loadLevel. The other two flags close the time between the end of play and
// the popup, when a pause would get in the way of the title.
bool pauseAllowed() { return levelRun().isPlaygame && !levelRun().isWin && !levelRun().isGameOver; }

// ---------------------------------------------------------------------------------------
// Play

void loadLevel(const std::shared_ptr<engine::Group>& root) {
  // Starts play on a level whose top bar and titles have been built before, by newMenu and
  // loadTitle. It puts them into the root, resets the bar, marks the game as playing and sets up
  // the three listeners that stopLevel takes away again.
  auto& s = record();
  s.levelRoot = root;
  // No menu means that newMenu refused the targets. The root is made invisible and play does not
  // start: no listener is added and isPlaygame is left as it was.
  if (!s.menu) {
    if (root) root->alpha = 0;
    return;
  }
  // The bar goes in before the titles, so the titles are drawn over it. The root may be null, in
  // which case the bar stays without a parent but its values are still set.
  if (root) root->insert(s.menu->gMenu);
  setPauseEnabled(true);
  s.menu->TotalScore->setTextImage(progress().totalscore);
  // Goes through setBar so that both the recorded value and the mask return to the start.
  setBar(0);
  s.menu->lifeFish->setTextImage(progress().lifeFish);
  if (root) {
    for (auto* t : {&s.gFail, &s.gWin, &s.gReady})
      if (*t) root->insert((*t)->group);
  }
  s.menu->bar->alpha = 1;
  // From here on pauseAllowed can be true. It comes after the bar and the titles are in place and
  // before the listeners that may ask for a pause.
  setPlaygame(true);
  // A listener from an earlier level is removed first, so that one key press is not handled twice.
  s.keyListener.remove();
  // Like the button itself, a release counts only after a press made during play. The
  // press that closes the pause popup (the level's back handler runs first and closes it at
  // once) must not reopen it when the key comes up, so "during play" is judged by the state
  // at the start of the tick, before this key's own handlers ran.
  s.backPressedInPlay = false;
  // The frame listener first runs at the next tick. Until then this value answers for it, so a key
  // that comes before that is judged correctly too.
  s.popupUpAtTick = screenFlags().isPause || screenFlags().isShowing;
  listenEnterFrame(s.frameListener, [] { record().popupUpAtTick = screenFlags().isPause || screenFlags().isShowing; });
  // The player looked away (the window lost the focus): the level waits under its pause
  // popup, as if the pause button had been pressed, until the player resumes it.
  listenEvent(s.systemListener, "system", [](const engine::Event& e) {
    // The type is looked up only in an object, because value() of the JSON library throws on
    // anything else. A missing type reads as an empty string and is ignored like other system
    // events.
    if (!e.data.is_object() || e.data.value("type", "") != "applicationSuspend") return false;
    // Nothing is opened over a popup that is up or sliding, nor over any other overlay scene,
    // which the two flags alone may not cover.
    if (screenFlags().isPause || screenFlags().isShowing || !rt().scenes().overlayId().empty()) return false;
    // Only the release phase is sent, as that is the one that opens the popup; no touch sound is
    // played. pauseAllowed still decides, so losing the focus after the level is won or lost opens
    // nothing.
    pauseButton(engine::TouchPhase::Ended);
    return false;
  });
  s.keyListener.set(keyController::listen([](const keyController::Event& e) {
                      const auto key = e.press();
                      if (!key || !key->controller || !key->is(keyController::Button::Back)) return false;
                      const auto phase = key->phase();
                      auto& st = record();
                      // While a popup is up, the key belongs to it. Forgetting the press here also
                      // covers a popup that opens between press and release: that release then
                      // does nothing.
                      if (screenFlags().isPause || screenFlags().isShowing || st.popupUpAtTick) {
                        st.backPressedInPlay = false;
                        return false;
                      }
                      if (phase == engine::TouchPhase::Began) {
                        // A press in play sets the flag and its release opens the pause. A press
                        // that closes the popup finds popupUpAtTick true, so the flag stays false
                        // and its release falls through both branches.
                        st.backPressedInPlay = true;
                        pauseButton(phase);
                      } else if (phase == engine::TouchPhase::Ended && st.backPressedInPlay) {
                        // Cleared before the popup opens, so each press can lead to one pause at
                        // most.
                        st.backPressedInPlay = false;
                        pauseButton(phase);
                      }
                      return false;
                    }),
                    keyController::unlisten);
}

// Takes down what loadLevel and the titles set in motion: sounds, tweens, titles and listeners.
// The top bar itself stays as it is, with its button switched off, until newMenu or resetHud
// replaces it.
void stopLevel() {
  auto& s = record();
  engine::audio().stop(0);
  engine::audio().setVolume(0.0, kChannelMusic);  // the next music starts silent
  // The clock belongs to the level and may be gone already. While it lives, this cancels
  // everything in it, the numbers in flight included.
  if (auto c = s.clock.lock()) c->cancelAll();
  setPauseEnabled(false);
  s.moveBar.cancel();
  // Covers the numbers that started when no level clock was attached, which the line for the
  // level's clock cannot reach.
  s.loose->cancelAll();
  removeTitle(s.gFail);
  removeTitle(s.gWin);
  removeTitle(s.gReady);
  // The key, frame and system listeners hold no level of their own but act on the shared record,
  // so left in place they would go on reacting after the level has ended.
  s.keyListener.remove();
  s.frameListener.remove();
  s.systemListener.remove();
}

// Holds the fail and win titles and all that the level's clock keeps, which includes points and
// lives in flight. It opens no popup and sets no flag; openPopup and the popup scene are separate
// from it.
void pause() {
  auto& s = record();
  pauseTitle(s.gFail, true);
  pauseTitle(s.gWin, true);
  if (auto c = s.clock.lock()) c->pauseAll();
}

// The exact reverse of pause(), over the same titles and the same clock. Both can be called
// without a level, since null titles and a clock that has gone are skipped.
void resume() {
  auto& s = record();
  pauseTitle(s.gFail, false);
  pauseTitle(s.gWin, false);
  if (auto c = s.clock.lock()) c->resumeAll();
}

// Collects what can be seen of the HUD as JSON. The values inside the bar appear only when there
// is a menu, so a reader should look at hasMenu first.
nlohmann::json dump() {
  auto& s = record();
  nlohmann::json j;
  j["hasMenu"] = s.menu.has_value();
  // This is the value given to setBar, while barMaskX is where the light is now. They differ while
  // the bar is moving, and also when the value is above 100.
  j["bar"] = s.barValue;
  if (s.menu) {
    j["barMaskX"] = s.menu->bar->maskX;
    j["barWidth"] = s.menu->barWidth;
    j["lifeFish"] = s.menu->lifeFish->text();
    j["totalScore"] = s.menu->TotalScore->text();
    j["level"] = s.menu->Level->text();
    // A mark that was not drawn is written as null and not left out, so the two keys exist
    // whenever there is a menu.
    j["limit1"] = s.menu->limit1 ? nlohmann::json(s.menu->limit1->x) : nlohmann::json(nullptr);
    j["limit2"] = s.menu->limit2 ? nlohmann::json(s.menu->limit2->x) : nlohmann::json(nullptr);
  }
  j["pauseEnabled"] = s.btnPause ? s.btnPause->isEnabled() : false;
  j["ready"] = s.gReady && s.gReady->isShow;
  j["fail"] = s.gFail && s.gFail->isShow;
  j["win"] = s.gWin && s.gWin->isShow;
  j["popup"] = s.lastPopup.empty() ? nlohmann::json(nullptr) : nlohmann::json(s.lastPopup);
  return j;
}

}  // namespace game::classControl
