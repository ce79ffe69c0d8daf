// SPDX-License-Identifier: GPL-3.0-or-later
// Channel rules of the audio service, on the dummy driver and the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/system/files.h"
#include "tests/common/wav.h"

namespace fs = std::filesystem;
using engine::Audio;
using engine::AudioCompletion;

namespace {

using testsupport::writeWav;

// Silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, 1152 samples each): an MP3 as the
// game's assets are, without needing an encoder.
void writeMp3(const fs::path& path, int frames) {
  // The frame length has to agree with the header: 144 * 128000 / 44100 is 417.96, cut to 417
  // because the header asks for no padding byte. With another length the next header would not be
  // where the decoder looks for it. The zeros after the header decode as silence.
  std::string frame(417, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  std::ofstream f(path, std::ios::binary);
  for (int i = 0; i < frames; ++i) f << frame;
}

// The sound files are written once for the suite and only read by the tests, while the audio
// service and its clock are new for each test. The process id in the folder name keeps test
// processes running side by side from deleting each other's files.
class AudioTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("reefbite_audio_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    writeWav(dir_ / "beep.wav", 500);
    writeWav(dir_ / "long.wav", 2000);
    writeMp3(dir_ / "quiet.mp3", 40);
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // test opens it.
    std::ofstream(dir_ / "broken.mp3") << "this is not a sound";
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void SetUp() override { audio_.update(now_); }  // the clock's start, as the runtime gives it
  std::string file(const std::string& name) { return (dir_ / name).string(); }

  // Moves the clock on in 30 ticks a second, as the runtime does.
  void advance(double ms) {
    // The last step is shortened to land exactly on the asked time: 100 ms in ticks of 33.3 ends
    // at 100, and 34 ms takes two updates, 33.3 and then about 0.7. The small margin in the loop
    // keeps a rounding remainder from causing one more tiny step.
    double end = now_ + ms;
    while (now_ + 1e-9 < end) {
      now_ = std::min(end, now_ + engine::kTickMs);
      audio_.update(now_);
    }
  }

  static fs::path dir_;
  Audio audio_;
  double now_ = 0;
};

// A static member that is not inline needs this one definition outside the class. It stays empty
// until SetUpTestSuite fills it.
fs::path AudioTest::dir_;

TEST_F(AudioTest, DummyDriverOpensAndSoundsDecodeWithTheirLength) {
  ASSERT_TRUE(audio_.deviceOpen());
  auto s = audio_.loadSound(file("beep.wav"));
  ASSERT_TRUE(s->isLoaded());
  EXPECT_EQ(s->name(), "beep");
  EXPECT_NEAR(s->durationMs(), 500, 1);
}

TEST_F(AudioTest, Mp3SoundsDecodeWholeAndPlayForTheirLength) {
  auto s = audio_.loadSound(file("quiet.mp3"));
  ASSERT_TRUE(s->isLoaded());
  EXPECT_EQ(s->name(), "quiet");
  // 40 frames of 1152 samples at 44100 a second last 1044.9 ms. The sound is therefore still
  // playing at 1000 ms and over at 1080 ms.
  EXPECT_NEAR(s->durationMs(), 40 * 1152 * 1000.0 / 44100, 1);
  audio_.play(s, 1);
  advance(1000);
  EXPECT_TRUE(audio_.isChannelActive(1));
  advance(80);
  EXPECT_FALSE(audio_.isChannelActive(1));
}

TEST_F(AudioTest, NewSoundCutsTheOldOneOnItsChannelOnly) {
  auto beep = audio_.loadSound(file("beep.wav"));
  auto longer = audio_.loadSound(file("long.wav"));
  std::vector<AudioCompletion> done;
  // The callback is given only to the sound that gets cut, so whatever lands in done is about that
  // one and not about its replacement.
  audio_.play(longer, 7, 0, [&](const AudioCompletion& c) { done.push_back(c); });
  audio_.play(beep, 8);
  advance(100);
  // play() returns the channel it used, and the new sound is in place at once, before any update.
  EXPECT_EQ(audio_.play(beep, 7), 7);
  EXPECT_EQ(audio_.channelSound(7), "beep");
  EXPECT_TRUE(audio_.isChannelActive(8)) << "another channel is untouched";
  advance(34);
  ASSERT_EQ(done.size(), 1u) << "the cut sound hears about it once, in update";
  EXPECT_EQ(done[0].channel, 7);
  EXPECT_FALSE(done[0].completed);
}

TEST_F(AudioTest, LoopCountsSetHowLongAChannelPlays) {
  auto beep = audio_.loadSound(file("beep.wav"));  // 500 ms
  struct Case {
    int loops;
    double stillPlayingAt, doneBy;  // ms
  };
  // The count is of repeats after the first play: 0 lasts 500 ms, 2 lasts 3 * 500 = 1500 ms, and
  // -1 never ends. Each check sits a little before and a little after that end. A negative doneBy
  // marks the endless case.
  for (Case c : {Case{0, 450, 540}, Case{2, 1450, 1540}, Case{-1, 60000, -1}}) {
    SCOPED_TRACE("loops " + std::to_string(c.loops));
    // The callback refers to these locals, so each pass has to see its completion before it ends.
    // The endless case therefore stops its channel and then advances.
    int completions = 0;
    bool completed = false;
    double start = now_;
    audio_.play(beep, 3, c.loops, [&](const AudioCompletion& e) {
      ++completions;
      completed = e.completed;
    });
    advance(c.stillPlayingAt);
    EXPECT_TRUE(audio_.isChannelActive(3));
    EXPECT_EQ(completions, 0);
    if (c.doneBy < 0) {
      // stop() is reported like a cut: the callback comes with a later update and says the sound
      // did not complete.
      audio_.stop(3);
      advance(40);
      EXPECT_EQ(completions, 1);
      EXPECT_FALSE(completed);
      continue;
    }
    // Only the rest of the time is added, since the clock already stands at stillPlayingAt: 540 -
    // 450 = 90 ms for the first case.
    advance(c.doneBy - (now_ - start));
    EXPECT_FALSE(audio_.isChannelActive(3));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(completed);
  }
}

TEST_F(AudioTest, PauseHoldsThePlaceAndResumeCarriesOn) {
  auto beep = audio_.loadSound(file("beep.wav"));
  bool finished = false;
  audio_.play(beep, 1, 0, [&](const AudioCompletion&) { finished = true; });
  // The sound plays for 300 ms here and 150 after the pause, 450 in all and short of its 500. The
  // last 100 ms take it past the end. The 5000 ms spent paused must not count.
  advance(300);
  audio_.pause(1);
  EXPECT_TRUE(audio_.isChannelPaused(1));
  // A paused channel still counts as active, so it is not free for another sound.
  EXPECT_TRUE(audio_.isChannelActive(1));
  advance(5000);
  EXPECT_FALSE(finished);
  audio_.pause(1);  // pausing twice changes nothing
  audio_.resume(1);
  EXPECT_FALSE(audio_.isChannelPaused(1));
  advance(150);
  EXPECT_FALSE(finished);
  advance(100);
  EXPECT_TRUE(finished);
  audio_.resume(1);  // on an idle channel: nothing
  EXPECT_FALSE(audio_.isChannelActive(1));
}

// The app away (its window lost the focus): every channel holds its place and its fade, in
// the model and in the mixer, and a sound started meanwhile starts held. Back, each goes on,
// except one the game itself has paused. The game's pause and resume stay its own.
TEST_F(AudioTest, WhileTheAppIsAwayEveryChannelHolds) {
  ASSERT_TRUE(audio_.deviceOpen());
  // The mixer keeps a channel's pause as the tick it began, so a pause in SDL's very first
  // millisecond (the dummy driver opens at once) reads as no pause at all.
  while (SDL_GetTicks() == 0) SDL_Delay(1);
  auto beep = audio_.loadSound(file("beep.wav"));
  auto longer = audio_.loadSound(file("long.wav"));
  int finished = 0;
  auto count = [&](const AudioCompletion& c) { finished += c.completed; };
  audio_.play(beep, 1, 0, count);
  audio_.play(longer, 2, -1);
  audio_.pause(2);  // the game's pause (a level's music under its popup)
  audio_.setVolume(0, 3);
  audio_.play(longer, 3, -1);
  audio_.fadeTo(3, 1, 1000);
  audio_.play(longer, 5, -1);
  advance(300);

  audio_.setAppAway(true);
  EXPECT_TRUE(audio_.isAppAway());
  audio_.play(beep, 4, 0, count);
  audio_.pause(5);
  const double fade = audio_.getVolume(3);
  advance(5000);
  EXPECT_EQ(finished, 0);
  EXPECT_DOUBLE_EQ(audio_.getVolume(3), fade);
  for (int ch : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(ch);
    EXPECT_TRUE(audio_.isChannelActive(ch));
    EXPECT_EQ(audio_.dump()[std::to_string(ch)]["playing"], false);
    EXPECT_EQ(Mix_Paused(ch - 1), 1);
  }
  audio_.resume(2);  // the game resumes its music while the app is still away
  EXPECT_EQ(Mix_Paused(1), 1);
  EXPECT_EQ(audio_.dump()["2"]["playing"], false);

  audio_.setAppAway(false);
  for (int ch : {1, 2, 3, 4}) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(audio_.dump()[std::to_string(ch)]["playing"], true);
    EXPECT_EQ(Mix_Paused(ch - 1), 0);
  }
  EXPECT_EQ(audio_.dump()["5"]["paused"], true);  // paused by the game while away: stays so
  EXPECT_EQ(Mix_Paused(4), 1);
  advance(230);
  EXPECT_EQ(finished, 1);  // the first beep had 200 ms left
  EXPECT_GT(audio_.getVolume(3), fade);
  advance(300);
  EXPECT_EQ(finished, 2);  // the one started while away plays whole
}

TEST_F(AudioTest, FadesFollowTheClockExactly) {
  auto longer = audio_.loadSound(file("long.wav"));
  audio_.setVolume(0, 1);
  // Looped because the channel plays for 500 + 500 + 1010 = 2010 ms before the fade-out is
  // checked, just longer than the 2000 ms file. Without the loop the sound could end by itself and
  // hide whether the fade stopped it.
  audio_.play(longer, 1, -1);
  audio_.fadeTo(1, 0.5, 1000);
  advance(500);
  // Halfway through a fade from 0 to 0.5, so 0.25.
  EXPECT_NEAR(audio_.getVolume(1), 0.25, 1e-9);
  // A paused channel holds its fade with it.
  audio_.pause(1);
  advance(700);
  EXPECT_NEAR(audio_.getVolume(1), 0.25, 1e-9);
  audio_.resume(1);
  advance(500);
  // Compared without a loose margin: a finished fade sets its target volume and does not stop just
  // beside it.
  EXPECT_DOUBLE_EQ(audio_.getVolume(1), 0.5);
  EXPECT_FALSE(audio_.isFading(1));

  audio_.fadeOut(1, 1000);
  // 990 ms is just inside the fade and the next 20 ms pass its end at 1000.
  advance(990);
  EXPECT_TRUE(audio_.isChannelActive(1));
  advance(20);
  EXPECT_FALSE(audio_.isChannelActive(1)) << "a fade-out stops playback";
  EXPECT_EQ(audio_.getVolume(1), 0);

  // New music after the fade-out stays silent until it is raised.
  audio_.play(longer, 1, -1);
  advance(100);
  EXPECT_EQ(audio_.getVolume(1), 0);
  EXPECT_TRUE(audio_.isChannelActive(1));
}

TEST_F(AudioTest, PlayDuringAFadeOutIsNotStoppedByIt) {
  auto longer = audio_.loadSound(file("long.wav"));
  audio_.play(longer, 1, -1);
  audio_.fadeOut(1, 1000);
  advance(500);
  // Starting a sound cancels the fade and its stop, but not the volume: 500 of 1000 ms have gone,
  // so it stays at 0.5. The 2000 ms that follow would show a stop still pending.
  audio_.play(longer, 1, -1);
  advance(2000);
  EXPECT_TRUE(audio_.isChannelActive(1));
  EXPECT_NEAR(audio_.getVolume(1), 0.5, 1e-9) << "keeps the volume the fade had reached";
}

TEST_F(AudioTest, BadFilesLogTheirNameAndPlaySilence) {
  std::vector<std::string> lines;
  engine::setLogSink([&](const std::string& l) { lines.push_back(l); });
  // A failed load still returns a sound object, so callers can play it without a null check.
  // isLoaded() tells the two apart.
  auto missing = audio_.loadSound(file("nowhere.mp3"));
  auto broken = audio_.loadSound(file("broken.mp3"));
  engine::setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("nowhere.mp3"), std::string::npos);
  EXPECT_NE(lines[1].find("broken.mp3"), std::string::npos);
  EXPECT_FALSE(missing->isLoaded());

  bool done = false;
  // Playing a sound that failed to load takes the channel and completes as usual, so code waiting
  // for the callback is not left hanging.
  EXPECT_EQ(audio_.play(missing, 2, 0, [&](const AudioCompletion& c) { done = c.completed; }), 2);
  EXPECT_EQ(audio_.channelSound(2), "nowhere");
  advance(34);
  EXPECT_TRUE(done) << "a silent sound of no length ends at once";
  audio_.play(broken, 2, -1);
  advance(1000);
  EXPECT_TRUE(audio_.isChannelActive(2)) << "endless silence is still endless";
}

TEST_F(AudioTest, ChannelsOutOfRangeAreRefusedAndZeroPicksAFreeOne) {
  auto beep = audio_.loadSound(file("beep.wav"));
  // Valid channels run from 1 to 20. A refused play() returns 0, which is never a channel in use,
  // and 0 as an argument asks for the first free one: with 1 busy that is 2.
  EXPECT_EQ(audio_.play(beep, 21), 0);
  EXPECT_EQ(audio_.play(beep, -1), 0);
  audio_.play(beep, 1);
  EXPECT_EQ(audio_.play(beep, 0), 2);
  EXPECT_FALSE(audio_.isChannelActive(21));
  audio_.setVolume(0.3, 21);  // ignored, no crash
  EXPECT_EQ(audio_.getVolume(21), 0);
}

TEST_F(AudioTest, DisposeCountsLoadsAndStopsItsChannels) {
  auto a = audio_.loadSound(file("long.wav"));
  auto b = audio_.loadSound(file("long.wav"));
  // Loading the same file twice gives the same object and counts two loads, so it takes two
  // dispose() calls to let it go. One goes by object and one by name, and both lower the same
  // count.
  EXPECT_EQ(a, b);
  audio_.play(a, 4, -1);
  audio_.dispose(a);
  EXPECT_TRUE(audio_.isChannelActive(4)) << "still held by the second load";
  audio_.dispose("long");
  EXPECT_FALSE(audio_.isChannelActive(4));
  // The pointer held here keeps the object readable after disposal, but it can no longer be
  // played.
  EXPECT_TRUE(a->isDisposed());
  EXPECT_EQ(audio_.play(a, 4), 0);
  EXPECT_EQ(audio_.find("long"), nullptr);
}

TEST_F(AudioTest, CallbacksMayPlayAgainFromInsideUpdate) {
  auto beep = audio_.loadSound(file("beep.wav"));
  int plays = 0;
  // A std::function rather than auto, because the lambda has to name itself to be passed on. It is
  // captured by reference and must outlive the sounds that use it.
  std::function<void(const AudioCompletion&)> again = [&](const AudioCompletion&) {
    if (++plays < 3) audio_.play(beep, 5, 0, again);
  };
  audio_.play(beep, 5, 0, again);
  // Three plays of 500 ms need about 1500 ms. The third completion starts nothing, so the channel
  // is idle by 2000.
  advance(2000);
  EXPECT_EQ(plays, 3);
  EXPECT_FALSE(audio_.isChannelActive(5));
}

TEST_F(AudioTest, DumpShowsEveryChannel) {
  auto beep = audio_.loadSound(file("beep.wav"));
  // Channel 0 reaches channel 6 here, whereas play() takes 0 as a request to pick a channel.
  audio_.setVolume(0.5, 0);
  audio_.play(beep, 6, -1);
  audio_.pause(6);
  auto d = audio_.dump();
  ASSERT_EQ(d.size(), 20u);
  EXPECT_EQ(d["6"]["sound"], "beep");
  EXPECT_EQ(d["6"]["paused"], true);
  // The dump calls a paused channel not playing, although isChannelActive() is true for it.
  EXPECT_EQ(d["6"]["playing"], false);
  EXPECT_EQ(d["6"]["volume"], 0.5);
  EXPECT_TRUE(d["1"]["sound"].is_null());
  EXPECT_EQ(d["1"]["playing"], false);
}

// Tunes stream through the mixer's one music stream: the channel model is the one whole
// sounds have (length, loops, pause, fades), and the stream follows the channel.
TEST_F(AudioTest, StreamedTunesKeepTheChannelsOfWholeSounds) {
  fs::copy_file(file("quiet.mp3"), file("tune.mp3"), fs::copy_options::overwrite_existing);
  auto whole = audio_.loadSound(file("quiet.mp3"));
  auto tune = audio_.loadStream(file("tune.mp3"));
  ASSERT_TRUE(tune->isLoaded());
  EXPECT_TRUE(tune->isStreamed());
  EXPECT_FALSE(whole->isStreamed());
  EXPECT_NEAR(tune->durationMs(), whole->durationMs(), 1) << "the same length from the file as from its decode";
  EXPECT_EQ(audio_.loadStream(file("quiet.mp3")), whole) << "a path loaded whole stays whole";
  audio_.dispose(whole);

  for (int loops : {0, 2}) {
    SCOPED_TRACE("loops " + std::to_string(loops));
    bool completed = false;
    audio_.play(tune, 1, loops, [&](const AudioCompletion& c) { completed = c.completed; });
    EXPECT_EQ(audio_.streamChannel(), 1);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    const double length = tune->durationMs() * (loops + 1);
    advance(length - 60);
    EXPECT_TRUE(audio_.isChannelActive(1));
    advance(100);
    EXPECT_FALSE(audio_.isChannelActive(1));
    EXPECT_TRUE(completed);
    EXPECT_EQ(audio_.streamChannel(), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 0) << "the model's end halts the stream";
  }

  // Volume and fades reach the stream; pause holds it; a fade-out stops it.
  audio_.setVolume(0, 1);
  audio_.play(tune, 1, -1);
  audio_.fadeTo(1, 0.5, 1000);
  advance(500);
  EXPECT_EQ(Mix_VolumeMusic(-1), std::lround(0.25 * MIX_MAX_VOLUME));
  audio_.pause(1);
  EXPECT_EQ(Mix_PausedMusic(), 1);
  advance(700);
  EXPECT_NEAR(audio_.getVolume(1), 0.25, 1e-9);
  audio_.resume(1);
  EXPECT_EQ(Mix_PausedMusic(), 0);
  audio_.fadeOut(1, 1000);
  advance(1010);
  EXPECT_FALSE(audio_.isChannelActive(1));
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
}

TEST_F(AudioTest, TheStreamGoesToTheTuneStartedLastAndDisposeHaltsIt) {
  ASSERT_TRUE(audio_.deviceOpen());
  while (SDL_GetTicks() == 0) SDL_Delay(1);  // see the app-away test
  auto tune = audio_.loadStream(file("long.wav"));
  auto other = audio_.loadStream(file("beep.wav"));
  audio_.play(tune, 1, -1);
  audio_.setAppAway(true);
  EXPECT_EQ(Mix_PausedMusic(), 1);
  audio_.setAppAway(false);
  EXPECT_EQ(Mix_PausedMusic(), 0);

  // The model keeps both; the mixer's one stream plays the newer, and the older's end
  // leaves it alone.
  audio_.play(other, 4, -1);
  EXPECT_EQ(audio_.streamChannel(), 4);
  EXPECT_TRUE(audio_.isChannelActive(1));
  audio_.stop(1);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  audio_.setAppAway(true);
  audio_.play(tune, 2, -1);
  EXPECT_EQ(Mix_PausedMusic(), 1) << "a tune started while the app is away starts held";
  audio_.setAppAway(false);
  audio_.dispose(tune);
  EXPECT_FALSE(audio_.isChannelActive(2));
  EXPECT_EQ(audio_.streamChannel(), 0);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_TRUE(audio_.isChannelActive(4)) << "silent in the mixer, still playing in the model";

  std::vector<std::string> lines;
  engine::setLogSink([&](const std::string& l) { lines.push_back(l); });
  auto broken = audio_.loadStream(file("broken.mp3"));
  engine::setLogSink(nullptr);
  EXPECT_FALSE(broken->isLoaded());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("broken.mp3"), std::string::npos);
}

TEST(AudioRuntime, RegistersWithTheRuntimeAndFollowsItsClock) {
  engine::rt().reset();
  fs::path dir = fs::temp_directory_path() / ("reefbite_audio_rt_" + std::to_string(::getpid()));
  fs::create_directories(dir / "audio");
  writeWav(dir / "audio" / "touch.mp3", 500);  // the mixer reads by content, not by name
  engine::rt().files().setResourceDir(dir.string());
  auto& a = engine::audio();
  auto s = a.loadSound("audio/touch.mp3");
  ASSERT_TRUE(s->isLoaded());
  a.play(s, 7);
  engine::rt().tick();
  EXPECT_EQ(engine::rt().dumpProviders().get("audio")["7"]["sound"], "touch");
  // With the tick above this makes 17 ticks, about 567 ms, enough for the 500 ms sound to end.
  for (int i = 0; i < 16; ++i) engine::rt().tick();
  EXPECT_FALSE(a.isChannelActive(7));
  engine::rt().reset();
  fs::remove_all(dir);
}

}  // namespace
