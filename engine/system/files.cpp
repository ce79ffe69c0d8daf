// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/system/files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/core/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// In the browser the documents folder lives in memory over the page's IndexedDB: every
// finished save or removal asks the page to copy it out (the page coalesces the requests).
#define REEFBITE_PERSIST()                                \
  EM_ASM({                                                \
    if (Module.reefbitePersist) Module.reefbitePersist(); \
  })
#else
// Expands to an expression, so a call followed by a semicolon stays a single statement on the
// desktop too.
#define REEFBITE_PERSIST() ((void)0)
#endif

namespace fs = std::filesystem;

namespace engine {

namespace {
// An empty dir gives the bare name, which then resolves against the working directory; "a/" and
// "a" both join with "b" to "a/b".
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::optional<std::string> readAll(const std::string& path, size_t limit = 0) {
  return Files::readRegular(path, limit, true);
}

std::string home() {
  const char* h = std::getenv("HOME");
  return h && *h ? h : ".";
}
}  // namespace

std::optional<std::string> Files::readRegular(const std::string& path, std::size_t limit, bool quietIfMissing) {
  // Non-blocking, so a named pipe put in the file's place cannot hold the open; anything
  // but a regular file (a pipe, a device, a folder) is refused before a byte is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (!(quietIfMissing && (errno == ENOENT || errno == ENOTDIR)))
      log(path + " cannot be opened: " + std::strerror(errno));
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    log(path + " is not a regular file: not read");
    ::close(fd);
    return std::nullopt;
  }
  if (limit > 0 && static_cast<std::uintmax_t>(st.st_size) > limit) {
    log(path + " is larger than " + std::to_string(limit) + " bytes: not read");
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      log(path + " cannot be read: " + std::strerror(errno));
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    // The file may grow while it is read: the cap holds for what is taken, not only the size.
    if (limit > 0 && out.size() + static_cast<std::size_t>(n) > limit) {
      log(path + " is larger than " + std::to_string(limit) + " bytes: not read");
      ::close(fd);
      return std::nullopt;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// Splits on '/' and compares whole parts, so "a/../b" is refused while "a..b" passes.
bool Files::isSafeName(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  std::stringstream ss(name);
  std::string part;
  while (std::getline(ss, part, '/')) {
    if (part == ".." || part == ".") return false;
  }
  // The system calls take c_str(), which would end at an embedded NUL and so name a different file
  // than the one checked.
  return name.find('\0') == std::string::npos;
}

bool Files::setDocumentsDir(const std::string& dir) {
  docs_ = dir;
  writable_ = false;
  saveFailed_ = true;  // until the folder is known to be writable
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    log("documents folder " + dir + " cannot be created; progress will not be saved");
    return false;
  }
  if (::access(dir.c_str(), R_OK | W_OK | X_OK) != 0) {
    log("documents folder " + dir + " is not writable; progress will not be saved");
    return false;
  }
  writable_ = true;
  saveFailed_ = false;
  return true;
}

bool Files::writeAtomic(const std::string& path, const std::string& data) {
  std::string tmp = path + ".tmp";
  // A fresh file of our own: whatever was left under the temp name (a pipe would hold the
  // open, a link would send the bytes elsewhere) goes first.
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    log("cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      log("cannot write " + path + ": " + std::strerror(errno));
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // On disk before the rename, so a crash leaves the old file or the new one, never half.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    log("cannot write " + path + ": " + std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    log("cannot write " + path + ": " + std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  REEFBITE_PERSIST();
  return true;
}

std::optional<std::string> Files::read(const std::string& name) const {
  // With docs_ empty, join would return the bare name and the working directory would be read
  // instead.
  if (!isSafeName(name) || docs_.empty()) return std::nullopt;
  return readAll(join(docs_, name), kMaxDocumentBytes);
}

bool Files::write(const std::string& name, const std::string& data) {
  if (!isSafeName(name)) {
    log("refusing to write a file named \"" + name + "\"");
    return false;
  }
  if (!writable_) {
    log("not saved (no documents folder): " + name);
    saveFailed_ = true;
    return false;
  }
  // What read would refuse is never written: it would only lose the file it replaces.
  if (data.size() > kMaxDocumentBytes) {
    log("not saved: " + name + " would be larger than " + std::to_string(kMaxDocumentBytes) + " bytes");
    return false;
  }
  std::string path = join(docs_, name);
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (!writeAtomic(path, data)) {
    saveFailed_ = true;
    return false;
  }
  return true;
}

bool Files::keepAs(const std::string& name, const std::string& newName) {
  if (!isSafeName(name) || !isSafeName(newName) || !writable_) return false;
  // Unlike write, this creates no parent folders: one named in newName must already exist, or the
  // result is false.
  if (::rename(join(docs_, name).c_str(), join(docs_, newName).c_str()) != 0) return false;
  REEFBITE_PERSIST();
  return true;
}

// Does not consult writable_; the system decides whether the file may go. A missing file gives
// false.
bool Files::remove(const std::string& name) {
  if (!isSafeName(name) || docs_.empty()) return false;
  if (::unlink(join(docs_, name).c_str()) != 0) return false;
  REEFBITE_PERSIST();
  return true;
}

bool Files::exists(const std::string& name) const {
  if (!isSafeName(name) || docs_.empty()) return false;
  struct stat st {};
  // A folder of that name does not count, as the mode must be a regular file.
  return ::stat(join(docs_, name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Files::resourcePath(const std::string& rel) const {
  // An absolute path is used unchanged and bypasses the resource folder.
  if (!rel.empty() && rel[0] == '/') return rel;
  return join(resources_, rel);
}

std::optional<std::string> Files::readResource(const std::string& rel) const {
  // An empty rel would otherwise resolve to the resource folder itself.
  if (rel.empty()) return std::nullopt;
  return readAll(resourcePath(rel));
}

// Tests by opening, so a file that is there but may not be read counts as absent.
bool Files::resourceExists(const std::string& rel) const {
  if (rel.empty()) return false;
  std::ifstream in(resourcePath(rel), std::ios::binary);
  return static_cast<bool>(in);
}

std::string Files::defaultDocumentsDir(const std::string& app) {
  const char* x = std::getenv("XDG_DATA_HOME");
  // A variable set to nothing is treated as unset. With HOME=/home/u and app "demo" the result is
  // then /home/u/.local/share/demo.
  std::string base = x && *x ? x : home() + "/.local/share";
  return join(base, app);
}

std::string Files::defaultConfigDir(const std::string& app) {
  const char* x = std::getenv("XDG_CONFIG_HOME");
  std::string base = x && *x ? x : home() + "/.config";
  return join(base, app);
}

std::vector<std::string> Files::resourceDirCandidates(const std::string& app, const std::string& argv0,
                                                      const std::string& compiledIn) {
  std::error_code ec;
  std::vector<std::string> tries;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0, ec);
  if (!exe.empty()) {
    fs::path dir = exe.parent_path();
    tries.push_back((dir / "resources").lexically_normal().string());
    tries.push_back((dir / ".." / "share" / app).lexically_normal().string());
    // The build tree: build/game/<app> beside build/resources.
    tries.push_back((dir / ".." / "resources").lexically_normal().string());
  }
  if (!compiledIn.empty()) tries.push_back(compiledIn);
  tries.push_back("/usr/share/" + app);
  tries.push_back("resources");
  return tries;
}

std::string Files::findResourceDir(const std::string& app, const std::string& argv0, const std::string& compiledIn) {
  // Passing ec keeps is_directory from throwing, so a candidate that cannot be examined is skipped
  // like a missing one.
  std::error_code ec;
  for (auto& t : resourceDirCandidates(app, argv0, compiledIn))
    if (fs::is_directory(t, ec)) return t;
  return "";
}

std::vector<std::string> Files::missingFiles(const std::string& dir, const std::vector<std::string>& required) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& rel : required)
    if (!fs::is_regular_file(fs::path(dir) / rel, ec)) out.push_back(rel);
  return out;
}

}  // namespace engine
