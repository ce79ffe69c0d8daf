// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/services/score_client.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/runtime.h"
#include "engine/net/url.h"
#include "game/state/settings_keys.h"
#include "game/support/utf8.h"
#include "game/text/language.h"

namespace game::scoreClient {

namespace {

// Builds the score server's addresses and turns its text replies into records. Names and model
// names pass through encode on their way into a query, while checkName is a separate step that
// expects trimmed text. Replies go through readList, which splits and cuts in one pass; parseList,
// isListReply and cacheBody rest on it, and formatList turns records back into text. Sending the
// requests is left to the callers.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// Takes an unsigned char so that the bytes of a multi-byte UTF-8 character, all 128 or more, fall
// outside the four ranges. A space (32) passes too, but "_" (95) does not.
bool isPunct(unsigned char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

}  // namespace

// Text of nothing but white space gives "": b runs up to e, and the second loop then has nothing
// to do.
std::string trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && isSpace(text[b])) ++b;
  while (e > b && isSpace(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

NameCheck checkName(std::string_view name) {
  if (name.empty()) return NameCheck::empty;
  // Bytes are counted, not characters: eleven three-byte characters make 33 and are too long.
  if (name.size() > kMaxNameBytes) return NameCheck::tooLong;
  for (unsigned char c : name)
    if (isPunct(c)) return NameCheck::special;
  return NameCheck::ok;
}

std::string checkMessage(NameCheck check) {
  switch (check) {
    case NameCheck::ok: return "";
    case NameCheck::empty: return language::get("uploadscore.error_text_empty");
    case NameCheck::tooLong: return language::get("uploadscore.error_text_long", static_cast<int>(kMaxNameBytes));
    case NameCheck::special: return language::get("uploadscore.error_charater_special");
  }
  return "";
}

std::string encode(std::string_view text) {
  std::string crlf;
  crlf.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      crlf += "\r\n";
    } else if (c != '~' && c != '#') {
      crlf += c;
    }
  }
  // A run of spaces is one "+"; a "+" of the input is encoded like any other mark.
  std::string spaced;
  // Spaces are merged after "~" and "#" are gone, so "a ~ b" also ends up with one space and gives
  // "a+b".
  spaced.reserve(crlf.size());
  for (char c : crlf) {
    if (c != ' ' || spaced.empty() || spaced.back() != ' ') spaced += c;
  }
  // Spaces are left as they are here and become "+" only afterwards; done the other way round,
  // those "+" would be encoded as %2B.
  std::string out = engine::urlEncode(spaced, " ");
  std::replace(out.begin(), out.end(), ' ', '+');
  return out;
}

std::string uploadUrl(const std::string& base, std::string_view name, long long score, std::string_view model,
                      int pixelWidth, int pixelHeight) {
  return base + "?username=" + trim(encode(name)) + "&score=" + std::to_string(score) + "&devicename=" + encode(model) +
         "&resolution=" + std::to_string(pixelWidth) + "x" + std::to_string(pixelHeight);
}

std::string runsUrl(const std::string& base, std::string_view name, long long score, std::string_view model,
                    int pixelWidth, int pixelHeight) {
  // The path has to join the base first, since uploadUrl puts "?" right after whatever base it is
  // given.
  return uploadUrl(base + kRunsPath, name, score, model, pixelWidth, pixelHeight);
}

std::string serverBase() {
  // An unset server gives "". Trailing slashes go because the paths joined to it begin with "/".
  std::string base = engine::rt().settings().getOr(settings::kScoreServer, "");
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string listPath(int page) {
  switch (page) {
    case 1: return "/api/brinovo/getscore2.php";
    case 2: return "/api/brinovo/getscore3.php";
    case 3: return "/api/brinovo/getscore.php";
    default: return "";
  }
}

std::string dailyBoardPath(const std::string& date) { return "/api/daily/board?date=" + date; }

std::string dailyRunPath(const std::string& runId) { return "/api/daily/run?id=" + runId; }

std::string cacheFile(int page) { return "score" + std::to_string(page) + ".sys"; }

namespace {

// The longest start of a field within its cap, ending on a character boundary.
std::string_view clipField(std::string_view f, FieldCap cap) { return utf8::prefix(f, cap.chars, cap.bytes); }

// Tests the form only, not the range: "-12" passes, while "", "-", "+5" and "1.5" fail.
bool isWholeNumber(std::string_view s) {
  if (!s.empty() && s[0] == '-') s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

List readList(std::string_view body, std::size_t maxRecords, std::size_t fields) {
  // rec.size() indexes kFieldCaps below, so a larger request is held to the table's five entries.
  fields = std::min(fields, std::size(kFieldCaps));
  // One pass over the bytes, each field copied only as far as its cap: a 1 MiB name costs a
  // scan, not a 1 MiB string.
  List out;
  Record rec;
  std::size_t start = 0;
  // i goes one past the end, where a made-up "~" closes the last record. In "Ann#50~Bob" the
  // pieces end at 3, 6 and 10, the last being the end of the body.
  for (std::size_t i = 0; i <= body.size() && out.records.size() < maxRecords; ++i) {
    const char c = i < body.size() ? body[i] : '~';
    if (c != '~' && c != '#' && c != '|') continue;
    // An empty piece takes no place in the record: "Ann##50" gives the fields "Ann" and "50", with
    // 50 second.
    if (i > start) {
      if (rec.size() < fields) {
        const std::string_view piece = body.substr(start, i - start);
        const std::string_view kept = clipField(piece, kFieldCaps[rec.size()]);
        // A score of 13 digits is cut to 12, for example, and marks the whole list as clipped.
        if (kept.size() < piece.size()) out.clipped = true;
        rec.emplace_back(kept);
      } else {
        out.clipped = true;
      }
    }
    start = i + 1;
    // "|" ends a record as "~" does.
    if (c != '#') {
      if (!rec.empty()) out.records.push_back(std::move(rec));
      // A moved-from vector has no promised content, so it is emptied before the next record uses
      // it.
      rec.clear();
    }
  }
  // Stopped at the record cap: anything but separators after it is a record dropped.
  for (std::size_t i = start; i < body.size() && !out.clipped; ++i)
    if (body[i] != '~' && body[i] != '#' && body[i] != '|') out.clipped = true;
  return out;
}

std::vector<Record> parseList(std::string_view body, std::size_t maxRecords, std::size_t fields) {
  return readList(body, maxRecords, fields).records;
}

// An empty or blank reply is not a list either. "Ann#50" passes on its second field; a plain "Not
// found" has none and fails.
bool isListReply(std::string_view body) {
  std::size_t b = 0;
  while (b < body.size() && isSpace(body[b])) ++b;
  if (b == body.size()) return false;
  if (body[b] == '<' || body[b] == '{' || body[b] == '[') return false;
  for (const auto& rec : parseList(body))
    if (rec.size() >= 2 && isWholeNumber(rec[1])) return true;
  return false;
}

// Separators go only between pieces, so the records Ann, 50 and Bob, 7 give "Ann#50~Bob#7", with
// no "~" at the end.
std::string formatList(const std::vector<Record>& records) {
  std::string out;
  for (const auto& rec : records) {
    if (!out.empty()) out += '~';
    for (std::size_t f = 0; f < rec.size(); ++f) {
      if (f) out += '#';
      out += rec[f];
    }
  }
  return out;
}

std::string cacheBody(std::string_view body) {
  // Read with the default caps of 200 records and four fields, so a fifth field counts as clipped
  // and is not written back.
  List list = readList(body);
  return list.clipped ? formatList(list.records) : std::string(body);
}

}  // namespace game::scoreClient
