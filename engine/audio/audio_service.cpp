// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include "engine/audio/audio.h"
#include "engine/core/runtime.h"
#include "engine/system/files.h"

namespace engine {

namespace {

// Creates the audio engine on first use and ties it to the runtime, which updates it after each
// tick and shuts it down on reset. An instance that was shut down is replaced at the next audio()
// call, so a reference from an earlier call must not be kept across a reset.
class AudioSystem : public System {
 public:
  AudioSystem() : audio(makeOptions()) {}
  void afterTick() override { audio.update(rt().clock().now()); }
  void shutdown() override {
    audio.shutdown();
    down = true;
  }
  static Audio::Options makeOptions() {
    Audio::Options o;
    o.dummyDriver = rt().headless();
    o.resolvePath = [](const std::string& rel) { return rt().files().resourcePath(rel); };
    return o;
  }
  Audio audio;
  bool down = false;
};

std::shared_ptr<AudioSystem>& instance() {
  static std::shared_ptr<AudioSystem> s;
  return s;
}

}  // namespace

Audio& audio() {
  auto& s = instance();
  if (!s || s->down) {
    s = std::make_shared<AudioSystem>();
    s->audio.update(rt().clock().now());
    rt().addSystem(s);
    // Weak, so the dump provider does not keep a replaced system alive.
    std::weak_ptr<AudioSystem> weak = s;
    rt().dumpProviders().add("audio", [weak] {
      auto sys = weak.lock();
      return sys && !sys->down ? sys->audio.dump() : nlohmann::json(nullptr);
    });
  }
  return s->audio;
}

}  // namespace engine
