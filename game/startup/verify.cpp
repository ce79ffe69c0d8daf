// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/startup/verify.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/core/sha256.h"
#include "engine/scene/scene.h"
#include "game/play/run_input.h"
#include "game/state/game_config.h"
#include "game/state/run_record.h"
#include "game/state/scene_ids.h"
#include "game/state/settings_keys.h"
#include "game/startup/startup.h"

namespace game::verify {

namespace {

using runRecord::End;
using runRecord::Outcome;
using runRecord::Record;
using runRecord::Run;

// Ticks a run may take beyond its own for the scenes around it (loading, fades).
constexpr std::uint32_t kSceneTicks = 30 * 60;

// Writes one JSON object per line, since dump() without an indent adds no line breaks, and flushes
// at once so a reader on a pipe sees each run's result as it ends.
void emit(const nlohmann::json& j) {
  std::fputs((j.dump() + "\n").c_str(), stdout);
  std::fflush(stdout);
}

bool newGame(const runRecord::Start& s) {
  return s.lives == config().lifeFishDefault && s.totalscore == config().totalscoreDefault;
}

// Why run k does not follow from the runs before it ("" when it does).
std::string chainFault(const Record& r, const std::vector<End>& ends, std::size_t k) {
  const auto& s = r.runs[k].start;
  // Lives and score 3/500 at the start of run 2 and 2/900 at its end allow run 3 to start at 2/900
  // (carrying on) or 3/500 (the level again). A mix such as 2/500 is refused. The new-game test
  // comes first because that start is allowed at any point, even after a lost game.
  if (k == 0) return newGame(s) ? "" : "the first run does not start a new game";
  if (newGame(s)) return "";
  const End& before = ends[k - 1];
  if (before.outcome == Outcome::GameOver) return "a run after a lost game does not start a new game";
  const auto& prev = r.runs[k - 1].start;
  if (s.lives == before.lives && s.totalscore == before.totalscore) return "";
  if (s.lives == prev.lives && s.totalscore == prev.totalscore) return "";
  return "run " + std::to_string(k + 1) + " does not start where run " + std::to_string(k) + " left off";
}

// Plays the runs of a record one after another inside the engine's tick loop. begin() opens the
// first, afterTick() watches it start and end, collect() compares it with the record, and next()
// opens the following one or finishes with the verdict. The record is held by reference and the
// replay gets pointers into it, so it must outlive the app loop; run() keeps it on its stack until
// then.
class Driver : public engine::System {
 public:
  explicit Driver(const Record& record) : record_(record) {}

  void begin() { next(); }
  int exitCode() const { return code_; }

  void afterTick() override {
    if (done_) return;
    // The budget stops a replay that never starts or never ends. A run recorded at 2601 ticks gets
    // 2601 + 1800 = 4401, and tick 4402 fails it.
    if (++ticks_ > budget_) return finish("the replay of run " + std::to_string(index_ + 1) + " did not end");
    // inRun() is also false while the level is still loading, so the run has to be seen under way
    // once before a false can mean that it ended.
    if (!began_) {
      began_ = runInput::inRun();
      return;
    }
    if (runInput::inRun()) return;
    auto end = runInput::replayEnd();
    if (!end) return finish("the replay of run " + std::to_string(index_ + 1) + " did not end");
    collect(*end);
    next();
  }

 private:
  void next() {
    // The index starts at the largest size_t, so the first increment wraps to 0.
    ++index_;
    if (index_ >= record_.runs.size()) return finish("");
    const Run& run = record_.runs[index_];
    began_ = false;
    ticks_ = 0;
    budget_ = run.end.ticks + kSceneTicks;
    // The record is put in place before the scene change, so the level that loads next is already
    // played from it.
    runInput::replay(&run);
    auto& scenes = engine::rt().scenes();
    if (!scenes.overlayId().empty()) scenes.hideOverlay("", 0);
    scenes.gotoScene(kLoadGameScene, {.effect = "fade", .time = 400, .params = {{"nameFile", scenes.currentId()}}});
  }

  void collect(const End& end) {
    const Run& run = record_.runs[index_];
    // A run that does not match does not stop the replay: later runs are still played and printed.
    // Only the first fault is kept, so chainFault() is asked only while every run so far has
    // matched its record.
    ends_.push_back(end);
    const bool matches = end == run.end;
    emit({{"run", index_ + 1},
          {"level", run.start.level},
          {"result", runRecord::outcomeName(end.outcome)},
          {"lives", end.lives},
          {"totalscore", end.totalscore},
          {"ticks", end.ticks},
          {"matches", matches},
          {"start",
           {{"seed", run.start.seed},
            {"lives", run.start.lives},
            {"totalscore", run.start.totalscore},
            {"dx", run.start.dx},
            {"dy", run.start.dy}}}});
    if (fault_.empty() && !matches) fault_ = "run " + std::to_string(index_ + 1) + " does not end as the record says";
    if (fault_.empty()) fault_ = chainFault(record_, ends_, index_);
  }

  // Ends the replay with the verdict, on success (an empty failure) or on a timeout. A fault found
  // earlier wins over the one passed in. The totals cover only runs that ended, so a run that
  // timed out adds no ticks and is not counted in "runs".
  void finish(const std::string& failure) {
    done_ = true;
    runInput::replay(nullptr);
    if (fault_.empty()) fault_ = failure;
    std::uint64_t ticks = 0;
    for (const auto& e : ends_) ticks += e.ticks;
    nlohmann::json verdict = {{"consistent", fault_.empty()},
                              {"totalscore", ends_.empty() ? 0 : ends_.back().totalscore},
                              {"ticks", ticks},
                              {"runs", ends_.size()},
                              {"digest", engine::sha256Hex(runRecord::canonicalInputs(record_))},
                              {"version", version}};
    if (!fault_.empty()) verdict["reason"] = fault_;
    emit(verdict);
    code_ = fault_.empty() ? 0 : kExitInconsistent;
    engine::rt().requestExit();
  }

  const Record& record_;
  std::vector<End> ends_;
  std::size_t index_ = static_cast<std::size_t>(-1);
  bool began_ = false, done_ = false;
  std::uint64_t ticks_ = 0, budget_ = 0;
  std::string fault_;
  // Starts as a failure, so an app loop that stops before finish() cannot be reported as
  // consistent.
  int code_ = kExitInconsistent;
};

int refuse(const std::string& why, int code) {
  emit({{"consistent", false}, {"reason", why}, {"version", version}});
  return code;
}

// The size is checked before the buffer is allocated, so an oversized file costs no memory.
// Folders and pipes are turned away, and a read that comes up short gives nullopt instead of a
// part of the record.
std::optional<std::string> readBounded(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > runRecord::kMaxBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return bytes;
}

}  // namespace

bool requested(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--verify") return true;
  return false;
}

int run(const std::vector<std::string>& args, engine::AppConfig cfg) {
  std::string recordPath, assets;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    // Each flag counts once and needs a value. A repeated, unknown or valueless argument falls
    // through to the usage message, so the game's other flags cannot be combined with --verify.
    if (args[i] == "--verify" && hasValue && recordPath.empty()) {
      recordPath = args[++i];
    } else if (args[i] == "--assets" && hasValue && assets.empty()) {
      assets = args[++i];
    } else {
      std::fprintf(stderr, "usage: reefbite --verify RECORD [--assets DIR]\n");
      return kExitUsage;
    }
  }
  if (recordPath.empty()) {
    std::fprintf(stderr, "usage: reefbite --verify RECORD [--assets DIR]\n");
    return kExitUsage;
  }
  auto bytes = readBounded(recordPath);
  if (!bytes)
    return refuse("the record cannot be read or is over " + std::to_string(runRecord::kMaxBytes) + " bytes",
                  kExitMalformed);
  std::string why;
  auto record = runRecord::decode(*bytes, &why);
  if (!record) return refuse("malformed record: " + why, kExitMalformed);
  if (record->runs.empty()) return refuse("a record without runs", kExitMalformed);

  // A scratch folder for the documents, so a replay never touches a player's saves.
  std::string base = std::filesystem::temp_directory_path().string() + "/reefbite-verify-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a zero byte.
  std::vector<char> tmpl(base.begin(), base.end());
  tmpl.push_back('\0');
  if (!mkdtemp(tmpl.data())) return refuse("no scratch folder", kExitUsage);
  const std::string scratch = tmpl.data();

  auto driver = std::make_shared<Driver>(*record);
  // Takes the place of the game's own start: the same bring-up, but the driver opens the first
  // scene. The settings are changed before bringUp(), which initialises the ads manager and
  // installs the autopilot hook.
  cfg.onStart = [driver] {
    auto& s = engine::rt().settings();
    s.set(settings::kAutoplay, "false");
    s.set(settings::kAds, "missing");
    startup::bringUp();
    engine::rt().addSystem(driver);
    driver->begin();
  };
  std::vector<std::string> appArgs = {args.empty() ? "reefbite" : args[0], "--headless", "--docs", scratch};
  if (!assets.empty()) {
    appArgs.push_back("--assets");
    appArgs.push_back(assets);
  }
  // These pointers lead into the strings of appArgs, which must not grow or change from here until
  // runApp returns.
  std::vector<char*> argv;
  for (auto& a : appArgs) argv.push_back(a.data());
  const int appCode = engine::runApp(static_cast<int>(argv.size()), argv.data(), cfg);
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  // An engine failure outranks the verdict, and a scratch folder that cannot be deleted changes
  // neither code.
  if (appCode != 0) return appCode;
  return driver->exitCode();
}

}  // namespace game::verify
