// SPDX-License-Identifier: GPL-3.0-or-later
// The audio operations of classControl on the dummy driver: channel hand-over, the music
// pattern, fades whose waits live in the clock they are given, and the volume rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/runtime.h"
#include "engine/system/files.h"
#include "game/state/global.h"
#include "game/state/loaded_assets.h"
#include "game/state/options.h"
#include "game/support/audio_channels.h"
#include "game/support/lib_function.h"
#include "tests/common/wav.h"

namespace fs = std::filesystem;
namespace cc = game::classControl;

namespace {

using testsupport::writeWav;

// Drives the channel operations through the real engine with short generated tones and reads the
// outcome back from the engine's channels. Each test starts from a reset runtime with four sounds
// loaded, issues calls through cc, then moves time forward by ticking the runtime by hand, so the
// durations in the checks are simulated and not slept. Channel 1 carries the music and channel 7
// the touch sound; the remaining channels up to 20 follow the effects volume. Fades register their
// waits in a SceneClock owned by the test, which is why pausing, cancelling or destroying that
// clock decides whether a callback runs.
class AudioOpsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("reefbite_ccaudio_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "audio");
    // The second argument is the length in milliseconds. The tests' waits are chosen around these
    // lengths, so changing one shifts several checks below.
    writeWav(dir_ / "audio" / "touch.mp3", 500);
    writeWav(dir_ / "audio" / "click2.mp3", 300);
    writeWav(dir_ / "audio" / "menu.mp3", 1500);
    writeWav(dir_ / "audio" / "map.mp3", 1500);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void SetUp() override {
    engine::rt().reset();
    game::resetGlobal();
    // The directory has to be set before the sounds load, because loadSound is given bare names
    // only.
    engine::rt().files().setResourceDir(dir_.string());
    for (const char* s : {"touch", "click2", "menu", "map"}) cc::loadSound(s);
  }
  void TearDown() override {
    game::resetGlobal();
    engine::rt().reset();
  }
  static void wait(double ms) {
    // Rounds to the nearest whole tick, so a wait can differ from the requested time by up to half
    // a tick.
    const auto n = static_cast<int>(ms / engine::kTickMs + 0.5);
    for (int i = 0; i < n; ++i) engine::rt().tick();
  }
  static engine::Audio& audio() { return engine::audio(); }
  static int activeChannels() {
    int n = 0;
    for (int ch = 1; ch <= 20; ++ch) n += audio().isChannelActive(ch) ? 1 : 0;
    return n;
  }
  static fs::path dir_;
};
fs::path AudioOpsTest::dir_;

TEST_F(AudioOpsTest, SoundsLoadIntoGlobalByName) {
  const auto& sounds = game::loadedAssets().audio;
  ASSERT_EQ(sounds.count("touch"), 1u);
  EXPECT_TRUE(sounds.at("touch")->isLoaded());
  cc::loadSound("ingame", "menu");
  // The key and the sound's own name are separate: the asset is filed under "ingame" while its
  // name stays "menu".
  EXPECT_EQ(sounds.at("ingame")->name(), "menu");
  cc::releaseSound("ingame");
  EXPECT_EQ(sounds.count("ingame"), 0u);
  cc::releaseSound("ingame");  // twice is harmless
}

TEST_F(AudioOpsTest, ASecondTouchCutsTheFirst) {
  cc::soundTouch();
  EXPECT_EQ(audio().channelSound(7), "touch");
  wait(400);
  cc::soundTouch();  // restarts: the first would have ended at 500 ms
  // Now at 700 ms. The first touch would have ended at 500, but the one started at 400 runs until
  // 900, so an active channel proves the restart.
  wait(300);
  EXPECT_TRUE(audio().isChannelActive(7));
  cc::playAudio("click2", cc::kChannelTouch);
  EXPECT_EQ(audio().channelSound(7), "click2");
  EXPECT_EQ(activeChannels(), 1);
  wait(400);
  EXPECT_FALSE(audio().isChannelActive(7));
}

TEST_F(AudioOpsTest, NoChannelOrNoSoundPlaysNothing) {
  cc::playAudio("touch", std::nullopt);
  cc::playAudio("touch", 0);
  cc::playAudio("touch", 21);
  EXPECT_EQ(activeChannels(), 0);
  // A looping sound is put on the channel first, so that the failing call after it has something
  // to displace.
  cc::playAudio("menu", 1, -1);
  cc::playAudio("nosuchsound", 1);  // the channel still changes hands
  EXPECT_FALSE(audio().isChannelActive(1));
  cc::stopAudio(std::nullopt);
  cc::pauseAudio(std::nullopt);
  cc::resumeAudio(std::nullopt);
}

TEST_F(AudioOpsTest, LoopCounts) {
  cc::playAudio("menu", 1, -1);
  cc::playAudio("touch", 2, 0);
  cc::playAudio("touch", 3, 2);
  // The loop count is the number of repeats after the first pass: 0 plays 500 ms once and has
  // ended by 1400, while 2 plays 3 x 500 = 1500 ms and has not.
  wait(1400);
  EXPECT_TRUE(audio().isChannelActive(1));
  EXPECT_FALSE(audio().isChannelActive(2));
  EXPECT_TRUE(audio().isChannelActive(3));  // three passes: 1500 ms
  wait(300);
  EXPECT_FALSE(audio().isChannelActive(3));
  wait(5000);
  EXPECT_TRUE(audio().isChannelActive(1));
}

TEST_F(AudioOpsTest, PauseResumeAndStopOnlyWhereThereIsSomething) {
  cc::playAudio("menu", 1, -1);
  cc::pauseAudio(1);
  EXPECT_TRUE(audio().isChannelPaused(1));
  cc::pauseAudio(2);  // idle: nothing happens
  EXPECT_FALSE(audio().isChannelActive(2));
  cc::resumeAudio(1);
  EXPECT_FALSE(audio().isChannelPaused(1));
  EXPECT_TRUE(audio().isChannelActive(1));
  cc::stopAudio(1);
  EXPECT_FALSE(audio().isChannelActive(1));
}

TEST_F(AudioOpsTest, MusicFadesInFromSilenceAndOutBeforeLeaving) {
  game::SceneClock clock;
  cc::applyLoadingVolumes();
  EXPECT_DOUBLE_EQ(audio().getVolume(1), 0);

  int risen = 0;
  cc::playAudio("menu", cc::kChannelMusic, -1);
  cc::increaseVolume(&clock, cc::kChannelMusic, [&] { ++risen; });
  EXPECT_EQ(clock.activeTimers(), 1u);  // the wait is in the clock given
  // Roughly the middle of the fade, so the volume must lie strictly between silence and the target
  // and the callback must still be waiting.
  wait(500);
  EXPECT_GT(audio().getVolume(1), 0);
  EXPECT_LT(audio().getVolume(1), 0.5);
  EXPECT_EQ(risen, 0);
  // Brings the total to 1034 ms, a little over one second, by which time the fade and its callback
  // are done.
  wait(534);
  EXPECT_EQ(risen, 1);
  EXPECT_NEAR(audio().getVolume(1), game::options().volumeMusic, 1e-9);

  int faded = 0;
  cc::decreaseVolume(&clock, cc::kChannelMusic, [&] { ++faded; });
  wait(1034);
  EXPECT_EQ(faded, 1);
  // Fading out also stops the channel; it does not leave the music looping at volume 0.
  EXPECT_FALSE(audio().isChannelActive(1));
  EXPECT_DOUBLE_EQ(audio().getVolume(1), 0);

  // The next music starts silent until it is raised.
  cc::playAudio("map", cc::kChannelMusic, -1);
  wait(300);
  EXPECT_DOUBLE_EQ(audio().getVolume(1), 0);
  cc::increaseVolume(&clock, cc::kChannelMusic);
  wait(1034);
  EXPECT_NEAR(audio().getVolume(1), 0.5, 1e-9);
}

TEST_F(AudioOpsTest, FadeWaitsPauseAndEndWithTheirClock) {
  game::SceneClock clock;
  int done = 0;
  cc::playAudio("menu", 1, -1);
  cc::decreaseVolume(&clock, 1, [&] { ++done; });
  wait(300);
  clock.pauseAll();
  wait(2000);
  EXPECT_EQ(done, 0);
  clock.resumeAll();
  // 300 ms before the pause plus 734 after it make the same 1034 ms as an unpaused fade; the 2000
  // ms in between do not count.
  wait(734);
  EXPECT_EQ(done, 1);

  cc::increaseVolume(&clock, 1, [&] { ++done; });
  clock.cancelAll();  // a scene exits
  wait(2000);
  EXPECT_EQ(done, 1);

  {
    game::SceneClock gone;  // a scene that goes takes its waits with it
    cc::decreaseVolume(&gone, 1, [&] { ++done; });
  }
  wait(2000);
  EXPECT_EQ(done, 1);
}

TEST_F(AudioOpsTest, VolumeRules) {
  // A missing channel or a missing volume makes the call do nothing, so channel 4 still reads 1.
  cc::setVolume(4, std::nullopt);
  cc::setVolume(std::nullopt, 0.2);
  EXPECT_DOUBLE_EQ(audio().getVolume(4), 1);
  cc::setVolume(4, 1.5);
  EXPECT_DOUBLE_EQ(audio().getVolume(4), 1);
  cc::setVolume(4, -1);
  EXPECT_DOUBLE_EQ(audio().getVolume(4), 0);

  game::setVolumeSound(0.75);
  cc::applyLoadingVolumes();
  // The loading volumes keep the music channel silent, ready for a fade in, while the others take
  // the effects setting at once.
  EXPECT_DOUBLE_EQ(audio().getVolume(1), 0);
  for (int ch = 2; ch <= 20; ++ch) EXPECT_DOUBLE_EQ(audio().getVolume(ch), 0.75) << ch;

  game::setVolumeMusic(0.3);
  cc::applyMusicVolume();
  EXPECT_DOUBLE_EQ(audio().getVolume(1), 0.3);

  // Effects at 0 silence channels 2 to 20 but not the music.
  game::setVolumeSound(0);
  cc::applySoundVolume();
  for (int ch = 2; ch <= 20; ++ch) EXPECT_DOUBLE_EQ(audio().getVolume(ch), 0) << ch;
  EXPECT_DOUBLE_EQ(audio().getVolume(1), 0.3);
}

}  // namespace
