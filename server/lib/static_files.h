// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Built files served from one folder (--web-root), so the browser game and the API share an
// origin. A request path is decoded once and must name a regular file inside the folder:
// "..", "." and empty segments, NUL bytes, backslashes and symbolic links that lead out of
// the folder are refused. "/" and folders give their index.html. Where the client accepts
// gzip, a "NAME.gz" beside the file is sent as it stands, else a compressible type is
// compressed once and kept (bounded) until the file changes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace reefbite::server {

struct StaticReply {
  int status = 404;
  std::string type;      // Content-Type
  std::string encoding;  // Content-Encoding: "" or "gzip"
  // The body: either bytes in memory or an open file of `size` bytes (the caller closes fd).
  std::shared_ptr<const std::string> bytes;
  int fd = -1;
  std::uint64_t size = 0;
};

class StaticFiles {
 public:
  // root must be a folder; nullopt (with a reason) otherwise.
  static std::unique_ptr<StaticFiles> open(const std::string& root, std::string* error);

  // The file for a request path (without its query). Status 200 with a body, 404 when there is
  // no such file, 400 when the path is not one a browser sends for a file here.
  StaticReply serve(std::string_view path, std::string_view acceptEncoding);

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

// gzip of bytes (level 6); nullopt on a zlib failure.
std::optional<std::string> gzipBytes(std::string_view bytes);

}  // namespace reefbite::server
