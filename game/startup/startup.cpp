// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/startup/startup.h"

#include <ctime>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/system/device.h"
#include "game/state/daily_log.h"
#include "game/state/daily_run.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/loaded_assets.h"
#include "game/state/save_data.h"
#include "game/state/scene_ids.h"
#include "game/state/screen_flags.h"
#include "game/support/bmf_font.h"
#include "game/support/focus_cursor.h"
#include "game/support/key_controller.h"
#include "game/support/lib_function.h"
#include "game/support/scene_clock.h"
#include "game/play/hud.h"
#include "game/play/level_data.h"
#include "game/play/play_kit.h"
#include "game/play/run_input.h"
#include "game/play/steering.h"
#include "game/services/ads_manager.h"
#include "game/services/daily_upload.h"
#include "game/scenes/ads_calls.h"
#include "game/scenes/credit.h"
#include "game/scenes/menu.h"
#include "game/scenes/popup.h"
#include "game/scenes/register_keys.h"
#include "game/scenes/register_online.h"
#include "game/scenes/register_play.h"
#include "game/scenes/register_popup.h"
#include "game/scenes/register_screens.h"
#include "game/scenes/replay_player.h"
#include "game/autopilot/autopilot.h"

namespace game::startup {

namespace {
// Used twice: as the registered default of the setting, and as the fallback in buildSharedState
// when the settings hold no value.
constexpr const char* kDefaultScoreServer = "http://127.0.0.1:8080";
constexpr const char* kDefaultAdsServer = "http://127.0.0.1:8080/adsmanager";
engine::ListenerId backHook = 0;
engine::ListenerId resizeHook = 0;
}  // namespace

namespace {

// The upper bound is asked of the level table at each check, so the accepted range and the message
// follow the table.
std::string checkLevel(const std::string& v) {
  const std::string range = "1 to " + std::to_string(levelData::count());
  // The nine-digit limit keeps std::stoi from throwing, since 999999999 still fits in a 32-bit
  // int. Signs and spaces count as non-digits, so "-1" and " 5" are refused, while "007" passes as
  // 7.
  const bool digits = !v.empty() && v.size() <= 9 && v.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoi(v) < 1 || std::stoi(v) > levelData::count())
    return "needs a level number from " + range + ", not \"" + v + "\"";
  return "";
}

std::string checkServer(const std::string& v) {
  for (const char* scheme : {"http://", "https://"}) {
    const std::string s = scheme;
    // rfind from position 0 matches at the start of the text only. At least one character other
    // than a slash must follow the scheme, so a bare scheme is refused; what comes after that
    // character is not examined.
    if (v.rfind(s, 0) == 0 && v.size() > s.size() && v[s.size()] != '/') return "";
  }
  return "needs an http:// or https:// address, not \"" + v + "\"";
}

std::string checkAds(const std::string& v) {
  return v == "missing" || v == "house" ? "" : "needs missing or house, not \"" + v + "\"";
}

std::string checkTimeout(const std::string& v) {
  // Six digits are enough for the upper bound and keep std::stoi in range. The length counts
  // leading zeros: "000100" passes as 100, but "0000100" is refused.
  const bool digits = !v.empty() && v.size() <= 6 && v.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoi(v) < 100 || std::stoi(v) > 600000)
    return "needs a time in milliseconds from 100 to 600000, not \"" + v + "\"";
  return "";
}

std::string checkDaily(const std::string& v) {
  if (v.empty() || reefbite::daily::parseDate(v)) return "";
  return "needs a date YYYY-MM-DD from 1970-01-01 to 9999-12-31, or nothing for today, not \"" + v + "\"";
}

// --daily: the day's reef of the date given, or of today's UTC date. This is the game's one
// look at the calendar, once at start, so a run that crosses midnight keeps its day.
void chooseDailyFromFlag() {
  auto v = engine::rt().settings().get(settings::kDaily);
  if (!v) return;
  auto date = reefbite::daily::parseDate(*v);
  if (!date) {
    if (!v->empty()) {
      engine::log("--daily " + *v + " is not a date (YYYY-MM-DD)");
      return;
    }
    date = reefbite::daily::utcDate(static_cast<std::int64_t>(std::time(nullptr)));
  }
  chooseDailyReef(reefbite::daily::reefOf(*date));
}

}  // namespace

engine::AppConfig appConfig(const std::string& resourceDir) {
  engine::AppConfig cfg;
  cfg.name = "reefbite";
  cfg.title = "Reefbite";
  cfg.version = version;
  cfg.resourceDir = resourceDir;
  cfg.windowIcon = "images/icon_128.png";
  cfg.flags = {
      {.name = "level",
       .help = "after loading, go straight into level N",
       .settingsKey = settings::kLevel,
       .takesValue = true,
       .valueName = "N",
       .check = checkLevel},
      {.name = "daily",
       .help = "play the day's reef of that UTC date (today's when left out), apart from the campaign",
       .settingsKey = settings::kDaily,
       .takesValue = true,
       .valueName = "YYYY-MM-DD",
       .check = checkDaily,
       .valueOptional = true},
      {.name = "autoplay",
       .help = "the autopilot steers",
       .settingsKey = settings::kAutoplay,
       .takesValue = false,
       .valueName = ""},
      {.name = "steering",
       .help = "joystick (a floating stick under the finger) or pointer (swim to the mouse)",
       .settingsKey = settings::kSteering,
       .takesValue = true,
       .valueName = "joystick|pointer",
       .check =
           [](const std::string& v) {
             return v == "joystick" || v == "pointer" ? std::string() : "needs joystick or pointer, not \"" + v + "\"";
           }},
      {.name = "score-server",
       .help = "base address of the score server",
       .settingsKey = settings::kScoreServer,
       .takesValue = true,
       .valueName = "URL",
       .check = checkServer},
      {.name = "ads-server",
       .help = "base address of the ads manager",
       .settingsKey = settings::kAdsServer,
       .takesValue = true,
       .valueName = "URL",
       .check = checkServer},
      {.name = "ads",
       .help = "ad networks: missing or house",
       .settingsKey = settings::kAds,
       .takesValue = true,
       .valueName = "missing|house",
       .check = checkAds},
      {.name = "score-timeout",
       .help = "how long a score server request may take (default 30000)",
       .settingsKey = settings::kScoreTimeout,
       .takesValue = true,
       .valueName = "MS",
       .check = checkTimeout},
      {.name = "ads-timeout",
       .help = "how long the ads configuration fetch may take (default 10000)",
       .settingsKey = settings::kAdsTimeout,
       .takesValue = true,
       .valueName = "MS",
       .check = checkTimeout},
  };
  cfg.defaults = {
      {settings::kScoreServer, kDefaultScoreServer},
      {settings::kAdsServer, kDefaultAdsServer},
      {settings::kAds, "missing"},
      // Known keys, so REEFBITE_SOCIAL_PAGE and REEFBITE_WEBSITE are read from the environment.
      {settings::kSocialPage, ""},
      // REEFBITE_DAILY_CLOCK: the moment the menu takes for now (tests); the wall clock else.
      {kDailyClockSetting, ""},
      {settings::kWebsite, homepage},
  };
  // The ad ids and the ads server key are settings too, so the environment can override them.
  for (const auto& [k, v] : AdsManager::settingDefaults()) cfg.defaults[k] = v;
  // Quitting is the quit popup's job: a back press nobody handles must not lose a game.
  cfg.backExitsWhenUnhandled = false;
  cfg.onStart = [] { start(); };
  return cfg;
}

void resetGame() {
  // From the top down, so that nothing is left pointing into what was already put back.
  auto& input = engine::rt().input();
  if (backHook != 0) input.removeKeyListener(backHook);
  if (resizeHook != 0) engine::rt().display().removeResizeListener(resizeHook);
  backHook = resizeHook = 0;
  autopilot::reset();
  resetPopups();
  adsCalls::resetCounts();
  resetAdsManager();
  bodies().reset();
  classControl::resetHud();
  resetFocusCursor();
  keyController::reset();
  setSaveFiles(nullptr);
  resetSaveNotice();
  runInput::reset();
  resetGlobal();
}

// The reset has to come first, because it also wipes the upload address and the fonts that the
// next two calls fill in.
void buildSharedState() {
  resetGlobal();
  setScoreServerBase(engine::rt().settings().getOr(settings::kScoreServer, kDefaultScoreServer));
  loadFonts();
}

bool loadFonts() {
  // The three glyph sheets decode side by side before the first frame.
  engine::rt().display().textures().prefetch(
      {std::string(kBmfArial) + ".png", std::string(kBmfUvnDalat) + ".png", std::string(kBmfUvnDalat2) + ".png"});
  BmfFonts bmf{.arial = libBmf::loadFont(kBmfArial),
               .uvn_dalat = libBmf::loadFont(kBmfUvnDalat),
               .uvn_dalat2 = libBmf::loadFont(kBmfUvnDalat2)};
  const bool all = bmf.arial && bmf.uvn_dalat && bmf.uvn_dalat2;
  setFonts(std::move(bmf));
  return all;
}

// Has to run after buildSharedState, whose resetGlobal puts both factors back to 1. The listener
// is added only when none is held, so a repeated call just publishes again.
void publishMetrics() {
  libFunction::publishDisplayScale();
  if (resizeHook == 0) {
    resizeHook = engine::rt().display().addResizeListener([] { libFunction::publishDisplayScale(); });
  }
}

bool onBackKey(const engine::KeyEvent& e) {
  if (e.keyName != keyController::kDeviceBackKey || e.phase != engine::KeyPhase::Down) return false;
  // An overlay is never the current scene: the scene beneath it answers for the popup.
  // A run being watched: back leaves it, whatever scene plays it.
  if (replayPlayer::backPressed()) return true;
  auto scene = engine::rt().scenes().current();
  if (!scene || !screenFlags().isShowScene) return false;
  return scene->backPressed();
}

// An earlier listener is removed first, so calling this again leaves one hook and a press does not
// reach the scene twice.
void installBackKeyHook() {
  if (backHook != 0) engine::rt().input().removeKeyListener(backHook);
  backHook = engine::rt().input().addKeyListener(onBackKey);
}

void registerDumpProviders() {
  engine::rt().dumpProviders().add("global", [] { return dumpGlobal(); });
  engine::rt().dumpProviders().add("daily", [] { return dumpDailyRun(); });
  engine::rt().dumpProviders().add("replay", [] { return replayPlayer::dump(); });
  engine::rt().dumpProviders().add("dailyUpload", [] { return dailyUpload::dump(); });
  // The timers and tweens of the full-screen scene on show (null when it keeps none).
  engine::rt().dumpProviders().add("clock", [] {
    auto* c = clockOf(engine::rt().scenes().current());
    return c ? c->dump() : nlohmann::json(nullptr);
  });
}

void installAutopilot() {
  // A run watched back is steered by its record alone.
  Steering::setRunHook([] {
    if (runInput::replaying())
      autopilot::uninstall();
    else
      autopilot::installIfRequested();
  });
}

void registerScenes() {
  registerPlayScenes();
  registerPopupScenes();
  // Key setup and the leaderboard come before the screens that would stand in for them.
  registerKeyScenes();
  registerOnlineScenes();
  registerScreens();
}

void start() {
  bringUp();
  engine::rt().scenes().gotoScene(kLoadScene, {});
}

void bringUp() {
  auto& device = engine::rt().device();
  device.setStatusBarHidden(true);
  device.setKeepScreenAwake(true);
  // The version, the canvas size and the scene manager are there from the start.
  resetGame();
  buildSharedState();
  chooseDailyFromFlag();
  adsManager().init(AdsManager::startupSettings());
  publishMetrics();
  installBackKeyHook();
  registerDumpProviders();
  installAutopilot();
  registerScenes();
}

}  // namespace game::startup
