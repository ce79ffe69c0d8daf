// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The documents folder (read-write, atomic writes) and the resource folder (read-only).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Files {
 public:
  // Creates the folder when needed; false (and logged) when it cannot be written: the game
  // goes on, and every later write fails with false.
  bool setDocumentsDir(const std::string& dir);
  void setResourceDir(const std::string& dir) { resources_ = dir; }
  const std::string& documentsDir() const { return docs_; }
  const std::string& resourceDir() const { return resources_; }
  bool canSave() const { return writable_; }
  // Whether the documents folder cannot be written, or a write into it has failed on the
  // folder or the disk (full, turned read-only) since it was set: the player may need to
  // hear that nothing is being kept.
  bool saveFailed() const { return saveFailed_; }

  // What read takes at most: every file the game keeps is far smaller, and one that has
  // grown past this is not its own.
  static constexpr size_t kMaxDocumentBytes = size_t{1} << 20;

  // Names are plain relative paths inside the folder: "..", absolute paths and empty names
  // are refused. A file over kMaxDocumentBytes is not read (logged; nullopt, as unreadable).
  std::optional<std::string> read(const std::string& name) const;
  // Temp file, flush, rename; data longer than kMaxDocumentBytes is refused (logged).
  bool write(const std::string& name, const std::string& data);
  bool remove(const std::string& name);
  // Renames name to newName inside the folder (replacing it): a file that cannot be used is
  // put aside whole instead of being written over.
  bool keepAs(const std::string& name, const std::string& newName);
  bool exists(const std::string& name) const;

  // Resources: path of a resource file, reading it, testing it.
  std::string resourcePath(const std::string& rel) const;
  std::optional<std::string> readResource(const std::string& rel) const;
  bool resourceExists(const std::string& rel) const;

  static bool isSafeName(const std::string& name);
  // The bytes of a regular file at most limit long (0: no cap), or nullopt (logged) when it
  // cannot be opened, is not a regular file (a pipe, a device, a folder, or a link to one)
  // or is longer. Never blocks on the open. quietIfMissing: a missing file is not logged.
  static std::optional<std::string> readRegular(const std::string& path, std::size_t limit,
                                                bool quietIfMissing = false);
  // Writes path atomically: path.tmp, fsync, rename over path.
  static bool writeAtomic(const std::string& path, const std::string& data);
  // $XDG_DATA_HOME/<app> (or ~/.local/share/<app>), and the same for config.
  static std::string defaultDocumentsDir(const std::string& app);
  static std::string defaultConfigDir(const std::string& app);
  // Where the resource folder may be, in the order tried: beside the binary
  // (<binary dir>/resources, <binary dir>/../share/<app>, so an installed copy and an
  // unpacked archive both work from any folder, and <binary dir>/../resources, the build
  // tree's), the compiled-in folder (a build that borrows another's assets),
  // /usr/share/<app>, ./resources.
  static std::vector<std::string> resourceDirCandidates(const std::string& app, const std::string& argv0,
                                                        const std::string& compiledIn = "");
  // The first candidate that exists, or an empty string when none does.
  static std::string findResourceDir(const std::string& app, const std::string& argv0,
                                     const std::string& compiledIn = "");
  // The names of `required` that are not regular files under dir, in their order.
  static std::vector<std::string> missingFiles(const std::string& dir, const std::vector<std::string>& required);

 private:
  std::string docs_, resources_ = ".";
  bool writable_ = false;
  bool saveFailed_ = false;
};

}  // namespace engine
