// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

namespace audiogen {

struct Stereo {
  std::vector<float> left, right;
};

// Renders the named tune as one seamless loop (its end runs straight into its start);
// returns false when the name is unknown or the soundfont cannot be read.
bool renderTune(const std::string& name, Stereo& out, std::string* error);

}  // namespace audiogen
