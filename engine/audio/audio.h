// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Twenty numbered channels (1..20) over SDL_mixer.
//
// What plays where is tracked here on the virtual clock, and the mixer only mirrors it: a
// channel is playing, paused or done because this model says so, so a headless run (dummy
// driver, or no device at all) sees exactly the state a windowed one does. Completions and
// fades are advanced by update(now), which the runtime calls once a tick; callbacks run
// there, on the main thread, never in the mixer's thread.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

// A sound loaded whole, or a tune streamed from its file (decoded a little at a time as it
// plays). Handles stay valid after dispose (they play nothing then).
class Sound {
 public:
  const std::string& name() const { return name_; }  // file stem: "audio/eat1.mp3" -> "eat1"
  const std::string& path() const { return path_; }
  double durationMs() const { return durationMs_; }  // 0 for a sound that failed to load
  bool isLoaded() const { return chunk_ != nullptr || music_ != nullptr; }
  bool isStreamed() const { return streamed_; }
  bool isDisposed() const { return disposed_; }

 private:
  friend class Audio;
  std::string name_, path_;
  Mix_Chunk* chunk_ = nullptr;
  Mix_Music* music_ = nullptr;
  bool streamed_ = false;
  double durationMs_ = 0;
  int refs_ = 0;
  bool disposed_ = false;
};

struct AudioCompletion {
  int channel = 0;
  bool completed = false;  // false: stopped, cut off by another sound, or its sound disposed
};

struct PlayOptions {
  int channel = 0;  // 1..20; 0 picks the first free one
  int loops = 0;    // 0 once, n: n more times, -1 endless
  std::function<void(const AudioCompletion&)> onComplete;
};

class Audio {
 public:
  static constexpr int kChannels = 20;

  struct Options {
    bool openDevice = true;    // false: model only, no mixer (and no decoding)
    bool dummyDriver = false;  // SDL's dummy driver (headless runs): same code, no sound
    // Maps a relative sound path to a file; absent: paths are used as given.
    std::function<std::string(const std::string&)> resolvePath;
  };

  Audio();
  explicit Audio(Options options);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  bool deviceOpen() const { return mixerOpen_; }

  // A missing or undecodable file logs its name and gives a silent sound of length 0.
  // Loading the same path again shares the sound; each load wants one dispose.
  std::shared_ptr<Sound> loadSound(const std::string& path);
  // A tune: opened now (its length read), decoded only while it plays, through the mixer's
  // one music stream. The model is the same as for any sound; only the sound heard differs
  // when two channels play tunes at once: the one started last is heard. A path already
  // loaded whole stays whole (and the other way round).
  std::shared_ptr<Sound> loadStream(const std::string& path);
  void dispose(const std::shared_ptr<Sound>& sound);
  void dispose(const std::string& name);  // by name, as the game keeps them
  std::shared_ptr<Sound> find(const std::string& name) const;

  // Stops whatever is on the channel first. Returns the channel used, 0 on failure.
  int play(const std::shared_ptr<Sound>& sound, PlayOptions options = {});
  int play(const std::shared_ptr<Sound>& sound, int channel, int loops = 0,
           std::function<void(const AudioCompletion&)> onComplete = {}) {
    return play(sound, PlayOptions{channel, loops, std::move(onComplete)});
  }

  // Channel 0 means every channel.
  void stop(int channel = 0);
  void pause(int channel = 0);
  void resume(int channel = 0);
  bool isChannelActive(int channel) const;  // playing or paused
  bool isChannelPaused(int channel) const;
  std::string channelSound(int channel) const;  // name, empty when idle

  void setVolume(double volume, int channel = 0);  // 0..1
  double getVolume(int channel) const;
  // Moves the channel's volume to `volume` over ms of the game clock.
  void fadeTo(int channel, double volume, double ms);
  // Fades to 0 over ms, then stops the channel; its volume stays at 0.
  void fadeOut(int channel, double ms);
  bool isFading(int channel) const;

  // The app is away (its window lost the focus): every channel holds where it is, fades too,
  // and what starts meanwhile starts held; back, each goes on unless the game paused it
  // itself. Independent of pause and resume, which stay the game's own.
  void setAppAway(bool away);
  bool isAppAway() const { return away_; }

  void setMasterVolume(double volume);
  double masterVolume() const { return master_; }

  // Advances playback and fades to the clock time `nowMs`; runs due completions.
  void update(double nowMs);

  // {"1": {sound, playing, paused, volume}, ...}; while the app is away nothing is playing
  nlohmann::json dump() const;
  // The channel whose tune the music stream carries, 0 for none.
  int streamChannel() const { return streamChannel_; }

  // Stops all, frees every sound, closes the mixer. Also done by the destructor.
  void shutdown();

 private:
  struct Fade {
    double from = 0, to = 0, durationMs = 0, elapsedMs = 0;
    bool stopAtEnd = false;
  };
  struct Channel {
    std::shared_ptr<Sound> sound;
    bool active = false, paused = false;
    int loops = 0;
    double elapsedMs = 0, totalMs = 0;  // totalMs < 0: endless
    double volume = 1;
    std::optional<Fade> fade;
    std::function<void(const AudioCompletion&)> onComplete;
  };

  static bool valid(int channel);
  void openMixer();
  bool tryOpen(bool dummy);
  void applyVolume(int channel);
  void finish(int channel, bool completed);  // clears the channel, queues its callback
  void freeChunk(Sound& s);
  std::shared_ptr<Sound> load(const std::string& path, bool stream);
  void haltStream();
  std::string resolve(const std::string& path) const;

  Options options_;
  bool mixerOpen_ = false, sdlAudioInit_ = false, shutDown_ = false;
  double master_ = 1, lastNow_ = 0;
  bool haveNow_ = false, away_ = false;
  int streamChannel_ = 0;
  Channel channels_[kChannels + 1];                       // index 0 unused
  std::map<std::string, std::shared_ptr<Sound>> sounds_;  // by path
  std::vector<std::pair<std::function<void(const AudioCompletion&)>, AudioCompletion>> pending_;
};

// The game's audio, registered with the runtime on first use (updated after every tick,
// and dumped as "audio").
Audio& audio();

}  // namespace engine
