// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/lib/static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace reefbite::server {

namespace {

// The -1 for a character that is no hex digit lets decodePath tell a broken escape from a real
// value, since valid digits give 0 to 15.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" undone once; "+" stays "+" in a path. nullopt on a broken escape.
std::optional<std::string> decodePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      out.push_back(path[i]);
      continue;
    }
    // Both digits must lie inside the string: "%4" fails here (0 + 2 >= 2), while "%41" passes and
    // becomes "A". A "%25" yields a plain "%" that is not looked at again, so "%252e" ends as
    // "%2e".
    if (i + 2 >= path.size()) return std::nullopt;
    const int hi = hexDigit(path[i + 1]), lo = hexDigit(path[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// The real path of an open file, from the kernel rather than from the name asked for.
std::string realPathOf(int fd) {
  // Goes through the kernel's link for the descriptor, so symlinks in the requested name are
  // already followed. On failure the result is empty, which openInside refuses because it is not
  // longer than the root.
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Matches by prefix so that parameters such as "; charset=utf-8" do not matter. The fallback type
// application/octet-stream counts as compressible too; files that don't shrink are sorted out
// later by serve.
bool compressible(std::string_view type) {
  return type.rfind("text/", 0) == 0 || type.rfind("application/", 0) == 0 || type == "image/svg+xml";
}

// A version's tag: its size and modification time, the gzip form marked apart.
std::string etagOf(const struct stat& info, bool packed) {
  char tag[80];
  // The quotes are part of the tag, because etagListed compares entries with their quotes on. Size
  // and time are in hex, the time in nanoseconds, so two writes within one second still get
  // different tags where the file system records that finely.
  std::snprintf(tag, sizeof tag, "\"%llx-%llx%s\"", static_cast<unsigned long long>(info.st_size),
                static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ull +
                    static_cast<unsigned long long>(info.st_mtim.tv_nsec),
                packed ? "-gz" : "");
  return tag;
}

// If-None-Match compares weakly: "W/" is ignored, "*" is any version.
bool etagListed(std::string_view list, std::string_view tag) {
  while (!list.empty()) {
    while (!list.empty() && (list.front() == ' ' || list.front() == '\t' || list.front() == ',')) list.remove_prefix(1);
    if (list.empty()) break;
    if (list.front() == '*') return true;
    if (list.substr(0, 2) == "W/") list.remove_prefix(2);
    if (list.empty() || list.front() != '"') return false;
    const auto close = list.find('"', 1);
    if (close == std::string_view::npos) return false;
    if (list.substr(0, close + 1) == tag) return true;
    list.remove_prefix(close + 1);
  }
  return false;
}

bool notModifiedSince(std::string_view header, std::int64_t mtime) {
  if (header.empty()) return false;
  const auto since = parseHttpDate(header);
  // HTTP dates carry whole seconds, so the caller passes whole seconds as well; with a fraction
  // the file would look newer than the very date it was sent with. An unreadable date counts as
  // modified, which sends the file.
  return since && mtime <= *since;
}

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the year before, so a leap day falls at the end of the
  // counted year and needs no special case. 1970-01-01 becomes year 1969, era 4, year 369 of the
  // era, day 306: 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::string httpDate(std::int64_t t) {
  // Rounds down for times before 1970 as well, where plain division would round towards zero. For
  // t = -1 this gives day -1 and second 86399, that is 23:59:59 on 31 December 1969.
  const std::int64_t days = (t >= 0 ? t : t - 86399) / 86400;
  const std::int64_t secs = t - days * 86400;
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out of the day of the era before dividing by 365, otherwise the last days
  // of a long era would slip into a later year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so day 306 gives month 10, which the next lines turn into
  // January, day 1; the year is then raised by one for January and February.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  // Adding 11 is 4 for Thursday plus 7 to keep the index from going negative: day 0 gives 4 (Thu),
  // day -1 gives 10 % 7 = 3 (Wed).
  const auto weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04lld %02d:%02d:%02d GMT", kDays[weekday], d, kMonths[m - 1],
                static_cast<long long>(y), static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60));
  return text;
}

// Accepts just the fixed form that httpDate writes; other date forms give nullopt. The example
// below yields 784111777. The weekday letters are not read.
std::optional<std::int64_t> parseHttpDate(std::string_view s) {
  // "Sun, 06 Nov 1994 08:49:37 GMT": 29 characters in fixed places.
  if (s.size() != 29 || s[3] != ',' || s[4] != ' ' || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' || s[19] != ':' ||
      s[22] != ':' || s.substr(25) != " GMT") {
    return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t n) -> int {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      // -1 marks a non-digit; the range checks below catch it for each field, so signs and blanks
      // are refused too.
      if (s[i] < '0' || s[i] > '9') return -1;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  unsigned month = 0;
  for (unsigned i = 0; i < 12; ++i) {
    if (s.substr(8, 3) == kMonths[i]) month = i + 1;
  }
  const int day = number(5, 2), year = number(12, 4), h = number(17, 2), mi = number(20, 2), sec = number(23, 2);
  // Second 60 is let through for leap seconds and simply counts into the next minute.
  if (month == 0 || day < 1 || day > 31 || year < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 60) {
    return std::nullopt;
  }
  return daysFromCivil(year, month, static_cast<unsigned>(day)) * 86400 + h * 3600 + mi * 60 + sec;
}

// Three outcomes: nullopt means the header is to be ignored and the whole file sent, a pair with
// first > last means nothing of the range exists (416), any other pair is an inclusive range. For
// 1000 bytes, "bytes=-200" gives 800-999, "bytes=500-" gives 500-999 and "bytes=900-5000" gives
// 900-999.
std::optional<std::pair<std::uint64_t, std::uint64_t>> byteRange(std::string_view h, std::uint64_t size) {
  const auto trim = [](std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
  };
  h = trim(h);
  if (h.substr(0, 6) != "bytes=") return std::nullopt;
  h = trim(h.substr(6));
  // Several ranges would need a multipart reply: the whole file serves them as well.
  if (h.find(',') != std::string_view::npos) return std::nullopt;
  const auto dash = h.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto parse = [](std::string_view digits) -> std::optional<std::uint64_t> {
    // Nineteen digits are at most 9999999999999999999, which still fits in 64 bits, so the sum
    // below can't overflow.
    if (digits.empty() || digits.size() > 19) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
  };
  const std::string_view a = trim(h.substr(0, dash)), b = trim(h.substr(dash + 1));
  constexpr std::pair<std::uint64_t, std::uint64_t> kPastTheEnd{1, 0};
  if (a.empty()) {  // the last n bytes
    const auto n = parse(b);
    if (!n) return std::nullopt;
    // An empty file has to leave here, since size - 1 would wrap around in the line below.
    if (*n == 0 || size == 0) return kPastTheEnd;
    // Asking for more bytes than there are gives the whole file: min keeps the subtraction from
    // going below zero.
    return std::pair{size - std::min(*n, size), size - 1};
  }
  const auto first = parse(a);
  if (!first) return std::nullopt;
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!b.empty()) {
    const auto given = parse(b);
    // Compared before the end is cut to the file size, so "5-2" is a malformed header and ignored,
    // whereas "1000-1500" of 1000 bytes goes on to be past the end.
    if (!given || *given < *first) return std::nullopt;
    last = std::min(last, *given);
  }
  // Also covers the empty file, where every first position is at or past size 0.
  if (*first >= size) return kPastTheEnd;
  return std::pair{*first, last};
}

const char* contentTypeFor(std::string_view name) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".data", "application/octet-stream"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".css", "text/css; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".ttf", "font/ttf"},
  };
  for (const auto& [ext, type] : kTypes) {
    // The comparison is case-sensitive, so "A.PNG" gets the fallback type below.
    if (endsWith(name, ext)) return type;
  }
  return "application/octet-stream";
}

// An entry naming gzip outranks "*" wherever it stands: "*;q=0, gzip" accepts, "gzip;q=0, *"
// refuses. An empty header accepts nothing.
bool acceptsGzip(std::string_view header) {
  bool gzip = false, gzipSeen = false, star = false;
  while (!header.empty()) {
    const auto comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    const auto semi = item.find(';');
    std::string_view token = item.substr(0, semi);
    while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
    bool zero = false;
    if (semi != std::string_view::npos) {
      std::string_view params = item.substr(semi + 1);
      const auto q = params.find("q=");
      if (q != std::string_view::npos) {
        const auto value = params.substr(q + 2);
        // q=0, q=0.0, q=0.000: refused; any other digit makes it wanted.
        zero = true;
        // Scans digits and dots up to the first other character: "0.5" clears the flag at the 5,
        // "0.000" leaves it set.
        for (const char c : value) {
          if (c >= '1' && c <= '9') zero = false;
          if (c != '0' && c != '.' && (c < '1' || c > '9')) break;
        }
      }
    }
    std::string lower(token);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "gzip" || lower == "x-gzip") {
      gzipSeen = true;
      gzip = !zero;
    } else if (lower == "*") {
      star = !zero;
    }
  }
  return gzipSeen ? gzip : star;
}

std::optional<std::string> gzipBytes(std::string_view bytes) {
  z_stream z{};
  // 15 + 16: the gzip wrapper rather than zlib's own.
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  std::string out;
  // deflateBound gives room for the worst case, so a single deflate call with Z_FINISH can
  // complete and no output loop is needed.
  out.resize(deflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  // zlib counts input in uInt, so the input must fit in that type; serve caps the size at
  // kMaxCompressBytes before it gets here.
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Runs before the result is checked, so zlib's state is freed on failure as well.
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

std::unique_ptr<StaticFiles> StaticFiles::open(const std::string& root, std::string* error) {
  char real[PATH_MAX];
  struct stat info {};
  // The root is stored with its links resolved, because serve compares it with the real paths of
  // opened files; a root kept as a symlink would match none of them.
  if (root.empty() || ::realpath(root.c_str(), real) == nullptr || ::stat(real, &info) != 0 || !S_ISDIR(info.st_mode)) {
    if (error) *error = "the web root " + root + " is not a folder";
    return nullptr;
  }
  std::string path = real;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // "/" is stored as an empty string: root_ + "/x" then has one slash, and the check for a slash
  // right after the root still works.
  return std::unique_ptr<StaticFiles>(new StaticFiles(path == "/" ? std::string() : path));
}

// Turns a request path into a name that starts with a slash and is relative to the root: "/" gives
// "/index.html", "/game/" gives "/game/index.html". It looks at text alone; links are left to
// openInside.
std::optional<std::string> StaticFiles::resolve(std::string_view path, int* status) const {
  *status = 400;
  // Decoding comes before splitting, so "%2e%2e" is seen as ".." and "%2F" as a separator.
  const auto decoded = decodePath(path);
  if (!decoded || decoded->empty() || decoded->front() != '/' || decoded->size() > 1024) return std::nullopt;
  std::string relative;
  std::string_view rest = std::string_view(*decoded).substr(1);
  bool trailingSlash = rest.empty();
  bool hidden = false;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (slash != std::string_view::npos && rest.empty()) trailingSlash = true;
    if (segment.empty() || segment == "." || segment == ".." || segment.find('\0') != std::string_view::npos ||
        segment.find('\\') != std::string_view::npos) {
      return std::nullopt;
    }
    // Hidden files (.git, .env, editor droppings) are never part of a build: not found.
    if (segment.front() == '.') hidden = true;
    relative += '/';
    relative += segment;
  }
  *status = 404;
  if (hidden) return std::nullopt;
  if (trailingSlash) relative += "/index.html";
  return relative;
}

// Order matters: open the file, settle the conditional headers, then ranges, then a stored ".gz",
// then the memory cache, then compressing anew. The open descriptor either passes to the caller in
// reply.fd or is closed here.
StaticReply StaticFiles::serve(std::string_view path, const StaticRequest& request) {
  StaticReply reply;
  int status = 404;
  auto relative = resolve(path, &status);
  // After a successful resolve this is 404, which stays the answer when the file can't be opened.
  reply.status = status;
  if (!relative) return reply;

  // Opens a name under the root and checks, by the kernel's account of the open file, that
  // it is a regular file inside the root: a link that leads out of it counts as missing.
  const auto openInside = [this](const std::string& rel, struct stat* info, bool* isDir) -> int {
    const std::string full = root_ + rel;
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging the request; such files
    // are then refused by the type check.
    const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    const std::string real = realPathOf(fd);
    // The slash after the root is needed: with root "/srv/web", the path "/srv/web2/x" shares the
    // prefix but lies outside. Checking the descriptor instead of the name leaves no gap in which
    // the name could be pointed elsewhere.
    if (real.size() <= root_.size() || real.compare(0, root_.size(), root_) != 0 || real[root_.size()] != '/' ||
        ::fstat(fd, info) != 0) {
      ::close(fd);
      return -1;
    }
    if (isDir) *isDir = S_ISDIR(info->st_mode);
    // A folder is let through just for callers that pass isDir; with nullptr it is refused like
    // any other non-regular file.
    if (!S_ISREG(info->st_mode) && !(isDir && *isDir)) {
      ::close(fd);
      return -1;
    }
    return fd;
  };

  struct stat info {};
  bool isDir = false;
  int fd = openInside(*relative, &info, &isDir);
  if (fd >= 0 && isDir) {
    ::close(fd);
    *relative += "/index.html";
    // The changed name also decides the content type and cache key, so "/game" and "/game/" share
    // one cache entry.
    fd = openInside(*relative, &info, nullptr);
  }
  if (fd < 0) return reply;

  reply.status = 200;
  reply.type = contentTypeFor(*relative);
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // Both tags derive from the uncompressed file, even when a ".gz" beside it is sent.
  const std::string plainTag = etagOf(info, false), packedTag = etagOf(info, true);
  reply.lastModified = httpDate(info.st_mtim.tv_sec);

  // The client holds this version already (in either form): nothing to send.
  if (!request.ifNoneMatch.empty()
          ? etagListed(request.ifNoneMatch, plainTag) || etagListed(request.ifNoneMatch, packedTag)
          : notModifiedSince(request.ifModifiedSince, info.st_mtim.tv_sec)) {
    ::close(fd);
    reply.status = 304;
    reply.etag = etagListed(request.ifNoneMatch, packedTag) ? packedTag : plainTag;
    return reply;
  }

  // A part of the file as stored, unless If-Range names another version (then all of it).
  if (!request.range.empty() &&
      (request.ifRange.empty() || request.ifRange == plainTag || request.ifRange == reply.lastModified)) {
    // A header that byteRange ignores falls through to the whole-file reply below.
    if (const auto range = byteRange(request.range, size)) {
      reply.etag = plainTag;
      if (range->first > range->second) {
        ::close(fd);
        reply.status = 416;
        reply.contentRange = "bytes */" + std::to_string(size);
        return reply;
      }
      reply.status = 206;
      reply.fd = fd;
      reply.offset = range->first;
      // Both ends are included, hence the 1: bytes 0-99 are 100 bytes.
      reply.size = range->second - range->first + 1;
      reply.contentRange =
          "bytes " + std::to_string(range->first) + "-" + std::to_string(range->second) + "/" + std::to_string(size);
      return reply;
    }
  }

  // Hands the open descriptor to the reply, so it must be called while fd is still open.
  const auto plain = [&]() -> StaticReply& {
    reply.etag = plainTag;
    reply.fd = fd;
    reply.size = size;
    return reply;
  };
  const bool gzip = acceptsGzip(request.acceptEncoding);
  if (gzip) {
    struct stat gzInfo {};
    // A ready-made ".gz" beside the file goes out without the type and size limits that apply to
    // compressing here.
    const int gzFd = openInside(*relative + ".gz", &gzInfo, nullptr);
    if (gzFd >= 0) {
      ::close(fd);
      reply.encoding = "gzip";
      reply.etag = packedTag;
      reply.fd = gzFd;
      reply.size = static_cast<std::uint64_t>(gzInfo.st_size);
      return reply;
    }
  }
  if (!gzip || !compressible(reply.type) || size < 256 || size > kMaxCompressBytes) return plain();
  const std::int64_t mtimeNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  {
    std::lock_guard lock(mutex_);
    const auto found = compressed_.find(*relative);
    // Entries are keyed by name, so time and size must match too; a stale one is a miss and gets
    // overwritten further down.
    if (found != compressed_.end() && found->second.mtimeNs == mtimeNs && found->second.size == size) {
      // This version does not get smaller: as it is.
      if (!found->second.gzip) return plain();
      ::close(fd);
      reply.encoding = "gzip";
      reply.etag = packedTag;
      // The reply shares ownership of the bytes, so dropping the entry from the cache doesn't pull
      // them away while they are being sent.
      reply.bytes = found->second.gzip;
      reply.size = reply.bytes->size();
      return reply;
    }
  }
  // Reading and compressing run without the lock, so other requests are not held up. Two requests
  // may compress the same file at once; the later one replaces the entry.
  std::string raw(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    // pread leaves the descriptor's own position alone, so plain() can still hand it over at the
    // start of the file.
    const ssize_t n = ::pread(fd, raw.data() + got, size - got, static_cast<off_t>(got));
    // Stops on an error or when the file has become shorter; got then stays below size and the
    // attempt is not remembered.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  auto packed = got == size ? gzipBytes(raw) : std::nullopt;
  if (!packed || packed->size() >= size) {
    // Not worth it (or unreadable as a whole): the file as it is. A version that does not
    // get smaller is remembered as such, so it is not compressed again on every request.
    if (packed) {
      std::lock_guard lock(mutex_);
      auto& slot = compressed_[*relative];
      // Keeps compressedBytes_ equal to the summed sizes of the cached gzip strings: the old
      // entry's share goes before the slot is overwritten. A new slot has no bytes and takes off
      // 0.
      compressedBytes_ -= slot.gzip ? slot.gzip->size() : 0;
      slot = Compressed{mtimeNs, size, nullptr};
    }
    return plain();
  }
  ::close(fd);
  auto shared = std::make_shared<const std::string>(std::move(*packed));
  {
    std::lock_guard lock(mutex_);
    auto& slot = compressed_[*relative];
    compressedBytes_ -= slot.gzip ? slot.gzip->size() : 0;
    slot = Compressed{mtimeNs, size, shared};
    compressedBytes_ += shared->size();
    // Over the budget: drop other entries (any order) until it fits.
    for (auto it = compressed_.begin(); compressedBytes_ > kCacheBytes && it != compressed_.end();) {
      // The entry just added is spared, so it stays even if it exceeds the budget alone; the loop
      // then ends after dropping the others.
      if (it->first == *relative) {
        ++it;
        continue;
      }
      compressedBytes_ -= it->second.gzip ? it->second.gzip->size() : 0;
      it = compressed_.erase(it);
    }
  }
  reply.encoding = "gzip";
  reply.etag = packedTag;
  reply.bytes = shared;
  reply.size = shared->size();
  return reply;
}

std::size_t StaticFiles::cachedBytes() const {
  // Takes the same mutex as serve, since the total changes in several steps while an entry is
  // replaced.
  std::lock_guard lock(mutex_);
  return compressedBytes_;
}

}  // namespace reefbite::server
