// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>

#include "game/state/options.h"
#include "game/text/language.h"

using game::language::Arg;

namespace {

// The expected text is the whole finished string, so a row also pins any placeholder left
// unfilled; an empty one means the key leads to no text.
struct LookupCase {
  const char* lang;
  const char* key;
  std::vector<Arg> args;
  const char* expected;
};

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { game::setLanguage("en"); }
  void TearDown() override { game::setLanguage("en"); }
};

TEST_F(LanguageTest, LookupsFillPlaceholdersAndRefuseNonTexts) {
  const LookupCase cases[] = {
      {"en", "uploadscore.error_text_long", {30}, "The name input is too long (>30 characters)"},
      {"vn", "uploadscore.error_text_long", {30}, "Tên nhập vào quá dài (>30 ký tự)"},
      {"en", "done_or_back_setupkey", {"SELECT", "BACK"}, "Press SELECT to finish or press BACK to reconfigure"},
      {"vn",
       "done_or_back_setupkey",
       {"SELECT", "BACK"},
       "Bấm nút SELECT để hoàn thành hoặc bấm nút BACK để cấu hình lại"},
      // a missing argument leaves its placeholder
      {"en", "done_or_back_setupkey", {"SELECT"}, "Press SELECT to finish or press {2} to reconfigure"},
      {"en", "choice_key", {}, "Press a key to config {1} button"},
      // absent and false arguments are skipped; later ones still fill their own number
      {"en", "done_or_back_setupkey", {std::nullopt, "BACK"}, "Press {1} to finish or press BACK to reconfigure"},
      {"en", "done_or_back_setupkey", {false, "BACK"}, "Press {1} to finish or press BACK to reconfigure"},
      {"en", "back_setup_key", {3}, "Press and hold any key for 3 seconds to reconfigure the keys"},
      {"en", "back_setup_key", {2.5}, "Press and hold any key for 2.5 seconds to reconfigure the keys"},
      {"en", "txt_totalscore", {}, "TOTAL SCORE"},
      {"vn", "txt_totalscore", {}, "TỔNG ĐIỂM"},
      {"en", "exit", {}, "Are you sure you want to\nquit the game?"},
      // keys that lead to no text
      {"en", "no_such_key", {}, ""},
      {"en", "uploadscore", {}, ""},
      {"en", "leaderboard", {}, ""},
      {"en", "uploadscore.nope", {}, ""},
      {"en", "", {}, ""},
      {"en", "...", {}, ""},
      // empty parts are dropped, a bar also separates, parts past a text are ignored
      {"en", "uploadscore..title_alert", {}, "Notice"},
      {"en", ".uploadscore.title_alert.", {}, "Notice"},
      {"en", "uploadscore|title_alert", {}, "Notice"},
      {"en", "txtloading.more.parts", {}, "Loading"},
      {"vn", "uploadscore.title_alert", {}, "Thông báo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + c.key);
    // The row names its own language, so the "vn" rows hold although the fixture left the current
    // language at "en".
    EXPECT_EQ(game::language::getIn(c.lang, c.key, c.args), c.expected);
  }
}

TEST_F(LanguageTest, FollowsTheCurrentLanguage) {
  EXPECT_EQ(game::language::get("txtComplete"), "Complete");
  // The next lookup must see the switch at once: the same key gives "Complete" before it and "Hoàn
  // thành" after it.
  game::setLanguage("vn");
  EXPECT_EQ(game::language::get("txtComplete"), "Hoàn thành");
  EXPECT_EQ(game::language::get("button_early_used", "LEFT"), "Phím này đã được sử dụng cho nút LEFT");
  game::setLanguage("en");
  EXPECT_EQ(game::language::get("button_early_used", std::string("UP")), "This key was early used for button UP");
}

// Both tables hold the same keys, every value of the same kind, and no text is empty.
void expectSameShape(const nlohmann::json& a, const nlohmann::json& b, const std::string& where) {
  // A fatal assertion returns only from this call, so the walk goes on with the caller's next key.
  // The kinds are compared first because the branches look at a alone and then treat b the same
  // way.
  ASSERT_EQ(a.type(), b.type()) << where;
  if (a.is_object()) {
    // Equal sizes, plus each key of a being found in b, mean that neither object has a key the
    // other lacks.
    ASSERT_EQ(a.size(), b.size()) << where;
    for (auto& [k, v] : a.items()) {
      ASSERT_TRUE(b.contains(k)) << where << "." << k;
      // The path grows with each level for the failure message: from the empty root, title_alert
      // inside uploadscore is reported as ".uploadscore.title_alert".
      expectSameShape(v, b.at(k), where + "." + k);
    }
  } else if (a.is_array()) {
    // Only the lengths are compared here; the table test checks the elements of the leaderboard
    // arrays itself.
    ASSERT_EQ(a.size(), b.size()) << where;
  } else {
    EXPECT_FALSE(a.get<std::string>().empty()) << where;
    EXPECT_FALSE(b.get<std::string>().empty()) << where;
  }
}

TEST_F(LanguageTest, TablesAreCompleteInBothLanguages) {
  const auto& en = game::language::en();
  const auto& vn = game::language::vn();
  expectSameShape(en, vn, "");
  const std::set<std::string> keys = {
      "exit", "exit_current_game", "network_error", "uploadscore", "resetdata", "play_game1", "play_game2",
      "txtloading", "choice_key", "done_or_back_setupkey", "txtComplete", "button_early_used", "setup_key",
      "txt_playnow", "key_not_allowed_use", "back_setup_key", "back_again_exit", "press_any_key_config",
      "alert_press_any_key_config", "txt_totalscore", "send_score", "send_score_win", "leaderboard",
      // the desktop's own: the menu's notices that nothing can be saved and that no social
      // page is set
      "save_not_possible", "social_page_unset",
      // the end of a run of Today's Reef
      "daily_title", "txt_score", "replay_label", "replay_paused",
      // the menu's card of Today's Reef
      "daily_menu_level", "daily_menu_best"};
  std::set<std::string> have;
  for (auto& [k, v] : en.items()) have.insert(k);
  EXPECT_EQ(have, keys);
  EXPECT_EQ(en.at("uploadscore").size(), 5u);
  EXPECT_EQ(en.at("leaderboard"), nlohmann::json::array({"DAILY", "WEEKLY", "ALL TIME"}));
  EXPECT_EQ(vn.at("leaderboard"), nlohmann::json::array({"TRONG NGÀY", "TRONG TUẦN", "TẤT CẢ"}));
}

}  // namespace
