// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/global.h"

#include "game/state/daily_log.h"
#include "game/state/daily_run.h"
#include "game/state/replay_watch.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/state/level_run.h"
#include "game/state/loaded_assets.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/screen_flags.h"

namespace game {

// Resets and dumps the shared records as one, reaching them through their modules' functions and
// holding no state itself. The reset calls one module after another and ends by switching replay
// watching off; a record added to the shared state needs its call here, or old values carry over
// into the next test. The dump reads the records through const references and flattens them into a
// single JSON object.
void resetGlobal() {
  resetConfig();
  resetOptions();
  resetProgress();
  clearLevelRun();
  resetScreenFlags();
  resetLoadedAssets();
  resetDisplayScale();
  resetDailyRun();
  resetDailyLog();
  setWatchingReplay(false);
}

namespace {

nlohmann::json optionalText(const std::optional<std::string>& s) {
  return s ? nlohmann::json(*s) : nlohmann::json(nullptr);
}

}  // namespace

// Fields of different records end up side by side at the top level, so a key used twice would
// silently overwrite the earlier value.
nlohmann::json dumpGlobal() {
  const GameConfig& c = config();
  const Options& o = options();
  const Progress& p = progress();
  const LevelRun& r = levelRun();
  const ScreenFlags& f = screenFlags();
  const LoadedAssets& a = loadedAssets();
  // Starts as JSON null and turns into an object at the first keyed assignment.
  nlohmann::json j;
  nlohmann::json sounds = nlohmann::json::array();
  for (const auto& [name, s] : a.audio) sounds.push_back(name);
  j["audio"] = sounds;
  j["bmf"] = {{"arial", a.bmf.arial != nullptr},
              {"uvn_dalat", a.bmf.uvn_dalat != nullptr},
              {"uvn_dalat2", a.bmf.uvn_dalat2 != nullptr}};
  j["path"] = {{"image", c.path.image}, {"audio", c.path.audio}};
  j["require"] = {{"script", c.require.script}, {"lib", c.require.lib}};
  j["filename"] = c.filename;
  j["url"] = c.url;
  j["ext_audio"] = c.ext_audio;
  j["list_audio_ingame"] = c.list_audio_ingame;
  j["list_soundtrack_ingame"] = c.list_soundtrack_ingame;
  nlohmann::json keys = nlohmann::json::array();
  for (const auto& k : c.key_controller) {
    // Inside this loop r is the key's JSON row and hides the level run of the same name.
    nlohmann::json r = {{"name", k.name}, {"keyName", optionalText(k.keyName)}};
    // These two keys appear only when they carry something, while a missing keyName is still
    // written as null.
    if (k.keyCode) r["keyCode"] = *k.keyCode;
    if (k.isNotController) r["isNotController"] = true;
    keys.push_back(r);
  }
  j["key_controller"] = keys;
  j["arrSpeed"] = c.arrSpeed;
  j["language"] = o.language;
  j["moveSpeed"] = o.moveSpeed;
  j["volumeMusic"] = o.volumeMusic;
  j["volumeSound"] = o.volumeSound;
  j["isGamepad"] = o.isGamepad;
  j["username"] = optionalText(o.username);
  j["levelDefault"] = c.levelDefault;
  j["levelCurrent"] = p.levelCurrent;
  j["lifeFishDefault"] = c.lifeFishDefault;
  j["totalscoreDefault"] = c.totalscoreDefault;
  j["level"] = p.level;
  j["lifeFish"] = p.lifeFish;
  j["totalscore"] = p.totalscore;
  j["muctieu"] = r.muctieu;
  j["scorecurrent"] = r.scorecurrent;
  j["dieFish"] = r.dieFish;
  j["upFish"] = r.upFish;
  // Null means no table was set for this run; a table that is set but empty gives an empty object
  // instead.
  if (r.eatFish) {
    nlohmann::json t = nlohmann::json::object();
    for (const auto& [size, types] : *r.eatFish) {
      nlohmann::json row = nlohmann::json::object();
      // JSON object keys are text, so the numbers are converted; the library's default object then
      // sorts them as text, with "10" ahead of "2".
      for (const auto& [type, n] : types) row[std::to_string(type)] = n;
      t[std::to_string(size)] = row;
    }
    j["eatFish"] = t;
  } else {
    j["eatFish"] = nullptr;
  }
  nlohmann::json es = nlohmann::json::array();
  // A star count that was never set shows as null, which keeps it apart from 0.
  for (const auto& e : r.eatSanvat)
    es.push_back({{"star", e.star ? nlohmann::json(*e.star) : nlohmann::json(nullptr)}});
  j["eatSanvat"] = es;
  j["isWin"] = r.isWin;
  j["isGameOver"] = r.isGameOver;
  j["isViaScene"] = r.isViaScene;
  j["isPlaygame"] = r.isPlaygame;
  j["isPause"] = f.isPause;
  j["isShowing"] = f.isShowing;
  j["popupName"] = optionalText(f.popupName);
  j["isBack"] = f.isBack;
  j["isExit"] = f.isExit;
  j["isShowScene"] = f.isShowScene;
  j["nameFile"] = optionalText(f.nameFile);
  j["khoangtrongX"] = c.khoangtrongX;
  j["khoangtrongY"] = c.khoangtrongY;
  j["version"] = version;
  j["_dxScale"] = displayScale().dx;
  j["_dyScale"] = displayScale().dy;
  return j;
}

}  // namespace game
