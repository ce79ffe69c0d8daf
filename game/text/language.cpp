// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/text/language.h"

#include <cmath>
#include <cstdio>

#include "game/state/options.h"
#include "game/support/lib_string.h"

namespace game::language {

// Finds interface texts by dotted key in one of two built-in JSON tables and fills in their
// numbered placeholders. get takes the language from the options and passes on to getIn, which
// picks the table, steps down it one key part at a time and then replaces {1}, {2} and so on with
// the arguments. A key that does not lead to a string gives an empty string, not an error. One
// language never falls back to the other, so a text must be added to both tables.
std::string Arg::numberText(double d) {
  // Whole numbers print without a decimal point, so 5.0 gives "5". The finite test comes first
  // because infinity and NaN cannot be cast to an integer; below 1e15 the cast fits long long and
  // loses nothing.
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
    return std::to_string(static_cast<long long>(d));
  }
  char buf[32];
  // Fourteen significant digits hide binary rounding: 0.1 + 0.2 prints as "0.3". The longest
  // results, such as "-1.2345678901234e-308", fit the buffer with room to spare.
  std::snprintf(buf, sizeof buf, "%.14g", d);
  return buf;
}

namespace {

const nlohmann::json& enTable() {
  // Built on the first call and kept until the program ends, so references into it stay valid.
  // Nested pairs become objects that a dotted key can enter. "leaderboard" is an array, which
  // getIn answers with an empty string, so its entries have to be read through table().
  static const nlohmann::json table = {
      {"exit", "Are you sure you want to\nquit the game?"},
      {"exit_current_game", "Are you sure you want to\nleave the current game?"},
      {"network_error",
       "Error connecting to server.\nMay be the system is maintenance or\nconnection problems on your network."},
      {"resetdata", "Are you sure you want to reset data?\nAll your progress will be lost."},
      {"play_game1", "Your game was saved when you quit.\nIf you do not continue now, the game will be lost."},
      {"play_game2", "Do you want to continue your last game?"},
      {"txtloading", "Loading"},
      {"choice_key", "Press a key to config {1} button"},
      {"done_or_back_setupkey", "Press {1} to finish or press {2} to reconfigure"},
      {"txtComplete", "Complete"},
      {"button_early_used", "This key was early used for button {1}"},
      {"setup_key", "Config Keys"},
      {"txt_playnow", "Play now"},
      {"key_not_allowed_use", "This key is not allowed to use"},
      {"back_setup_key", "Press and hold any key for {1} seconds to reconfigure the keys"},
      {"back_again_exit", "Press BACK again to Exit"},
      {"press_any_key_config", "Press any key to config keys for gamepad"},
      {"alert_press_any_key_config", "Press and hold any key to configure keys"},
      {"save_not_possible", "Your progress cannot be saved"},
      {"social_page_unset", "No social page has been set up"},
      {"txt_totalscore", "TOTAL SCORE"},
      {"daily_title", "TODAY'S REEF"},
      {"replay_label", "REPLAY"},
      {"daily_menu_level", "LEVEL {1} - {2} LEFT"},
      {"daily_menu_best", "BEST {1} - STREAK {2}"},
      {"replay_paused", "PAUSED"},
      {"txt_score", "SCORE"},
      {"send_score", "Do you want to send score to the server?"},
      {"send_score_win", "Congratulations you have completed the game.\nDo you want to send score to the server?"},
      {"uploadscore",
       {
           {"title_alert", "Notice"},
           {"txt_enter_name", "Enter your name"},
           {"error_text_empty", "Please enter your name!"},
           {"error_text_long", "The name input is too long (>{1} characters)"},
           {"error_charater_special", "The name input contains invalid\ncharacter (A-Z, a-z, 0-9)"},
       }},
      {"leaderboard", nlohmann::json::array({"DAILY", "WEEKLY", "ALL TIME"})},
  };
  return table;
}

const nlohmann::json& vnTable() {
  // Carries the same keys as the English table. A translation may move a placeholder within the
  // sentence, but its number must stay the same, since arguments are matched by number.
  static const nlohmann::json table = {
      {"exit", "Bạn có chắc là muốn thoát\nkhỏi trò chơi?"},
      {"exit_current_game", "Bạn có chắc chắn là muốn\nrời khỏi trò chơi hiện tại?"},
      {"network_error", "Lỗi kết nối với máy chủ.\nCó thể hệ thống đang bảo trì hoặc\nlỗi kết nối mạng của bạn."},
      {"resetdata", "Bạn có chắc chắn là muốn xóa dữ liệu?\nTất cả các tiến trình sẽ bị mất."},
      {"play_game1",
       "Trò chơi của bạn đã được lưu lại khi thoát lần trước. Nếu bạn không tiếp tục bây giờ, trò chơi của bạn sẽ bị "
       "mất."},
      {"play_game2", "Bạn có muốn chơi tiếp tục không?"},
      {"txtloading", "Đang tải"},
      {"choice_key", "Bấm một phím để cấu hình cho nút {1}"},
      {"done_or_back_setupkey", "Bấm nút {1} để hoàn thành hoặc bấm nút {2} để cấu hình lại"},
      {"txtComplete", "Hoàn thành"},
      {"button_early_used", "Phím này đã được sử dụng cho nút {1}"},
      {"setup_key", "Cấu hình phím"},
      {"txt_playnow", "Chơi ngay"},
      {"key_not_allowed_use", "Phím này không được phép sử dụng"},
      {"back_setup_key", "Bấm và giữ phím bất kỳ trong {1} giây để cấu hình lại phím"},
      {"back_again_exit", "Bấm lại một lần nữa để thoát"},
      {"press_any_key_config", "Bấm phím bắt kỳ để cấu hình phím cho gamepad"},
      {"alert_press_any_key_config", "Bấm và giữ phím bất kỳ để cấu hình lại phím"},
      {"save_not_possible", "Không thể lưu tiến trình chơi của bạn"},
      {"social_page_unset", "Chưa thiết lập trang mạng xã hội"},
      {"txt_totalscore", "TỔNG ĐIỂM"},
      {"daily_title", "RẠN HÔM NAY"},
      {"replay_label", "XEM LẠI"},
      {"daily_menu_level", "MÀN {1} - CÒN {2}"},
      {"daily_menu_best", "CAO NHẤT {1} - CHUỖI {2}"},
      {"replay_paused", "TẠM DỪNG"},
      {"txt_score", "ĐIỂM"},
      {"send_score", "Bạn có muốn gửi điểm lên máy chủ không?"},
      {"send_score_win", "Chúc mừng bạn đã hoàn thành trò chơi.\nBạn có muốn gửi điểm lên máy chủ không?"},
      {"uploadscore",
       {
           {"title_alert", "Thông báo"},
           {"txt_enter_name", "Nhập tên của bạn"},
           {"error_text_empty", "Xin vui lòng nhập tên của bạn!"},
           {"error_text_long", "Tên nhập vào quá dài (>{1} ký tự)"},
           {"error_charater_special", "Tên nhập vào có chứa ký tự\nkhông hợp lệ (A-Z, a-z, 0-9)"},
       }},
      {"leaderboard", nlohmann::json::array({"TRONG NGÀY", "TRONG TUẦN", "TẤT CẢ"})},
  };
  return table;
}
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // An empty pattern is found at every position, so with an empty replacement the loop below would
  // never move on.
  if (from.empty()) return;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Moves past the inserted text, so a replacement that contains the pattern is not expanded
    // again.
    pos += to.size();
  }
}

}  // namespace

// Only the exact code "vn" selects Vietnamese; any other value, an unknown one included, gives
// English.
const nlohmann::json& table(std::string_view lang) { return lang == "vn" ? vnTable() : enTable(); }

std::string getIn(std::string_view lang, std::string_view key, const std::vector<Arg>& args) {
  const nlohmann::json* value = &table(lang);
  // "uploadscore.title_alert" takes two steps, first to the group and then to its text. Empty
  // parts are dropped by the split, so a doubled dot changes nothing, and an empty key takes no
  // step at all.
  for (const std::string& part : libString::splitBySub(key, ".")) {
    if (!value->is_object()) break;  // a text reached: the remaining parts are ignored
    auto it = value->find(part);
    if (it == value->end()) return "";
    // Only a pointer into the static table moves; nothing is copied until the text itself is
    // taken.
    value = &*it;
  }
  // Catches a key that stops too early, such as "uploadscore" alone, which names a group and not a
  // text.
  if (!value->is_string()) return "";
  std::string text = value->get<std::string>();
  for (size_t n = 0; n < args.size(); ++n) {
    // An argument without text leaves its placeholder standing in the result.
    if (!args[n].text()) continue;
    // Arguments are counted from 0 but placeholders from 1, so args[0] fills every {1}. An
    // argument whose number does not occur in the text has no effect.
    replaceAll(text, "{" + std::to_string(n + 1) + "}", *args[n].text());
  }
  return text;
}

// The language is read on each call, so a change applies to the next lookup; strings already
// returned stay as they are.
std::string get(std::string_view key, const std::vector<Arg>& args) { return getIn(options().language, key, args); }

}  // namespace game::language
