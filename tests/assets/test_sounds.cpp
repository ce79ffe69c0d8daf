// SPDX-License-Identifier: GPL-3.0-or-later
// Every sound decodes through the mixer the game uses, with a length that suits its use,
// clean ends, and levels that match within its kind.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "asset_files.hpp"

namespace {

struct Sound {
  std::string name;
  double seconds = 0, peak = 0, rms = 0, head = 0, tail = 0, seam = 0, step = 0,
         leading = 0;  // head, tail: largest level in the first / last 0.25 ms
};

class Sounds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No sound card is needed: decoding only.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_AUDIO);
    Mix_Init(MIX_INIT_MP3);
    opened_ = Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
  }
  static void TearDownTestSuite() {
    if (opened_) Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
  }
  static Sound load(const std::string& path) {
    Sound s;
    s.name = path;
    Mix_Chunk* c = Mix_LoadWAV((std::string(REEFBITE_RESOURCE_DIR) + "/" + path).c_str());
    if (!c) return s;
    const auto* pcm = reinterpret_cast<const Sint16*>(c->abuf);
    std::size_t n = c->alen / 2;
    // The decoder's start-up delay is silence, not part of the sound: skip leading zeros.
    std::size_t first = 0;
    while (first < n && pcm[first] == 0) ++first;
    std::size_t last = n;
    while (last > first && pcm[last - 1] == 0) --last;
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) {
      double v = std::fabs(pcm[i] / 32768.0);
      s.peak = std::max(s.peak, v);
      sum += v * v;
      if (i < first + 2 * 11) s.head = std::max(s.head, v);
      if (i + 2 * 11 >= last) s.tail = std::max(s.tail, v);
    }
    s.seconds = n / 2.0 / 44100.0;
    s.leading = first / 2.0 / 44100.0;
    // Played as a loop, the last frame is followed by the first: that step against the usual one.
    if (n >= 4) {
      for (int ch = 0; ch < 2; ++ch) s.seam = std::max(s.seam, std::fabs(pcm[ch] - pcm[n - 2 + ch]) / 32768.0);
      double steps = 0;
      for (std::size_t i = 2; i < n; ++i) steps += std::fabs(pcm[i] - pcm[i - 2]) / 32768.0;
      s.step = steps / (n - 2);
    }
    s.rms = last > first ? std::sqrt(sum / (last - first)) : 0;
    Mix_FreeChunk(c);
    return s;
  }
  static bool opened_;
};
bool Sounds::opened_ = false;

bool isMusic(const assettest::Entry& e) { return e.job.rfind("music-", 0) == 0; }

}  // namespace

TEST_F(Sounds, EffectsAreShortCleanAndEquallyLoud) {
  ASSERT_TRUE(opened_) << Mix_GetError();
  int count = 0;
  for (const auto& e : assettest::readManifest(REEFBITE_ASSET_MANIFEST)) {
    if (e.job != "sfx") continue;
    ++count;
    Sound s = load(e.path);
    SCOPED_TRACE(e.path);
    EXPECT_GT(s.seconds, 0.03);
    EXPECT_LT(s.seconds, 4.5);
    // Peak-normalised together, just under full scale (MP3 adds a little overshoot).
    EXPECT_NEAR(20 * std::log10(std::max(s.peak, 1e-6)), -1.0, 1.5);
    EXPECT_LT(s.head, 0.1) << "starts with a click";
    EXPECT_LT(s.tail, 0.05) << "ends with a click";
  }
  EXPECT_EQ(count, 18);
}

TEST_F(Sounds, TunesLastLongEnoughAndMatchInLoudness) {
  ASSERT_TRUE(opened_) << Mix_GetError();
  std::vector<Sound> tunes;
  for (const auto& e : assettest::readManifest(REEFBITE_ASSET_MANIFEST))
    if (isMusic(e)) tunes.push_back(load(e.path));
  ASSERT_EQ(tunes.size(), 9u);
  double lo = 1, hi = 0;
  for (const auto& s : tunes) {
    SCOPED_TRACE(s.name);
    EXPECT_GE(s.seconds, 40);
    EXPECT_LE(s.seconds, 91);
    EXPECT_LT(s.peak, 1.0);
    // The decoder honours the gapless tag: no silence in front, and the end runs into the start.
    EXPECT_LT(s.leading, 0.005);
    EXPECT_LT(s.seam, std::max(0.03, 10 * s.step)) << "the loop clicks";
    lo = std::min(lo, s.rms);
    hi = std::max(hi, s.rms);
  }
  EXPECT_LT(20 * std::log10(hi / lo), 2.0) << "loudness differs between tunes";
}
