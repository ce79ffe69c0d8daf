// SPDX-License-Identifier: GPL-3.0-or-later
// The ads manager with networks the test drives (they stand where the platform's ad SDKs
// are), the configuration from the real server and from replies of the test's choosing,
// and the desktop house network end to end.
#include "test_leaderboard_fixture.h"

#include <set>

using namespace onlinetest;
using game::AdsManager;
using nlohmann::json;

namespace {

// An ad network whose loads finish when the test says so; it records every call.
class FakeNetwork : public engine::AdNetwork {
 public:
  explicit FakeNetwork(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  std::string kind() const override { return "fake"; }
  bool isPresent() const override { return true; }
  // Keeps the listener and the ids but reports nothing back. The "init" event is left to the test,
  // which sends it through emit(), so the manager is seen both before and after a network is
  // ready.
  void init(engine::AdListener l, const engine::AdInitOptions& o) override {
    ++inits;
    listener = std::move(l);
    appId = o.appId;
    signature = o.signature;
  }
  // Records the request and stops there: the type counts as loaded once the test calls
  // finishLoad(), which lets a test ask for a show while the load is still outstanding.
  void load(const std::string& type, const std::string& unit) override {
    loads.push_back(type);
    units[type] = unit;
  }
  bool isLoaded(const std::string& type) const override { return loaded.count(type) != 0; }
  // Refuses a type that has no finished load, and a refused call is not added to shows, so the
  // size of shows counts the ads that really went up.
  bool show(const std::string& type, const engine::AdShowOptions& o) override {
    if (!loaded.count(type)) return false;
    shows.push_back(type);
    lastY = o.y;
    // A full-screen ad is used up by its show and needs another finishLoad() before the next one,
    // while a banner stays loaded.
    if (type != "banner") loaded.erase(type);
    return true;
  }
  void hide() override { ++hides; }
  json dump() const override { return json::object(); }

  // Does nothing until init() has handed over a listener, so start() can send "init" to both
  // networks even when the configuration has switched one of them off.
  void emit(const std::string& phase, const std::string& type = "", bool error = false) {
    if (listener) listener({phase, type, error, ""});
  }
  void finishLoad(const std::string& type) {
    // The type has to be in the set before the event goes out: a show that was waiting for this
    // load is made from inside the "loaded" event, and show() would refuse it otherwise.
    loaded.insert(type);
    emit("loaded", type);
  }
  int count(const std::vector<std::string>& v, const std::string& type) const {
    return static_cast<int>(std::count(v.begin(), v.end(), type));
  }

  std::string name_, appId, signature, lastY;
  engine::AdListener listener;
  int inits = 0, hides = 0;
  // Both lists are in call order and keep growing over several start() calls in one test, as the
  // fakes live for the whole test and a start does not clear them.
  std::vector<std::string> loads, shows;
  std::map<std::string, std::string> units;
  std::set<std::string> loaded;
};

// Puts a fresh pair of fakes under the two network names for each test, then drives the manager
// through start(). The tests play the SDK's part with emit() and finishLoad() and read the
// manager's decisions from what the fakes recorded.
class AdsTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    // A skip inside the base SetUp returns from that function alone, so this one has to stop by
    // itself before it touches the engine.
    if (IsSkipped()) return;
    admob = std::make_shared<FakeNetwork>("admob");
    chartboost = std::make_shared<FakeNetwork>("chartboost");
    engine::ads().setNetwork("admob", admob);
    engine::ads().setNetwork("chartboost", chartboost);
  }

  // A start of the application: init with the game's settings pointed at base, then the
  // configuration fetch, waited for; both networks report "init".
  AdsManager& start(const std::string& base, json priorities = nullptr) {
    game::resetAdsManager();
    auto settings = AdsManager::startupSettings();
    settings["url"] = base + "/adsmanager";
    // Without an argument the priorities from startupSettings() stay, so a test sees the game's
    // own choices.
    if (!priorities.is_null()) settings["priorityNetwork"] = priorities;
    auto& m = game::adsManager();
    m.init(settings);
    // Cleared before each fetch because some tests start several times; a count left from the
    // previous start would end the wait below at once.
    done = 0;
    m.getData([this] { ++done; });
    EXPECT_TRUE(runUntil([this] { return done > 0; }));
    admob->emit("init");
    chartboost->emit("init");
    return m;
  }
  // A configuration server answering this reply.
  void serve(StubServer& stub, const json& reply, int status = 200) {
    // Text goes out as it is, so a test can serve a body that is not JSON; dump() would wrap it in
    // quotes and turn it into a valid JSON string.
    stub.set("/adsmanager/getdata", {status, reply.is_string() ? reply.get<std::string>() : reply.dump(), 0});
  }

  std::shared_ptr<FakeNetwork> admob, chartboost;
  int done = 0;
};

TEST_F(AdsTest, TheConfigurationRequestHasItsKeysInOrderWithEncodedValues) {
  StubServer stub;
  serve(stub, json::object());
  // Set before start(), which builds the settings for the request afresh through
  // startupSettings().
  rt().settings().set("ads-server-key", "K3Y0NLY4TESTS0000000000000000000");
  start(stub.base());
  EXPECT_EQ(done, 1);
  ASSERT_EQ(stub.targets().size(), 1u);
  const std::string target = stub.targets()[0];
  ASSERT_EQ(target.rfind("/adsmanager/getdata?", 0), 0u) << target;
  std::vector<std::string> keys, values;
  std::string query = target.substr(target.find('?') + 1);
  size_t at = 0;
  // Splits the query by hand to keep the order of the keys. For "a=1&b=2" the first round finds
  // the ampersand at 3, stores a and 1 and moves to 4; the second finds none, stores b and 2 and
  // leaves. A trailing ampersand would add an empty key, which the comparison below would catch.
  while (at <= query.size()) {
    size_t amp = query.find('&', at);
    std::string pair = query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
    keys.push_back(pair.substr(0, pair.find('=')));
    values.push_back(pair.substr(pair.find('=') + 1));
    if (amp == std::string::npos) break;
    at = amp + 1;
  }
  EXPECT_EQ(keys,
            (std::vector<std::string>{"secret_key", "appid", "platform", "deviceid", "devicename", "resolution"}));
  EXPECT_EQ(values[0], "K3Y0NLY4TESTS0000000000000000000");
  EXPECT_EQ(values[1], "8");
  EXPECT_EQ(values[2], rt().device().platformName());
  EXPECT_EQ(values[5], "800x480");
  EXPECT_EQ(target.find(' '), std::string::npos) << "a model name with a space is encoded";
  // The key never reaches the log.
  EXPECT_EQ(logsContaining("K3Y0NLY4"), 0);
}

TEST_F(AdsTest, AReplyIsMergedAndItsPrioritiesReplaceTheGamesOnes) {
  StubServer stub;
  serve(stub, {{"data",
                {{"admob",
                  {{"UnitId", {{"android", {{"interstitial", "NEW-UNIT"}, {"banner", ""}}}}},
                   {"adType", "4"},
                   {"made", {{"up", 1}}}}},
                 {"chartboost", {{"adStatus", 0}}}}},
               {"app", {{"priority_banner", "1"}, {"priority_interstitial", 3}, {"pos_banner", "top"}}}});
  auto& m = start(stub.base());
  const auto& s = m.networkSettings("admob");
  EXPECT_EQ(s["UnitId"]["android"]["interstitial"], "NEW-UNIT");
  EXPECT_EQ(s["UnitId"]["android"]["banner"], "ca-app-pub-0000000000000000/0000000000") << "\"\" leaves the id";
  EXPECT_FALSE(s.contains("made")) << "a record the settings lack is not made";
  // The reply gave this priority as the text "1" and it is kept as a number. rewardedVideo, which
  // the reply does not mention, stays at the game's 0.
  EXPECT_EQ(m.priorities()["banner"], 1);
  EXPECT_EQ(m.priorities()["interstitial"], 3);
  EXPECT_EQ(m.priorities()["rewardedVideo"], 0);
  // adType "4": banner and interstitial; chartboost switched off is never initialised.
  EXPECT_EQ(admob->inits, 1);
  EXPECT_EQ(admob->appId, "ca-app-pub-0000000000000000~0000000000");
  EXPECT_EQ(chartboost->inits, 0);
  EXPECT_EQ(admob->loads, (std::vector<std::string>{"banner", "interstitial"}));
  EXPECT_EQ(admob->units["interstitial"], "NEW-UNIT");
  admob->finishLoad("banner");
  m.showBanner();
  EXPECT_EQ(admob->shows, (std::vector<std::string>{"banner"}));
  // The reply's pos_banner travels through the manager to the network as the y option of the show.
  EXPECT_EQ(admob->lastY, "top");
}

TEST_F(AdsTest, TheRealServerAnswersOnlyTheRightKey) {
  const std::string key = "REALKEY0FOR0TESTS000000000000000";
  RealServer server(serverDir(), {{"ads", {{"app", {{"start_ads", 3}, {"dis_show_interstitial", 2}}}}}}, key);
  ASSERT_TRUE(server.ok()) << server.error;
  rt().settings().set("ads-server-key", "WRONG0KEY0000000000000000000000");
  auto& wrong = start(server.base());
  // Checked before the second start, which resets the manager.
  EXPECT_TRUE(wrong.appConfig().empty());
  EXPECT_EQ(admob->inits, 1) << "the networks start whatever the reply";
  rt().settings().set("ads-server-key", key);
  auto& right = start(server.base());
  EXPECT_EQ(right.appConfig()["start_ads"], 3);
  EXPECT_EQ(right.appConfig()["dis_show_interstitial"], 2);
}

TEST_F(AdsTest, EveryFailedFetchKeepsTheSettingsAndStillCallsBack) {
  std::string closed;
  {
    // Opened just to obtain an address: the stub is destroyed at the closing brace, so the "no
    // server" case connects to a port its listener has left.
    StubServer gone;
    closed = gone.base();
  }
  StubServer stub;
  struct Case {
    std::string name;
    int status;
    std::string body;
  };
  // nested past the limit: refused before it is built, as a reply that is not JSON
  const std::string deep =
      "{\"app\":{\"start_ads\":9,\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}}";
  // The bodies that carry start_ads 9 would leave it in appConfig() if a refused reply were merged
  // after all. Status 0 is a marker for the last case, which start() below sends to the closed
  // address instead of the stub.
  for (const Case& c : std::vector<Case>{{"500", 500, "{\"app\":{\"start_ads\":9}}"},
                                         {"garbage", 200, "<html>oops"},
                                         {"too deep", 200, deep},
                                         {"not an object", 200, "[1,2]"},
                                         {"no server", 0, ""}}) {
    SCOPED_TRACE(c.name);
    serve(stub, c.body, c.status);
    auto& m = start(c.status ? stub.base() : closed);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(m.appConfig().empty());
    // 5 is the game's own interstitial priority, still in force after the failed fetch.
    EXPECT_EQ(m.priorities()["interstitial"], 5);
    EXPECT_TRUE(m.isInitialised("admob"));
  }
}

// A silent server is given up at the fetch's time-out: 10 s unless the settings say
// otherwise (here 1.5 s, so as not to wait out the 10 s).
TEST_F(AdsTest, ASilentServerIsGivenUpAtTheTimeOut) {
  StubServer stub;
  // The reply is held back for 15000 ms and carries a start_ads value, so a manager that waited
  // for it would show it in appConfig().
  stub.set("/adsmanager/getdata", {200, "{\"app\":{\"start_ads\":9}}", 15000});
  game::resetAdsManager();
  auto& m = game::adsManager();
  auto settings = AdsManager::startupSettings();
  EXPECT_EQ(settings["timeoutMs"], 10000);
  rt().settings().set(game::settings::kAdsTimeout, "1500");
  // The settings are read again because the first copy was made before the time-out was changed;
  // the text "1500" comes back as the number 1500.
  settings = AdsManager::startupSettings();
  EXPECT_EQ(settings["timeoutMs"], 1500);
  settings["url"] = stub.base() + "/adsmanager";
  m.init(settings);
  const auto began = std::chrono::steady_clock::now();
  m.getData([this] { ++done; });
  // The wait ends at 14000 ms, before the stub's reply is due at 15000, so the callback cannot
  // have come from the reply.
  ASSERT_TRUE(runUntil([this] { return done > 0; }, 14000));
  const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  // The lower bound leaves 200 ms of slack under the 1500 ms time-out; the upper one is well below
  // the default of 10000, so a setting that was ignored would fail here.
  EXPECT_GT(waited, 1300);
  EXPECT_LT(waited, 5000);
  EXPECT_TRUE(m.appConfig().empty());
  EXPECT_EQ(admob->inits, 1);
}

TEST_F(AdsTest, InterstitialsShowOnRequestsOneFourSeven) {
  StubServer stub;
  serve(stub, {{"app", {{"dis_show_interstitial", 3}, {"priority_interstitial", 3}}}});
  auto& m = start(stub.base());
  // One ad is ready before the first request, and the loop loads another after each show, so a
  // request without a show was held back by the interval of 3 and not by a missing ad.
  admob->finishLoad("interstitial");
  std::vector<int> shownAt;
  int closedCalls = 0;
  for (int request = 1; request <= 7; ++request) {
    const size_t before = admob->shows.size();
    m.showInterstitial([&] { ++closedCalls; });
    if (admob->shows.size() > before) {
      shownAt.push_back(request);
      // Closing the ad is what runs the callback given to showInterstitial(); the fake's show used
      // up the load, hence the finishLoad() that follows.
      admob->emit("closed", "interstitial");
      admob->finishLoad("interstitial");
    }
  }
  EXPECT_EQ(shownAt, (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(closedCalls, 3) << "a skipped request does not call its callback";
  // Seven requests were made but the four skipped ones are not counted.
  EXPECT_EQ(m.countStartShow(), 3);
}

TEST_F(AdsTest, NothingShowsBeforeTheThirdStartWithStartAdsThree) {
  StubServer stub;
  serve(stub, {{"app", {{"start_ads", 3}, {"priority_interstitial", 1}}}});
  std::vector<size_t> shows;
  // Each round is one start of the application. The manager is reset but ads.sys stays, so the
  // start counter goes on from the file: 1, 2, 3, 4.
  for (int run = 1; run <= 4; ++run) {
    auto& m = start(stub.base());
    EXPECT_EQ(m.countStartAds(), run);
    admob->finishLoad("interstitial");
    m.showInterstitial();
    shows.push_back(admob->shows.size());
  }
  // Running totals, as the fake is shared by the four starts: nothing in the first two, then one
  // more show in each of the third and fourth.
  EXPECT_EQ(shows, (std::vector<size_t>{0, 0, 1, 2}));
  auto file = json::parse(docFile("ads.sys").value_or(""), nullptr, false);
  EXPECT_EQ(file["countStartAds"], 4);
  // The two requests held back by start_ads are counted as well, unlike those skipped by
  // dis_show_interstitial.
  EXPECT_EQ(file["countStartShow"], 4);
}

// Counters stored at or past the end of the int range stay at its end: a start or a show
// never wraps them to a negative number.
TEST_F(AdsTest, StoredCountersSaturateInsteadOfWrapping) {
  StubServer stub;
  serve(stub, {{"app", {{"priority_interstitial", 1}}}});
  constexpr int kMax = 2147483647;
  // Expected values are those after one start and one show. In the first case 2147483647 stays
  // where it is and 2147483646 goes up by one to the same limit. In the third the negative count
  // is taken as 0, so one show makes it 1.
  struct Case {
    const char* stored;
    int starts, shows;
  } cases[] = {
      {R"({"countStartAds":2147483647,"countStartShow":2147483646})", kMax, kMax},
      {R"({"countStartAds":9223372036854775807,"countStartShow":18446744073709551615})", kMax, kMax},
      {R"({"countStartAds":1e300,"countStartShow":-9223372036854775808})", kMax, 1},
      {R"({"countStartAds":"2147483647","countStartShow":2147483646.5})", kMax, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Written before start(), so that the reset manager picks up these counters.
    writeDoc("ads.sys", c.stored);
    auto& m = start(stub.base());
    admob->finishLoad("interstitial");
    m.showInterstitial();
    EXPECT_EQ(m.countStartAds(), c.starts);
    EXPECT_EQ(m.countStartShow(), c.shows);
    auto file = json::parse(docFile("ads.sys").value_or(""), nullptr, false);
    // Compares the whole file: both counters are stored back as plain integers, whatever kind they
    // were read as, with no other member beside them.
    EXPECT_EQ(file, (json{{"countStartAds", c.starts}, {"countStartShow", c.shows}}));
  }
}

// A reply whose member is of another kind than the game's record leaves the record whole.
TEST_F(AdsTest, AReplyValueOfAnotherKindKeepsTheRecord) {
  StubServer stub;
  serve(stub, {{"data", {{"admob", {{"UnitId", "x"}, {"AppId", {1, 2}}, {"adType", 2}}}}},
               {"app", {{"priority_interstitial", 1}}}});
  auto& m = start(stub.base());
  const auto& s = m.networkSettings("admob");
  EXPECT_EQ(s["UnitId"]["android"]["interstitial"], "ca-app-pub-0000000000000000/0000000001");
  EXPECT_EQ(s["adType"], 2) << "a plain value over a plain value is taken";
  EXPECT_EQ(admob->appId, "ca-app-pub-0000000000000000~0000000000");
  EXPECT_EQ(admob->units["interstitial"], "ca-app-pub-0000000000000000/0000000001");
}

TEST_F(AdsTest, WithTheGamesPrioritiesTheBannerIsNeverLoadedOrShown) {
  // No configuration server is expected at this address, so the fetch fails and the game's own
  // settings stay in force. Other tests here use it for the same purpose.
  auto& m = start("http://127.0.0.1:9");
  m.showBanner();
  EXPECT_EQ(admob->count(admob->loads, "banner"), 0);
  EXPECT_TRUE(admob->shows.empty());
  // Only interstitials load; rewarded videos are off too.
  EXPECT_EQ(admob->loads, (std::vector<std::string>{"interstitial"}));
  m.hideBanner();
  // Hiding is passed on to the network even though no banner was shown.
  EXPECT_EQ(admob->hides, 1);
  EXPECT_FALSE(m.hasPending("admob", "banner"));
}

TEST_F(AdsTest, ChoicesFallBackOrWaitForTheLoad) {
  json prio = {{"banner", 0}, {"interstitial", 1}, {"rewardedVideo", 0}};
  auto& m = start("http://127.0.0.1:9", prio);
  // "admob": AdMob has nothing, Chartboost has one.
  chartboost->finishLoad("interstitial");
  m.show("interstitial");
  EXPECT_EQ(chartboost->shows.size(), 1u);
  EXPECT_TRUE(admob->shows.empty());
  // Neither has one: AdMob's show waits for its load, even once the game has moved on.
  m.show("interstitial");
  EXPECT_TRUE(m.hasPending("admob", "interstitial"));
  // The waiting show is made from within this event, with no further request from the game.
  admob->finishLoad("interstitial");
  EXPECT_EQ(admob->shows, (std::vector<std::string>{"interstitial"}));
  EXPECT_FALSE(m.hasPending("admob", "interstitial"));

  // "chartboost_only" does not fall back to AdMob.
  json only = {{"banner", 0}, {"interstitial", 4}, {"rewardedVideo", 0}};
  auto& m2 = start("http://127.0.0.1:9", only);
  admob->finishLoad("interstitial");
  m2.show("interstitial");
  // The one show is left over from the first start. AdMob had an ad ready this time, so a fallback
  // would have made it two.
  EXPECT_EQ(admob->shows.size(), 1u);
  EXPECT_TRUE(m2.hasPending("chartboost", "interstitial"));
  // A priority with no choice is neither shown nor counted.
  json none = {{"banner", 0}, {"interstitial", 9}, {"rewardedVideo", 0}};
  auto& m3 = start("http://127.0.0.1:9", none);
  // Read after the start because the counter carries over from the earlier starts through ads.sys;
  // what matters is that the request below does not change it.
  const int counted = m3.countStartShow();
  m3.show("interstitial");
  EXPECT_EQ(m3.countStartShow(), counted);
}

TEST_F(AdsTest, NetworkEventsReloadAsTheyShould) {
  auto& m = start("http://127.0.0.1:9");
  ASSERT_EQ(admob->count(admob->loads, "interstitial"), 1);
  EXPECT_TRUE(m.isLoading("admob", "interstitial"));
  admob->emit("failed", "interstitial", true);
  EXPECT_EQ(admob->count(admob->loads, "interstitial"), 2) << "a failed load is tried again at once";
  // Sent with emit() and not finishLoad(), since the load did not succeed. The event ends the
  // loading state without asking for another load.
  admob->emit("loaded", "interstitial", true);
  EXPECT_EQ(admob->count(admob->loads, "interstitial"), 2) << "an error without \"failed\" is not";
  EXPECT_FALSE(m.isLoading("admob", "interstitial"));
  // A closed ad asks for the next one, so the count goes from 2 to 3; the unknown phase after it
  // leaves the count alone.
  admob->emit("closed", "interstitial");
  EXPECT_EQ(admob->count(admob->loads, "interstitial"), 3);
  admob->emit("somethingElse", "interstitial");
  EXPECT_EQ(admob->count(admob->loads, "interstitial"), 3);
}

TEST(AdsMerge, MergesMemberByMember) {
  json dst = {{"a", "x"}, {"n", 1}, {"r", {{"k", "v"}, {"deep", {{"z", 1}}}}}, {"flag", true}};
  game::mergeRecord(dst, {{"a", ""},
                          {"n", "2"},
                          {"flag", false},
                          {"r", {{"k", "w"}, {"deep", {{"z", 0}}}}},
                          {"new", {{"q", 1}}},
                          {"s", nullptr}});
  // The empty text, false and null change nothing, and the record under "new" is not made. "2"
  // replaces the number 1 although its kind differs, and the 0 inside the nested record is taken,
  // so a zero is not treated like false.
  EXPECT_EQ(dst, (json{{"a", "x"}, {"n", "2"}, {"r", {{"k", "w"}, {"deep", {{"z", 0}}}}}, {"flag", true}}));
  // a record is never replaced by a value that is not one
  for (const json& other : {json("x"), json(7), json(true), json::array({1})}) {
    SCOPED_TRACE(other.dump());
    json d = {{"r", {{"k", "v"}}}};
    game::mergeRecord(d, {{"r", other}});
    EXPECT_EQ(d, (json{{"r", {{"k", "v"}}}}));
  }
}

// A fixture of its own keeps these tests away from the fakes that AdsTest registers, and so they
// call init() and getData() themselves instead of start().
class AdsMissingTest : public OnlineTest {};

TEST_F(AdsMissingTest, WithBothNetworksMissingShowRequestsOnlyCount) {
  auto& m = game::adsManager();
  auto settings = AdsManager::startupSettings();
  settings["url"] = "http://127.0.0.1:9/adsmanager";
  m.init(settings);
  int done = 0;
  m.getData([&] { ++done; });
  // The callback holds a reference to the local counter, so the test waits for it before going on.
  ASSERT_TRUE(runUntil([&] { return done == 1; }));
  for (int i = 0; i < 3; ++i) m.showInterstitial();
  m.showBanner();
  // The three interstitial requests count although no network could serve them; the banner request
  // adds nothing.
  EXPECT_EQ(m.countStartShow(), 3);
  EXPECT_EQ(m.shown("interstitial"), 0);
  EXPECT_FALSE(m.isInitialised("admob"));
  auto file = json::parse(docFile("ads.sys").value_or(""), nullptr, false);
  EXPECT_EQ(file, (json{{"countStartAds", 1}, {"countStartShow", 3}}));
}

TEST_F(AdsMissingTest, TheHouseNetworkShowsABannerAndAnInterstitialThatCanBeClosed) {
  // Chosen before init(), which is where the manager sets up its networks.
  rt().settings().set("ads", "house");
  auto& m = game::adsManager();
  auto settings = AdsManager::startupSettings();
  settings["url"] = "http://127.0.0.1:9/adsmanager";
  settings["priorityNetwork"] = {{"banner", 1}, {"interstitial", 3}, {"rewardedVideo", 0}};
  m.init(settings);
  int done = 0;
  m.getData([&] { ++done; });
  ASSERT_TRUE(runUntil([&] { return done == 1; }));
  m.showBanner();  // before the load: it waits
  // Gives the house network time to finish loading, after which the waiting banner goes up without
  // a second request.
  advance(2000);
  auto nets = engine::ads().dump();
  EXPECT_EQ(nets["admob"]["banner"], true);
  int closed = 0;
  m.showInterstitial([&] { ++closed; });
  rt().tick();
  EXPECT_EQ(engine::ads().dump()["admob"]["showing"], "interstitial");
  // The back key, pressed and released, closes the interstitial; the two ticks after it let the
  // close reach the manager, which then runs the callback once.
  rt().input().key(engine::KeyPhase::Down, "back");
  rt().input().key(engine::KeyPhase::Up, "back");
  ticks(2);
  EXPECT_TRUE(engine::ads().dump()["admob"]["showing"].is_null());
  EXPECT_EQ(closed, 1);
  m.hideBanner();
  ticks(1);
  EXPECT_EQ(engine::ads().dump()["admob"]["banner"], false);
}

}  // namespace
