// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

namespace audiogen {

// Synthesises the named effect (mono, kRate); empty when the name is unknown.
std::vector<float> effect(const std::string& name);
// Fades the ends so nothing clicks, and scales the peak to the given level.
void finish(std::vector<float>& s, double peak, double fadeInMs = 3, double fadeOutMs = 20);

}  // namespace audiogen
