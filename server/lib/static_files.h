// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Built files served from one folder (--web-root), so the browser game and the API share an
// origin. A request path is decoded once and must name a regular file inside the folder:
// "..", "." and empty segments, NUL bytes, backslashes and symbolic links that lead out of
// the folder are refused. "/" and folders give their index.html. Where the client accepts
// gzip, a "NAME.gz" beside the file is sent as it stands, else a compressible type is
// compressed once and kept (bounded) until the file changes.
// Every reply carries an ETag (one per stored form: as it is, or gzip) and Last-Modified, and
// a request that names the version it holds gets 304. A single byte range ("Range: bytes=")
// is answered with 206 from the file as stored, never compressed, so a download cut off part
// way can go on from the bytes it has (a browser counts the bytes it has undone the gzip of).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace reefbite::server {

// What a request for a file says about the copy its client holds and the part it wants.
struct StaticRequest {
  std::string_view acceptEncoding;
  std::string_view ifNoneMatch;
  std::string_view ifModifiedSince;
  std::string_view range;
  std::string_view ifRange;
};

struct StaticReply {
  int status = 404;          // 200, 206, 304, 416, 404 or 400
  std::string type;          // Content-Type
  std::string encoding;      // Content-Encoding: "" or "gzip"
  std::string etag;          // with its quotes
  std::string lastModified;  // an HTTP date
  std::string contentRange;  // 206 and 416 only
  // The body: either bytes in memory or `size` bytes of an open file from `offset` (the caller
  // closes fd). A 304 or 416 has neither.
  std::shared_ptr<const std::string> bytes;
  int fd = -1;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

class StaticFiles {
 public:
  // root must be a folder; nullopt (with a reason) otherwise.
  static std::unique_ptr<StaticFiles> open(const std::string& root, std::string* error);

  // The file for a request path (without its query). Status 200 with a body, 206 with a part
  // of it, 304 when the client's copy is this one, 416 for a range past the end, 404 when
  // there is no such file, 400 when the path is not one a browser sends for a file here.
  StaticReply serve(std::string_view path, const StaticRequest& request);
  StaticReply serve(std::string_view path, std::string_view acceptEncoding) {
    return serve(path, StaticRequest{acceptEncoding, {}, {}, {}, {}});
  }

  // Bytes of compressed copies kept, at most kCacheBytes.
  std::size_t cachedBytes() const;
  static constexpr std::size_t kCacheBytes = 64u << 20;
  // Larger files are sent uncompressed unless a .gz copy is beside them.
  static constexpr std::uint64_t kMaxCompressBytes = 48u << 20;

 private:
  explicit StaticFiles(std::string root) : root_(std::move(root)) {}
  std::optional<std::string> resolve(std::string_view path, int* status) const;

  std::string root_;  // real path, no trailing slash
  struct Compressed {
    std::int64_t mtimeNs = 0;
    std::uint64_t size = 0;
    std::shared_ptr<const std::string> gzip;  // null: this version does not get smaller
  };
  mutable std::mutex mutex_;
  std::map<std::string, Compressed> compressed_;
  std::size_t compressedBytes_ = 0;
};

// The Content-Type for a file name, by its extension.
const char* contentTypeFor(std::string_view fileName);

// Whether an Accept-Encoding header allows gzip (a "gzip" or "*" token whose q is not 0).
bool acceptsGzip(std::string_view acceptEncoding);

// An HTTP date (IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT") and back; nullopt for any
// other form.
std::string httpDate(std::int64_t unixSeconds);
std::optional<std::int64_t> parseHttpDate(std::string_view text);

// The single byte range of a "Range" header for a file of `size` bytes, as [first, last];
// nullopt when the header is not one range of bytes (the whole file is sent then); first >
// last when the range starts past the end (416).
std::optional<std::pair<std::uint64_t, std::uint64_t>> byteRange(std::string_view header, std::uint64_t size);

// gzip of bytes (level 6); nullopt on a zlib failure.
std::optional<std::string> gzipBytes(std::string_view bytes);

}  // namespace reefbite::server
