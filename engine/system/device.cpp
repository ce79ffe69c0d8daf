// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/system/device.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sys/utsname.h>

#include <SDL2/SDL.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/system/files.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The browser's platform family, from the user agent's client hints where it has them, else
// from its user-agent text; at most 24 characters. (JavaScript: kept from the formatter.)
// clang-format off
EM_JS(void, reefbiteBrowserFamily, (char* out, int size), {
  var hints = navigator.userAgentData, ua = navigator.userAgent || "";
  var family = hints && hints.platform ? hints.platform :
    /Android/.test(ua) ? 'Android' : /iPhone|iPad|iPod/.test(ua) ? 'iOS' : /CrOS/.test(ua) ? 'Chrome OS' :
    /Macintosh|Mac OS/.test(ua) ? 'macOS' : /Windows/.test(ua) ? 'Windows' : /Linux/.test(ua) ? 'Linux' : "";
  stringToUTF8(String(family).replace(/[^A-Za-z0-9 ._-]/g, "").slice(0, 24), out, size);
});
// clang-format on
#endif

namespace engine {

// Looks in memory, then in the stored file, and only then makes a new id and stores it, so the id
// lasts across runs as long as the file does.
std::string Device::deviceId() {
  if (!id_.empty()) return id_;
  auto& files = rt().files();
  if (auto stored = files.read("device.id")) {
    std::string s = *stored;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    // A stored text of any other length is ignored, and the file is written anew below.
    if (s.size() >= 16 && s.size() <= 64) {
      id_ = s;
      return id_;
    }
  }
  // Not from the game's generator: a replayed seed must not give every run the same id.
  std::random_device rd;
  // Four groups of 8 hex digits plus the terminator. Each write of 9 bytes ends in a terminator
  // that the next group overwrites; the last group starts at 24 and puts its terminator at 32.
  char buf[33];
  for (int i = 0; i < 4; ++i) std::snprintf(buf + i * 8, 9, "%08x", static_cast<unsigned>(rd()));
  id_ = buf;
  files.write("device.id", id_ + "\n");
  return id_;
}

std::string Device::platformName() const {
#ifdef __EMSCRIPTEN__
  return "web";
#else
  return "linux";
#endif
}

std::string Device::model() const {
#ifdef __EMSCRIPTEN__
  // Zeroed, so an unrecognised browser leaves an empty string and the answer is plain "web";
  // otherwise it reads like "web Android".
  char family[32] = {0};
  reefbiteBrowserFamily(family, sizeof family);
  return family[0] ? std::string("web ") + family : std::string("web");
#endif
  struct utsname u {};
  // Gives the system and machine names, such as "Linux x86_64".
  if (::uname(&u) == 0) return std::string(u.sysname) + " " + u.machine;
  return "desktop";
}

int Device::pixelWidth() const { return rt().display().pixelWidth(); }
int Device::pixelHeight() const { return rt().display().pixelHeight(); }

void Device::setKeepScreenAwake(bool on) {
  // SDL's screen saver calls belong to its video subsystem, which may not have been started.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (on)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

void Device::showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                       std::function<void(int)> onButton) {
  lastAlert_ = title + ": " + message;
  log("alert: " + lastAlert_);
  auto& d = rt().display();
  // With no window to show it in, the alert answers itself with the first button, still through a
  // timer, so callers see the same order of events as with a real dialog.
  if (rt().headless() || d.isHeadless()) {
    if (onButton) rt().timers().performWithDelay(0, [onButton](int) { onButton(1); });
    return;
  }
  std::vector<SDL_MessageBoxButtonData> bs;
  // Button ids count from 1, as onButton expects. The texts are borrowed from buttons, which
  // outlives the blocking call below.
  for (std::size_t i = 0; i < buttons.size(); ++i) bs.push_back({0, static_cast<int>(i) + 1, buttons[i].c_str()});
  if (bs.empty()) bs.push_back({SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"});
  SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION,  d.window(), title.c_str(), message.c_str(),
                          static_cast<int>(bs.size()), bs.data(),  nullptr};
  int chosen = 1;
  // A failed dialog, or one closed without a button (SDL reports -1), counts as the first button.
  if (SDL_ShowMessageBox(&data, &chosen) != 0 || chosen < 1) chosen = 1;
  // Answer on the next tick, as a native dialog would, outside the caller's stack.
  if (onButton) rt().timers().performWithDelay(0, [onButton, chosen](int) { onButton(chosen); });
}

bool Device::openURL(const std::string& url) {
  // Recorded before the checks, so refused addresses are remembered too.
  lastURL_ = url;
  log("open url: " + url);
  // Reports success without opening anything, whatever the scheme.
  if (rt().headless()) return true;
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    log("open url: only web addresses are opened");
    return false;
  }
  return SDL_OpenURL(url.c_str()) == 0;
}

void Device::requestExit() { rt().requestExit(); }

}  // namespace engine
