// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PCM to MP3 with LAME, with the tag that tells gapless players the encoder delay.
#include <string>
#include <vector>

namespace audiogen {

constexpr int kRate = 44100;

// Mono when right is null. Samples are -1..1.
bool writeMp3(const std::string& path, const std::vector<float>& left, const std::vector<float>* right, int kbps);

}  // namespace audiogen
