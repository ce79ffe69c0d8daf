#include "game/state/global.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace libFunction {
std::pair<double, double> getScale(double windowWidth, double windowHeight) {
  if (!(windowWidth > 0) || !(windowHeight > 0) || !std::isfinite(windowWidth) ||
      !std::isfinite(windowHeight)) {
    return {1.0, 1.0};
  }
  const double sx = _W / windowWidth;
  const double sy = _H / windowHeight;
  const double m = std::max(sx, sy);
  return {sx / m, sy / m};
}
}  // namespace libFunction

void publishScale(double windowWidth, double windowHeight) {
  auto [dx, dy] = libFunction::getScale(windowWidth, windowHeight);
  _dxScale = dx;
  _dyScale = dy;
}

void Global::resetLevelRun() {
  scorecurrent = 0;
  dieFish = 0;
  upFish = 0;
  eatFish.reset();
  eatSanvat = {EatSanvat{}};
  muctieu = 0;
  isWin = false;
  isGameOver = false;
  isViaScene = false;
  isPause = false;
  isPlaygame = false;
  popupName.reset();
  isShowing = false;
  isBack = false;
}

Global& global() {
  static Global g;
  return g;
}

void resetGlobal() {
  Global& g = global();
  g.timer.cancelAll();
  g.tween.cancelAll();
  g = Global{};
}

void setScoreServerBase(const std::string& base) {
  std::string b = base;
  while (!b.empty() && b.back() == '/') b.pop_back();
  global().url = b + kSendScorePath;
}

namespace {

template <class L>
nlohmann::json dumpHandles(const L& l) {
  nlohmann::json names = nlohmann::json::array();
  for (const auto& [name, h] : l.named()) names.push_back(name);
  size_t active = 0;
  for (const auto& h : l.list())
    if (h && h->isActive()) ++active;
  return {{"count", l.list().size()}, {"active", active}, {"named", names}};
}

nlohmann::json optionalText(const std::optional<std::string>& s) {
  return s ? nlohmann::json(*s) : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json dumpGlobal() {
  const Global& g = global();
  nlohmann::json j;
  j["timer"] = dumpHandles(g.timer);
  j["tween"] = dumpHandles(g.tween);
  nlohmann::json sounds = nlohmann::json::array();
  for (const auto& [name, s] : g.audio) sounds.push_back(name);
  j["audio"] = sounds;
  j["bmf"] = {{"arial", g.bmf.arial != nullptr},
              {"uvn_dalat", g.bmf.uvn_dalat != nullptr},
              {"uvn_dalat2", g.bmf.uvn_dalat2 != nullptr}};
  j["path"] = {{"image", g.path.image}, {"audio", g.path.audio}};
  j["require"] = {{"script", g.require.script}, {"lib", g.require.lib}};
  j["filename"] = g.filename;
  j["url"] = g.url;
  j["ext_audio"] = g.ext_audio;
  j["list_audio_ingame"] = g.list_audio_ingame;
  j["list_soundtrack_ingame"] = g.list_soundtrack_ingame;
  nlohmann::json keys = nlohmann::json::array();
  for (const auto& k : g.key_controller) {
    nlohmann::json r = {{"name", k.name}, {"keyName", optionalText(k.keyName)}};
    if (k.keyCode) r["keyCode"] = *k.keyCode;
    if (k.isNotController) r["isNotController"] = true;
    keys.push_back(r);
  }
  j["key_controller"] = keys;
  j["arrSpeed"] = g.arrSpeed;
  j["language"] = g.language;
  j["moveSpeed"] = g.moveSpeed;
  j["volumeMusic"] = g.volumeMusic;
  j["volumeSound"] = g.volumeSound;
  j["isGamepad"] = g.isGamepad;
  j["username"] = optionalText(g.username);
  j["levelDefault"] = g.levelDefault;
  j["levelCurrent"] = g.levelCurrent;
  j["lifeFishDefault"] = g.lifeFishDefault;
  j["totalscoreDefault"] = g.totalscoreDefault;
  j["level"] = g.level;
  j["lifeFish"] = g.lifeFish;
  j["totalscore"] = g.totalscore;
  j["muctieu"] = g.muctieu;
  j["scorecurrent"] = g.scorecurrent;
  j["dieFish"] = g.dieFish;
  j["upFish"] = g.upFish;
  if (g.eatFish) {
    nlohmann::json t = nlohmann::json::object();
    for (const auto& [size, types] : *g.eatFish) {
      nlohmann::json row = nlohmann::json::object();
      for (const auto& [type, n] : types) row[std::to_string(type)] = n;
      t[std::to_string(size)] = row;
    }
    j["eatFish"] = t;
  } else {
    j["eatFish"] = nullptr;
  }
  nlohmann::json es = nlohmann::json::array();
  for (const auto& e : g.eatSanvat) es.push_back({{"star", e.star ? nlohmann::json(*e.star) : nlohmann::json(nullptr)}});
  j["eatSanvat"] = es;
  j["isWin"] = g.isWin;
  j["isGameOver"] = g.isGameOver;
  j["isViaScene"] = g.isViaScene;
  j["isPlaygame"] = g.isPlaygame;
  j["isPause"] = g.isPause;
  j["isShowing"] = g.isShowing;
  j["popupName"] = optionalText(g.popupName);
  j["isBack"] = g.isBack;
  j["isExit"] = g.isExit;
  j["isShowScene"] = g.isShowScene;
  j["nameFile"] = optionalText(g.nameFile);
  j["khoangtrongX"] = g.khoangtrongX;
  j["khoangtrongY"] = g.khoangtrongY;
  j["version"] = version;
  j["_dxScale"] = _dxScale;
  j["_dyScale"] = _dyScale;
  return j;
}

}  // namespace game
