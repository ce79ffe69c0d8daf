// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio operations of classControl over the 20 numbered channels.
//
// Channel roles: 1 music (looping); 2 and 3 eating; 5 a title bursting; 6 end-of-life and
// end-of-level jingles; 7 button touches and clicks; 8 warnings; 9 waves; 10 bubbles;
// 11 angel and bomb hits; 12 growth; 13 to 20 title letters (letter i on 12 + i); 18 the
// focus cursor. A new sound on a channel cuts off the one before it.
//
// Music is started silent and faded in: play on kChannelMusic looping (-1), then
// increaseVolume(clock, kChannelMusic). A scene that leaves fades it out first with
// decreaseVolume(clock, kChannelMusic, then). The 1000 ms waits of both fades are timers of
// the clock given (the scene's, or the level's), so they pause with a level and end with the
// scene; with no clock the wait belongs to nobody.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/support/scene_clock.h"

namespace engine {
class Sound;
}

namespace game::classControl {

// The channels by role; they stand wherever a channel number is asked for.
enum Channel : int {
  kChannelMusic = 1,
  kChannelEat1 = 2,  // the player's fish, and a school fish or shark eating it
  kChannelEat2 = 3,
  kChannelSoap = 5,
  kChannelJingle = 6,
  kChannelTouch = 7,
  kChannelWarning = 8,
  kChannelWaves = 9,
  kChannelBubbles = 10,
  kChannelHit = 11,
  kChannelGrowth = 12,
  kChannelCursor = 18,
};
inline constexpr int kChannelCount = 20;
// Letter `letter` (1 to 8) of a title plays on 12 + letter: 13 to 20. The sixth letter and
// the focus cursor share 18, as the table of channels has it: each cuts the other off.
constexpr int letterChannel(int letter) { return kChannelGrowth + letter; }
inline constexpr double kFadeMs = 1000;

// Stops whatever is active on the channel, then plays the sound there: loops 0 once, -1
// without end, n: n more times. Without a channel (or a sound) nothing happens.
void playAudio(const std::shared_ptr<engine::Sound>& sound, std::optional<int> channel, int loops = 0);
// The same with a sound of `audio` of global, by name.
void playAudio(const std::string& name, std::optional<int> channel, int loops = 0);
void stopAudio(std::optional<int> channel);    // when active
void pauseAudio(std::optional<int> channel);   // when playing
void resumeAudio(std::optional<int> channel);  // when paused
// Both are required; volumes outside 0..1 are clamped.
void setVolume(std::optional<int> channel, std::optional<double> volume);
// Fades the channel out over 1000 ms (playback stops, the volume stays 0), then calls done.
void decreaseVolume(SceneClock* clock, std::optional<int> channel, std::function<void()> done = {});
// Fades the channel to volumeMusic of global over 1000 ms, then calls done.
void increaseVolume(SceneClock* clock, std::optional<int> channel, std::function<void()> done = {});
// "touch" once on channel 7.
void soundTouch();

// End of loading: channels 2 to 20 at volumeSound of global, channel 1 at 0.
void applyLoadingVolumes();
// The music slider moved: channel 1 at volumeMusic of global.
void applyMusicVolume();
// The effects slider moved: channels 2 to 20 at volumeSound of global.
void applySoundVolume();

// Loads "audio/<file>.mp3" into `audio` of global under key (file defaults to key): whole,
// or for the music channel's tunes (menu, map, credits, ingame, angel) streamed as it plays.
// A missing file logs its name and keeps a silent sound.
void loadSound(const std::string& key, const std::string& file = "");
// Releases the sound kept under key (stopping it where it plays).
void releaseSound(const std::string& key);

}  // namespace game::classControl
