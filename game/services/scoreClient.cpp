/*
 * Prepares the text exchanged with a score server: name checks, the upload address, list paths and
 * the splitting of a list reply. Nothing here sends or stores anything. uploadUrl does not check
 * the name, so a caller has to run checkName first. In a reply "~" parts records and "#" parts
 * fields, and encode drops both characters from uploaded text.
 */
#include "game/services/scoreClient.h"

#include <cstdio>

#include "engine/core/runtime.h"
#include "game/app/startup.h"
#include "game/lib/libString.h"
#include "game/text/language.h"

namespace game::scoreClient {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// Plain ASCII ranges keep the result independent of the locale; bytes from 128 up are neither
// alphanumeric nor punctuation here.
bool isAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isPunct(unsigned char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

}  // namespace

std::string trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && isSpace(text[b])) ++b;
  while (e > b && isSpace(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

NameCheck checkName(std::string_view name) {
  if (name.empty()) return NameCheck::empty;
  // The limit counts bytes, so a name with accented letters in UTF-8 reaches it sooner than its
  // character count suggests.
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

// Works in two passes: the first makes line breaks CRLF and drops the list separators, the second
// escapes. The text "a  b#" followed by a line feed becomes "a+b%0D%0A".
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
  std::string out;
  out.reserve(crlf.size() * 3);
  for (unsigned char c : crlf) {
    if (c == ' ') {
      // A "+" of the input is already "%2B" here, so merging only folds runs of spaces.
      if (out.empty() || out.back() != '+') out += '+';
    } else if (isAlnum(c)) {
      out += static_cast<char>(c);
    } else {
      // Room for "%", two hex digits and the closing zero. The loop variable is unsigned, so bytes
      // above 127 still print as two digits.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string uploadUrl(const std::string& base, std::string_view name, long long score, std::string_view model,
                      int pixelWidth, int pixelHeight) {
  return base + "?username=" + trim(encode(name)) + "&score=" + std::to_string(score) +
         "&devicename=" + encode(model) + "&resolution=" + std::to_string(pixelWidth) + "x" +
         std::to_string(pixelHeight);
}

std::string serverBase() {
  std::string base = engine::rt().settings().getOr(startup::kScoreServer, "");
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// Only pages 1 to 3 have a path; callers must be ready for an empty one. cacheFile does not check
// its page number.
std::string listPath(int page) {
  switch (page) {
    case 1: return "/api/brinovo/getscore2.php";
    case 2: return "/api/brinovo/getscore3.php";
    case 3: return "/api/brinovo/getscore.php";
    default: return "";
  }
}

std::string cacheFile(int page) { return "score" + std::to_string(page) + ".sys"; }

std::vector<Record> parseList(std::string_view body, std::size_t maxRecords) {
  std::vector<Record> out;
  for (const auto& record : libString::splitBySub(body, "~")) {
    // Checked before adding, so a limit of 0 gives an empty list.
    if (out.size() >= maxRecords) break;
    out.push_back(libString::splitBySub(std::string_view(record), "#"));
  }
  return out;
}

}  // namespace game::scoreClient
