// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/log.h"

#include <cstdio>
#include <string>

namespace engine {
namespace {
// Sends each line to a replaceable sink or, when none is set, to stderr. The static is built on
// first use, so logging also works during static initialisation.
std::function<void(const std::string&)>& sink() {
  static std::function<void(const std::string&)> s;
  return s;
}
}  // namespace

void setLogSink(std::function<void(const std::string&)> s) { sink() = std::move(s); }

void log(std::string_view line) {
  std::string s(line);
  if (auto& f = sink()) {
    f(s);
    return;
  }
  std::fprintf(stderr, "%s\n", s.c_str());
}

}  // namespace engine
