// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/common/manifest.hpp"

#include <fstream>
#include <sstream>

namespace assetgen {

// Turns manifest text into a list of entries, one per line of whitespace-separated fields.
// loadManifest reads the file and passes its text to parseManifest, which checks each line and
// stops at the first bad one, so a caller gets the whole list or none. Text with no entries gives
// an empty list, not an error.
std::optional<std::vector<Entry>> parseManifest(const std::string& text, std::string* error) {
  std::vector<Entry> out;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    Entry e;
    std::string size, extra;
    fields >> e.job >> e.path >> size >> e.atlas >> extra;
    // Only without an atlas: with one, the word stays in size and fails the check for an 'x'.
    if (size == "single" && e.atlas.empty()) {
      e.single = true;
      size.clear();
    }
    bool ok = !e.job.empty() && !e.path.empty() && extra.empty() &&
              (e.atlas.empty() || (e.atlas.rfind("atlas/", 0) == 0 && e.atlas.size() > 6 &&
                                   e.atlas.find_first_of("./", 6) == std::string::npos));
    if (ok && !size.empty()) {
      auto x = size.find('x');
      ok = x != std::string::npos && x > 0 && x + 1 < size.size();
      if (ok) {
        try {
          std::size_t used = 0;
          e.width = std::stoi(size.substr(0, x), &used);
          // Rejects trailing characters: in 12ax34 the 'x' is at 3 but only 2 were read.
          ok = used == x;
          e.height = std::stoi(size.substr(x + 1), &used);
          ok = ok && used == size.size() - x - 1 && e.width > 0 && e.height > 0;
        } catch (...) {
          ok = false;
        }
      }
    }
    if (!ok) {
      if (error) *error = "manifest line " + std::to_string(lineNo) + ": " + line;
      return std::nullopt;
    }
    out.push_back(e);
  }
  return out;
}

std::optional<std::vector<Entry>> loadManifest(const std::string& file, std::string* error) {
  std::ifstream f(file, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot read " + file;
    return std::nullopt;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return parseManifest(ss.str(), error);
}

}  // namespace assetgen
