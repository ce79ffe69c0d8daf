// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The score server as the game speaks to it: the name check of the name entry, the
// encoding rule for the name and the model name, the upload address, and the three list
// addresses with the split of their replies.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::scoreClient {

inline constexpr std::size_t kMaxNameBytes = 30;

// Text keys of the checks, in the order they are made.
enum class NameCheck { ok, empty, tooLong, special };
// The check of a name already trimmed: empty, over 30 bytes of UTF-8, ASCII punctuation.
NameCheck checkName(std::string_view trimmedName);
// The message of a failed check in the current language ("" for ok).
std::string checkMessage(NameCheck check);

// White space (space, tab, CR, LF, VT, FF) removed at both ends.
std::string trim(std::string_view text);

// Line feeds become CR LF, "~" and "#" go, every byte that is not an ASCII letter, digit or
// space becomes %XX, spaces become "+", and a run of "+" becomes one.
std::string encode(std::string_view text);

// base (the shared `url`) + "?username=" + encoded name + "&score=" + score +
// "&devicename=" + encoded model + "&resolution=" + W "x" H, in that order.
std::string uploadUrl(const std::string& base, std::string_view name, long long score, std::string_view model,
                      int pixelWidth, int pixelHeight);

// The upload with proof: the same query on base + kRunsPath, the run record as the body. A
// server that answers 404 there has no such door, and gets the upload above instead.
inline constexpr const char* kRunsPath = "/api/runs";
inline constexpr const char* kRecordType = "application/octet-stream";
std::string runsUrl(const std::string& base, std::string_view name, long long score, std::string_view model,
                    int pixelWidth, int pixelHeight);

// The score server's base address from the settings ("score-server"), without a trailing "/".
std::string serverBase();

// The list pages: 1 today, 2 this week, 3 all time.
inline constexpr int kPages = 3;
// The request path of a page ("" outside 1..3).
std::string listPath(int page);

// The board of Today's Reef of a UTC date "YYYY-MM-DD": each row as a list's, with the run id
// after the location.
std::string dailyBoardPath(const std::string& date);
// The record of a run listed on a day's board, by its run id.
std::string dailyRunPath(const std::string& runId);
// "score<page>.sys".
std::string cacheFile(int page);

// One record of a list reply: name, score, date, location (fewer when the reply had fewer).
using Record = std::vector<std::string>;

// How much of each field a row can show, in characters (UTF-8 code points) and in bytes:
// the longest name the server takes, a score, a date (with room for a time), a device name.
// Anything longer is cut while the reply is read, at a character boundary.
struct FieldCap {
  std::size_t chars, bytes;
};
inline constexpr FieldCap kFieldCaps[5] = {{30, 120}, {12, 12}, {19, 19}, {48, 192}, {19, 19}};
inline constexpr std::size_t kFieldsPerRecord = 4;
// The day's board has a fifth field, the run id (a whole number) for watching the run.
inline constexpr std::size_t kFieldsPerDailyRecord = 5;

// Records split at "~" and fields at "#", "|" separating at both levels, empty pieces dropped.
// At most maxRecords are kept, each with at most `fields` fields (four, or five for the day's
// board), each cut to its cap, so a
// hostile reply cannot fill memory with rows or with one long field.
struct List {
  std::vector<Record> records;
  bool clipped = false;  // some field was cut, or fields or records past the caps dropped
};
List readList(std::string_view body, std::size_t maxRecords = 200, std::size_t fields = kFieldsPerRecord);
std::vector<Record> parseList(std::string_view body, std::size_t maxRecords = 200,
                              std::size_t fields = kFieldsPerRecord);

// Whether a 200 reply reads as a list at all: something else at that address (a captive
// portal's page, an error document) must not replace the last good list. A list's first
// byte (past white space) is none of "<", "{", "[", and some record carries a whole-number
// score as its second field.
bool isListReply(std::string_view body);

// Records written back in the reply's own form ("~" between records, "#" between fields).
std::string formatList(const std::vector<Record>& records);

// What the cache keeps of a list reply: the reply itself, byte for byte, unless reading it had
// to cut something; then the records as they are shown, so the cache never holds more than a
// page can show.
std::string cacheBody(std::string_view body);

}  // namespace game::scoreClient
