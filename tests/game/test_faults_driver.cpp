// The driver's own door: what a run shows from its first tick, what the flags accept, and
// what a held slider writes.
#include <gtest/gtest.h>

#include "test_faults_run.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class DriverFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(faults::gameBinary())) GTEST_SKIP() << "the game is not built";
    work_ = fs::path(REEFBITE_BINARY_DIR) / "test-tmp" /
            (std::string("faults_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(work_);
    fs::create_directories(docs());
    // a player who has set up the keys before: loading goes to the menu
    std::ofstream(docs() / "data.txt") << R"({"isGamepad":false})";
  }
  fs::path docs() const { return work_ / "docs"; }
  faults::RunResult run(const std::string& script, std::vector<std::string> flags = {}, int limitSec = 120,
                        const std::string& killWhen = "") {
    flags.insert(flags.end(), {"--ads-server", "http://127.0.0.1:9", "--score-server", "http://127.0.0.1:9"});
    return faults::runGame(work_ / "run", docs(), script, flags, limitSec, killWhen);
  }
  json readDump(const std::string& name) const {
    json j = json::parse(faults::slurp(work_ / "run" / name), nullptr, false);
    return j.is_discarded() ? json() : j;
  }
  json savedFile() const { return json::parse(faults::slurp(docs() / "data.txt"), nullptr, false); }
  static std::string tail(const std::string& log) { return log.substr(log.size() > 3000 ? log.size() - 3000 : 0); }

  fs::path work_;
};

TEST_F(DriverFaults, TheAudioFieldIsThereFromTheFirstTick) {
  auto r = run("dump start.json\nwait 34\ndump final.json\nquit\n");
  ASSERT_EQ(r.exitCode, 0) << tail(r.log);
  for (const json& d : {readDump("start.json"), r.dump}) {
    ASSERT_TRUE(d.is_object());
    ASSERT_TRUE(d["audio"].is_object()) << d["audio"].dump();
    EXPECT_EQ(d["audio"]["1"]["playing"], false);
  }
}

}  // namespace
