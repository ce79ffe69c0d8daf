// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {

// Keeps a model of twenty channels on the game clock and makes SDL_mixer follow it, so playback
// state advances even with no device. Loading fills a table of shared sounds, and play() ties one
// to a channel with a total length worked out in advance. update() moves fades and positions
// forward and ends channels through finish(), the common exit for stops, cut-offs and natural
// ends. finish() only queues the completion; update() runs the queue once its channel loop is
// over. Model channels count from 1 and mixer channels from 0, hence the ch - 1 in mixer calls.
// Tunes share the mixer's single music stream, and streamChannel_ says which channel has it.
std::string stemOf(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = base.find_last_of('.');
  // "audio/eat1.mp3" gives "eat1" and "a.b.ogg" gives "a.b"; a leading dot isn't taken for an
  // extension, so ".wav" stays whole.
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

double clamp01(double v) {
  if (!(v >= 0)) return 0;  // also NaN
  return v > 1 ? 1 : v;
}

}  // namespace

Audio::Audio() : Audio(Options{}) {}

Audio::Audio(Options options) : options_(std::move(options)) { openMixer(); }

Audio::~Audio() { shutdown(); }

// 0 is not a channel here; methods that read 0 as "all", and play() that reads it as "first free",
// deal with it before this check.
bool Audio::valid(int channel) { return channel >= 1 && channel <= kChannels; }

bool Audio::tryOpen(bool dummy) {
  // The override priority makes the dummy driver win over a driver named in the environment.
  if (dummy) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log(std::string("audio: no audio driver: ") + SDL_GetError());
    return false;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log(std::string("audio: cannot open the device: ") + Mix_GetError());
    // Undoes the init so that a second try with the dummy driver starts the subsystem afresh, and
    // so that sdlAudioInit_ stands for exactly one init to undo in shutdown().
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  sdlAudioInit_ = true;
  return true;
}

void Audio::openMixer() {
  if (!options_.openDevice) return;
  // A missing MP3 decoder is only logged, as other formats may still load.
  if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) log(std::string("audio: no MP3 decoder: ") + Mix_GetError());
  // Without a usable device, carry on with the dummy driver: sounds still decode, so the
  // channels keep the same time as with sound.
  if (!tryOpen(options_.dummyDriver) && (options_.dummyDriver || !tryOpen(true))) {
    log("audio: no sound at all; channels keep count without lengths");
    Mix_Quit();
    return;
  }
  mixerOpen_ = true;
  // Passing -1 only asks for the current count, so the mixer's channels are raised to twenty but
  // not cut down.
  if (Mix_AllocateChannels(-1) < kChannels) Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(kChannels);
  for (int ch = 1; ch <= kChannels; ++ch) applyVolume(ch);
}

// The order matters: playback halts before the sounds are freed, and they are freed before the
// mixer closes, because freeChunk() calls the mixer only while mixerOpen_ is set. Queued
// completions are dropped, not run. The flag makes a second call, such as the destructor's, do
// nothing.
void Audio::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  if (mixerOpen_) Mix_HaltChannel(-1);
  haltStream();
  for (int ch = 1; ch <= kChannels; ++ch) channels_[ch] = Channel{};
  pending_.clear();
  for (auto& [path, s] : sounds_) {
    freeChunk(*s);
    s->disposed_ = true;
  }
  sounds_.clear();
  if (mixerOpen_) {
    Mix_CloseAudio();
    Mix_Quit();
    mixerOpen_ = false;
  }
  if (sdlAudioInit_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioInit_ = false;
  }
}

std::string Audio::resolve(const std::string& path) const {
  if (path.empty() || path[0] == '/' || !options_.resolvePath) return path;
  return options_.resolvePath(path);
}

std::shared_ptr<Sound> Audio::loadSound(const std::string& path) { return load(path, false); }

std::shared_ptr<Sound> Audio::loadStream(const std::string& path) { return load(path, true); }

// The table is keyed by the path as given, not as resolved, so two spellings of one file make two
// sounds. A sound that failed to load is stored too: asking again returns the same silent one
// until its last dispose.
std::shared_ptr<Sound> Audio::load(const std::string& path, bool stream) {
  auto it = sounds_.find(path);
  if (it != sounds_.end()) {
    ++it->second->refs_;
    return it->second;
  }
  auto s = std::make_shared<Sound>();
  s->name_ = stemOf(path);
  s->path_ = path;
  s->refs_ = 1;
  s->streamed_ = stream;
  if (mixerOpen_ && !shutDown_ && stream) {
    std::string full = resolve(path);
    s->music_ = Mix_LoadMUS(full.c_str());
    if (!s->music_) {
      log("audio: cannot load sound " + path + ": " + Mix_GetError());
    } else {
      double seconds = Mix_MusicDuration(s->music_);
      if (seconds > 0)
        s->durationMs_ = seconds * 1000.0;
      else
        log("audio: " + path + " has no length; it plays as endless or not at all");
    }
  } else if (mixerOpen_ && !shutDown_) {
    std::string full = resolve(path);
    s->chunk_ = Mix_LoadWAV(full.c_str());
    if (!s->chunk_) {
      log("audio: cannot load sound " + path + ": " + Mix_GetError());
    } else {
      int freq = 0, chans = 0;
      Uint16 format = 0;
      if (Mix_QuerySpec(&freq, &format, &chans) != 0 && freq > 0 && chans > 0) {
        // Mix_LoadWAV converts to the output format, so the device's spec gives the size of a
        // frame. With 16-bit stereo at 44100 Hz a frame is 4 bytes, and 88200 bytes make 22050
        // frames, or 500 ms.
        double frameBytes = chans * (SDL_AUDIO_BITSIZE(format) / 8.0);
        s->durationMs_ = s->chunk_->alen / frameBytes / freq * 1000.0;
      }
    }
  }
  sounds_[path] = s;
  return s;
}

// Silences the music and leaves no channel owning it; a channel's model state isn't touched, which
// is finish()'s work.
void Audio::haltStream() {
  if (mixerOpen_ && streamChannel_ != 0) Mix_HaltMusic();
  streamChannel_ = 0;
}

void Audio::freeChunk(Sound& s) {
  if (s.music_) {
    if (mixerOpen_) {
      if (streamChannel_ != 0 && channels_[streamChannel_].sound.get() == &s) haltStream();
      Mix_FreeMusic(s.music_);
    }
    s.music_ = nullptr;
  }
  if (!s.chunk_) return;
  if (mixerOpen_) {
    // Never free a chunk the mixer is still reading.
    for (int ch = 1; ch <= kChannels; ++ch)
      if (Mix_GetChunk(ch - 1) == s.chunk_) Mix_HaltChannel(ch - 1);
    Mix_FreeChunk(s.chunk_);
  }
  s.chunk_ = nullptr;
}

void Audio::dispose(const std::shared_ptr<Sound>& sound) {
  if (!sound || sound->disposed_) return;
  // Only the dispose matching the last load goes further; until then the sound keeps playing.
  if (--sound->refs_ > 0) return;
  // Channels end before the data is freed. Their callbacks are queued with completed false and run
  // in the next update().
  for (int ch = 1; ch <= kChannels; ++ch)
    if (channels_[ch].active && channels_[ch].sound == sound) finish(ch, false);
  freeChunk(*sound);
  sound->disposed_ = true;
  sounds_.erase(sound->path_);
}

void Audio::dispose(const std::string& name) {
  if (auto s = find(name)) dispose(s);
}

std::shared_ptr<Sound> Audio::find(const std::string& name) const {
  // The map is ordered by path, so of two sounds with the same stem the lower path wins:
  // "a/hit.wav" before "b/hit.wav".
  for (const auto& [path, s] : sounds_)
    if (s->name_ == name || path == name) return s;
  return nullptr;
}

int Audio::play(const std::shared_ptr<Sound>& sound, PlayOptions options) {
  if (!sound || sound->disposed_) {
    log("audio: play of a sound that is not loaded");
    return 0;
  }
  int ch = options.channel;
  if (ch == 0) {
    // A paused channel is still active and so isn't taken as free.
    for (int c = 1; c <= kChannels && ch == 0; ++c)
      if (!channels_[c].active) ch = c;
    if (ch == 0) {
      log("audio: no free channel for " + sound->name_);
      return 0;
    }
  }
  if (!valid(ch)) {
    log("audio: no channel " + std::to_string(ch));
    return 0;
  }
  Channel& c = channels_[ch];
  // The sound being cut off gets its completion, with completed false, through the queue.
  if (c.active) finish(ch, false);
  // A fade-out belonged to the sound it was ending; the new sound keeps the volume reached.
  if (c.fade && c.fade->stopAtEnd) c.fade.reset();
  int loops = options.loops < 0 ? -1 : options.loops;
  c.sound = sound;
  c.active = true;
  c.paused = false;
  c.loops = loops;
  c.elapsedMs = 0;
  // A 400 ms sound with loops 2 lasts 1200 ms. A sound of length 0 gets 0 and completes at the
  // next update() unless it is paused, while an endless one stays active until it is stopped.
  c.totalMs = loops < 0 ? -1 : sound->durationMs_ * (loops + 1);
  c.onComplete = std::move(options.onComplete);
  if (mixerOpen_ && sound->music_) {
    if (streamChannel_ != 0 && streamChannel_ != ch)
      log("audio: " + sound->name_ + " on channel " + std::to_string(ch) + " takes the music stream from channel " +
          std::to_string(streamChannel_));
    // Cleared first so that no channel claims the stream if the mixer refuses the tune. A channel
    // that loses the stream goes on in the model, unheard, and still completes on time.
    streamChannel_ = 0;
    // The mixer counts plays where the model counts repeats; the model's end halts it anyway.
    if (Mix_PlayMusic(sound->music_, loops < 0 ? -1 : loops + 1) < 0) {
      log("audio: mixer refused " + sound->name_ + ": " + Mix_GetError());
    } else {
      streamChannel_ = ch;
      if (away_)
        Mix_PauseMusic();
      else
        Mix_ResumeMusic();
    }
    // Runs after streamChannel_ is set, because applyVolume() sets the music volume only for the
    // channel that owns the stream.
    applyVolume(ch);
  } else if (mixerOpen_ && sound->chunk_) {
    if (Mix_PlayChannel(ch - 1, sound->chunk_, loops) < 0)
      log("audio: mixer refused " + sound->name_ + ": " + Mix_GetError());
    else if (away_)
      Mix_Pause(ch - 1);
    applyVolume(ch);
  }
  return ch;
}

// Queues the callback instead of calling it, so callers can go on looping over channels without
// game code changing them midway. Volume and fade are left as they are and carry over to the next
// sound.
void Audio::finish(int channel, bool completed) {
  Channel& c = channels_[channel];
  if (!c.active) return;
  if (mixerOpen_) Mix_HaltChannel(channel - 1);
  if (streamChannel_ == channel) haltStream();
  if (c.onComplete) pending_.emplace_back(std::move(c.onComplete), AudioCompletion{channel, completed});
  c.onComplete = nullptr;
  c.sound.reset();
  c.active = false;
  c.paused = false;
  c.elapsedMs = 0;
  c.totalMs = 0;
}

void Audio::stop(int channel) {
  if (channel == 0) {
    for (int ch = 1; ch <= kChannels; ++ch) stop(ch);
    return;
  }
  if (!valid(channel)) return;
  Channel& c = channels_[channel];
  // Stopping in the middle of a fade-out jumps to the volume it was heading for, the same end
  // state as letting it run out. A plain fade is left to continue on the idle channel.
  if (c.fade && c.fade->stopAtEnd) {
    c.volume = c.fade->to;
    c.fade.reset();
    applyVolume(channel);
  }
  finish(channel, false);
}

void Audio::pause(int channel) {
  if (channel == 0) {
    for (int ch = 1; ch <= kChannels; ++ch) pause(ch);
    return;
  }
  if (!valid(channel)) return;
  Channel& c = channels_[channel];
  if (!c.active || c.paused) return;
  c.paused = true;
  if (!mixerOpen_) return;
  if (streamChannel_ == channel)
    Mix_PauseMusic();
  else
    Mix_Pause(channel - 1);
}

void Audio::resume(int channel) {
  if (channel == 0) {
    for (int ch = 1; ch <= kChannels; ++ch) resume(ch);
    return;
  }
  if (!valid(channel)) return;
  Channel& c = channels_[channel];
  if (!c.active || !c.paused) return;
  c.paused = false;
  // While the app is away only the flag changes; setAppAway(false) then restarts the channel in
  // the mixer.
  if (!mixerOpen_ || away_) return;
  if (streamChannel_ == channel)
    Mix_ResumeMusic();
  else
    Mix_Resume(channel - 1);
}

void Audio::setAppAway(bool away) {
  if (away == away_) return;
  away_ = away;
  if (!mixerOpen_) return;
  for (int ch = 1; ch <= kChannels; ++ch) {
    const Channel& c = channels_[ch];
    // Channels the game paused itself are skipped, so coming back doesn't start them.
    if (!c.active || c.paused) continue;
    if (streamChannel_ == ch) {
      if (away)
        Mix_PauseMusic();
      else
        Mix_ResumeMusic();
    } else if (away) {
      Mix_Pause(ch - 1);
    } else {
      Mix_Resume(ch - 1);
    }
  }
}

bool Audio::isChannelActive(int channel) const { return valid(channel) && channels_[channel].active; }

bool Audio::isChannelPaused(int channel) const {
  return valid(channel) && channels_[channel].active && channels_[channel].paused;
}

std::string Audio::channelSound(int channel) const {
  if (!valid(channel) || !channels_[channel].sound) return {};
  return channels_[channel].sound->name_;
}

void Audio::applyVolume(int channel) {
  if (!mixerOpen_) return;
  // Channel and master volumes multiply: 0.5 and 0.5 on the mixer's scale of 128 give 32.
  int v = static_cast<int>(std::lround(channels_[channel].volume * master_ * MIX_MAX_VOLUME));
  Mix_Volume(channel - 1, v);
  if (streamChannel_ == channel) Mix_VolumeMusic(v);
}

void Audio::setVolume(double volume, int channel) {
  if (channel == 0) {
    for (int ch = 1; ch <= kChannels; ++ch) setVolume(volume, ch);
    return;
  }
  if (!valid(channel)) return;
  channels_[channel].volume = clamp01(volume);
  // Dropping the fade also cancels the stop at the end of a fade-out, so the sound plays on at the
  // new volume.
  channels_[channel].fade.reset();
  applyVolume(channel);
}

double Audio::getVolume(int channel) const { return valid(channel) ? channels_[channel].volume : 0; }

void Audio::fadeTo(int channel, double volume, double ms) {
  if (!valid(channel)) return;
  Channel& c = channels_[channel];
  // Handled at once, which also keeps update() from dividing by a zero duration.
  if (ms <= 0) {
    c.fade.reset();
    c.volume = clamp01(volume);
    applyVolume(channel);
    return;
  }
  // Starts from the volume reached so far, so replacing a running fade makes no jump; a pending
  // fade-out loses its stop.
  c.fade = Fade{c.volume, clamp01(volume), ms, 0, false};
}

void Audio::fadeOut(int channel, double ms) {
  if (channel == 0) {
    for (int ch = 1; ch <= kChannels; ++ch) fadeOut(ch, ms);
    return;
  }
  if (!valid(channel)) return;
  Channel& c = channels_[channel];
  if (ms <= 0) {
    c.fade.reset();
    c.volume = 0;
    applyVolume(channel);
    finish(channel, false);
    return;
  }
  // Set even on an idle channel, whose volume then sinks to 0 with nothing to stop.
  c.fade = Fade{c.volume, 0, ms, 0, true};
}

bool Audio::isFading(int channel) const { return valid(channel) && channels_[channel].fade.has_value(); }

void Audio::setMasterVolume(double volume) {
  master_ = clamp01(volume);
  for (int ch = 1; ch <= kChannels; ++ch) applyVolume(ch);
}

void Audio::update(double nowMs) {
  // The first call only sets the starting time, and a clock that steps back counts as no time
  // passed.
  double dt = haveNow_ ? std::max(0.0, nowMs - lastNow_) : 0.0;
  // Stored while the app is away too, so the time spent away isn't added in one leap on return.
  lastNow_ = nowMs;
  haveNow_ = true;
  if (away_) dt = 0;  // nothing plays while the app is away: places and fades hold
  for (int ch = 1; ch <= kChannels; ++ch) {
    Channel& c = channels_[ch];
    if (c.paused) continue;  // a paused channel holds its place and its fade
    if (c.fade) {
      Fade& f = *c.fade;
      f.elapsedMs += dt;
      // Sums of tick lengths fall a hair short of round numbers: a micro-second is close enough.
      double t = f.elapsedMs + 1e-6 >= f.durationMs ? 1.0 : f.elapsedMs / f.durationMs;
      // Fading from 1 to 0 over 200 ms, 50 ms in: t is 0.25 and the volume 0.75. At the end the
      // target is assigned exactly.
      c.volume = t >= 1 ? f.to : f.from + (f.to - f.from) * t;
      applyVolume(ch);
      if (t >= 1) {
        // Read before the reset, since f refers to the fade inside c.fade.
        bool stopNow = f.stopAtEnd;
        c.fade.reset();
        if (stopNow) finish(ch, false);
      }
    }
    if (c.active) {
      c.elapsedMs += dt;
      // Sets completed to true, unlike the other ends, which are all cut short. An endless channel
      // has a negative total and never gets here.
      if (c.totalMs >= 0 && c.elapsedMs + 1e-6 >= c.totalMs) finish(ch, true);
    }
  }
  // Callbacks last: they may play, stop or dispose freely.
  auto due = std::move(pending_);
  // Leaves the queue empty for the callbacks, so a completion they cause waits for the next
  // update() instead of extending this loop.
  pending_.clear();
  for (auto& [fn, info] : due) fn(info);
}

nlohmann::json Audio::dump() const {
  nlohmann::json out = nlohmann::json::object();
  for (int ch = 1; ch <= kChannels; ++ch) {
    const Channel& c = channels_[ch];
    nlohmann::json j;
    j["sound"] = c.sound ? nlohmann::json(c.sound->name_) : nlohmann::json(nullptr);
    j["playing"] = c.active && !c.paused && !away_;
    j["paused"] = c.active && c.paused;
    // Six decimals hide the rounding noise that fades leave, which keeps dumps comparable.
    j["volume"] = std::round(c.volume * 1e6) / 1e6;
    out[std::to_string(ch)] = std::move(j);
  }
  return out;
}

}  // namespace engine
