// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/audio_channels.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/loaded_assets.h"
#include "game/state/options.h"

namespace game::classControl {

namespace {

// The tunes of the music channel stream from their files; every other sound is short and
// loaded whole, so it starts at once.
bool isTune(const std::string& key) {
  static const std::set<std::string> tunes = {"menu", "map", "credits", "ingame", "angel"};
  return tunes.count(key) != 0;
}

bool validChannel(const std::optional<int>& channel) { return channel && *channel >= 1 && *channel <= kChannelCount; }

// Runs done after kFadeMs by a timer of its own, not by a signal from the audio engine. With a
// null clock the timer is not tied to any scene.
void afterFade(SceneClock* clock, std::function<void()> done) {
  // The wait belongs to the clock: a paused level pauses it, a scene that exits cancels it.
  auto wait = engine::rt().timers().performWithDelay(kFadeMs, [done = std::move(done)](int) {
    if (done) done();
  });
  if (clock) clock->add(std::move(wait));
}

}  // namespace

void playAudio(const std::shared_ptr<engine::Sound>& sound, std::optional<int> channel, int loops) {
  if (!validChannel(channel)) return;
  auto& a = engine::audio();
  // Stopping comes before the null check below, so a null sound still silences the channel.
  if (a.isChannelActive(*channel)) a.stop(*channel);
  // Music starts silent whatever stopped the last one: increaseVolume brings it in.
  if (*channel == kChannelMusic) a.setVolume(0.0, kChannelMusic);
  if (!sound) return;
  // Anything below -1 is brought up to -1.
  a.play(sound, {.channel = *channel, .loops = loops < -1 ? -1 : loops, .onComplete = {}});
}

void playAudio(const std::string& name, std::optional<int> channel, int loops) {
  if (!validChannel(channel)) return;
  const auto& sounds = loadedAssets().audio;
  auto it = sounds.find(name);
  if (it == sounds.end() || !it->second) {
    engine::log("audio: " + name + " is not loaded");
    // The channel still changes hands, as it would for a sound that is silent.
    playAudio(std::shared_ptr<engine::Sound>{}, channel, loops);
    return;
  }
  playAudio(it->second, channel, loops);
}

void stopAudio(std::optional<int> channel) {
  if (!validChannel(channel)) return;
  if (engine::audio().isChannelActive(*channel)) engine::audio().stop(*channel);
  // A stopped music channel is left silent, as a fade-out leaves it.
  if (*channel == kChannelMusic) engine::audio().setVolume(0.0, kChannelMusic);
}

void pauseAudio(std::optional<int> channel) {
  if (!validChannel(channel)) return;
  auto& a = engine::audio();
  // An already paused channel is skipped, so repeated calls are harmless.
  if (a.isChannelActive(*channel) && !a.isChannelPaused(*channel)) a.pause(*channel);
}

void resumeAudio(std::optional<int> channel) {
  if (!validChannel(channel)) return;
  if (engine::audio().isChannelPaused(*channel)) engine::audio().resume(*channel);
}

void setVolume(std::optional<int> channel, std::optional<double> volume) {
  // Non-finite values are dropped here because clamp would let NaN through; 1.7 becomes 1.
  if (!validChannel(channel) || !volume || !std::isfinite(*volume)) return;
  engine::audio().setVolume(std::clamp(*volume, 0.0, 1.0), *channel);
}

// With an invalid channel nothing fades, but done still comes after the same delay, so a scene
// change waiting on it is not stuck.
void decreaseVolume(SceneClock* clock, std::optional<int> channel, std::function<void()> done) {
  if (validChannel(channel)) engine::audio().fadeOut(*channel, kFadeMs);
  afterFade(clock, std::move(done));
}

void increaseVolume(SceneClock* clock, std::optional<int> channel, std::function<void()> done) {
  if (validChannel(channel)) {
    // Fades up to the player's music volume whichever channel is given.
    engine::audio().fadeTo(*channel, std::clamp(options().volumeMusic, 0.0, 1.0), kFadeMs);
  }
  afterFade(clock, std::move(done));
}

void soundTouch() { playAudio("touch", kChannelTouch, 0); }

void applyLoadingVolumes() {
  applySoundVolume();
  setVolume(kChannelMusic, 0.0);
}

void applyMusicVolume() { setVolume(kChannelMusic, options().volumeMusic); }

void applySoundVolume() {
  // Starts at 2, leaving channel 1 out of the sound setting.
  for (int ch = 2; ch <= kChannelCount; ++ch) setVolume(ch, options().volumeSound);
}

void loadSound(const std::string& key, const std::string& file) {
  const auto& sounds = loadedAssets().audio;
  auto it = sounds.find(key);
  // Loading under a name already held releases the old sound, so each load has one dispose.
  if (it != sounds.end() && it->second) engine::audio().dispose(it->second);
  const std::string name = file.empty() ? key : file;
  const std::string path = config().path.audio + name + config().ext_audio;
  keepSound(key, isTune(key) ? engine::audio().loadStream(path) : engine::audio().loadSound(path));
}

void releaseSound(const std::string& key) {
  const auto& sounds = loadedAssets().audio;
  auto it = sounds.find(key);
  if (it == sounds.end()) return;
  // Disposed while the entry still holds the sound; a key stored with a null sound skips this and
  // is only dropped.
  if (it->second) engine::audio().dispose(it->second);
  dropSound(key);
}

}  // namespace game::classControl
