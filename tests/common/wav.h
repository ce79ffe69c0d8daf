// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sound files for the tests: a mono 16-bit PCM WAV at the mixer's own rate, so the decoded
// length is exact (no resampling). The mixer reads the format from the bytes, so a WAV
// written under one of the game's ".mp3" names serves as that sound.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace testsupport {

inline void writeWav(const std::filesystem::path& path, int ms) {
  const int rate = 44100;
  const std::uint32_t frames = static_cast<std::uint32_t>(rate * ms / 1000);
  const std::uint32_t dataBytes = frames * 2;
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(dataBytes);
  std::vector<std::int16_t> samples(frames, 0);
  for (std::uint32_t i = 0; i < frames; ++i) samples[i] = static_cast<std::int16_t>((i % 100) * 200);
  f.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

}  // namespace testsupport
