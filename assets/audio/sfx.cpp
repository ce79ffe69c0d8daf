// SPDX-License-Identifier: GPL-3.0-or-later
// Sound effects, synthesised from sines, noise and simple filters.
#include "assets/audio/sfx.hpp"

#include <cmath>
#include <functional>

#include "assets/audio/mp3.hpp"
#include "assets/common/gen.hpp"

namespace audiogen {

namespace {

using Buf = std::vector<float>;

// Builds each effect by mixing short layers into one mono buffer. effect picks a recipe by name,
// makes a silent buffer and lets tone, noise and the helpers built on them add samples at given
// start times. Pitch and level are functions of the seconds since the layer began, not since the
// buffer began. Layers simply sum and may pass full scale until finish sets the peak, so the
// levels in a recipe matter only relative to each other.
Buf silence(double seconds) { return Buf(static_cast<std::size_t>(seconds * kRate), 0.0f); }

// Rises in a straight line to 1 over attack seconds, then falls by a factor of e every decay
// seconds. With attack 0.002 and decay 0.04 the level at 0.042 s is about 0.37.
double env(double t, double attack, double decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// Adds a tone whose frequency follows freq(t) and whose level follows amp(t).
void tone(Buf& b, double start, double length, const std::function<double(double)>& freq,
          const std::function<double(double)>& amp, int harmonics = 1, double bright = 0.5) {
  double phase = 0;
  std::size_t s0 = static_cast<std::size_t>(start * kRate);
  std::size_t n = static_cast<std::size_t>(length * kRate);
  // Samples past the end of the buffer are dropped, so a layer may be longer than the room left
  // for it.
  for (std::size_t i = 0; i < n && s0 + i < b.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // Adding up the phase step by step keeps the wave unbroken when freq slides or jumps.
    phase += 2 * M_PI * freq(t) / kRate;
    double v = 0, g = 1;
    for (int h = 1; h <= harmonics; ++h, g *= bright) v += g * std::sin(phase * h);
    b[s0 + i] += static_cast<float>(v * amp(t));
  }
}

// A bell-like partial set (FM-free): a few inharmonic partials with their own decays.
void bell(Buf& b, double start, double f, double level, double decay) {
  const double ratio[] = {1, 2.0, 3.01, 4.2, 5.43};
  const double lv[] = {1, 0.5, 0.3, 0.18, 0.1};
  // Higher partials die sooner: with decay 0.5 the first falls with 0.5 s and the fifth with 0.5 /
  // 3.4, about 0.15 s.
  for (int k = 0; k < 5; ++k)
    tone(
        b, start, decay * 5, [&, k](double) { return f * ratio[k]; },
        [&, k](double t) { return level * lv[k] * env(t, 0.002, decay / (1 + k * 0.6)); });
}

// Filtered noise: a one-pole low-pass whose cutoff follows cutoff(t).
void noise(Buf& b, double start, double length, std::uint64_t seed, const std::function<double(double)>& cutoff,
           const std::function<double(double)>& amp) {
  assetgen::Rng rng(seed);
  double y = 0, y2 = 0;
  std::size_t s0 = static_cast<std::size_t>(start * kRate);
  std::size_t n = static_cast<std::size_t>(length * kRate);
  for (std::size_t i = 0; i < n && s0 + i < b.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // The share of the gap to the input that the filter closes in one sample, worked out anew each
    // time so the cutoff can move.
    double a = 1 - std::exp(-2 * M_PI * cutoff(t) / kRate);
    double x = rng.range(-1, 1);
    y += a * (x - y);
    // A second run through the same filter steepens the slope above the cutoff.
    y2 += a * (y - y2);
    b[s0 + i] += static_cast<float>(y2 * amp(t));
  }
}

// Key 69 is 440 Hz and 12 keys double the frequency, so 81 gives 880.
double note(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A bubble: a sine whose pitch rises quickly as it closes.
void blip(Buf& b, double start, double f, double level, double len) {
  // The pitch climbs from f to 3.5 times f, and the level has mostly died away by then.
  tone(
      b, start, len, [=](double t) { return f * (1 + 2.5 * t / len); },
      [=](double t) { return level * env(t, 0.003, len / 3); });
}

// The pitch glides by equal ratios: eat1 goes from 520 to 180 Hz and passes about 306 Hz halfway.
// crunch sets the level of the noise burst at the start.
Buf gulp(double f0, double f1, double len, double crunch) {
  Buf b = silence(len + 0.1);
  tone(
      b, 0, len, [=](double t) { return f0 * std::pow(f1 / f0, t / len); },
      [=](double t) { return 0.9 * env(t, 0.005, len / 2.5); }, 3, 0.35);
  noise(
      b, 0, 0.06, 11, [](double) { return 3000; }, [=](double t) { return crunch * env(t, 0.001, 0.015); });
  blip(b, len * 0.6, f0 * 1.4, 0.25, 0.05);
  return b;
}

Buf chime(const std::vector<double>& notes, double step, double decay, double level) {
  Buf b = silence(step * notes.size() + decay * 4);
  for (std::size_t i = 0; i < notes.size(); ++i) bell(b, i * step, note(notes[i]), level, decay);
  return b;
}

// Brass-like tones for the jingles: several harmonics with a slow attack and vibrato.
void horn(Buf& b, double start, double len, double midi, double level) {
  // The level holds until len, and the extra 0.3 s carries the release. The vibrato takes a third
  // of a second to reach its full 0.4 percent, so short notes stay nearly steady.
  double f = note(midi);
  tone(
      b, start, len + 0.3,
      [=](double t) { return f * (1 + 0.004 * std::sin(2 * M_PI * 5.5 * t) * std::min(1.0, t * 3)); },
      [=](double t) { return level * (t < 0.03 ? t / 0.03 : 1.0) * (t < len ? 1.0 : std::exp(-(t - len) / 0.08)); }, 6,
      0.55);
}

}  // namespace

// Names must match exactly; an unknown one gives an empty buffer, which the caller takes as
// failure.
Buf effect(const std::string& name) {
  if (name == "eat1") return gulp(520, 180, 0.14, 0.25);
  if (name == "eat2") return gulp(420, 130, 0.2, 0.35);
  if (name == "eat3") {
    Buf b = gulp(300, 80, 0.3, 0.6);
    noise(
        b, 0.02, 0.12, 12, [](double t) { return 5000 - 30000 * t; },
        [](double t) { return 0.5 * env(t, 0.002, 0.04); });
    return b;
  }
  if (name == "eatstar") return chime({84, 88, 91, 96}, 0.06, 0.25, 0.45);
  if (name == "eat1Up") {
    Buf b = silence(0.9);
    const double seq[] = {79, 84, 88, 91, 96};
    for (int i = 0; i < 5; ++i)
      tone(
          b, i * 0.07, 0.2, [=](double) { return note(seq[i]); }, [](double t) { return 0.5 * env(t, 0.004, 0.08); }, 5,
          0.5);
    bell(b, 0.35, note(96), 0.4, 0.3);
    return b;
  }
  if (name == "complete") {
    // Da-da-da-daaa in C major, ending on a full chord.
    Buf b = silence(2.4);
    const double seq[][2] = {{67, 0.0}, {72, 0.15}, {76, 0.3}, {79, 0.45}};
    for (auto& s : seq) horn(b, s[1], 0.13, s[0], 0.28);
    for (double m : {72.0, 76.0, 79.0, 84.0}) horn(b, 0.62, 1.1, m, 0.2);
    bell(b, 0.62, note(96), 0.25, 0.5);
    return b;
  }
  if (name == "gameover") {
    Buf b = silence(2.8);
    // Each row is key, start and length. The keys fall a semitone at a time and sound an octave
    // below what is written.
    const double seq[][3] = {{67, 0.0, 0.35}, {66, 0.45, 0.35}, {65, 0.9, 0.35}, {64, 1.35, 1.0}};
    for (auto& s : seq) horn(b, s[1], s[2], s[0] - 12, 0.32);
    for (double m : {52.0, 55.0, 60.0}) horn(b, 1.35, 1.0, m - 12, 0.14);
    return b;
  }
  if (name == "sorry") {
    // Two sliding, falling notes: "wah-wah".
    Buf b = silence(1.4);
    for (int k = 0; k < 2; ++k) {
      double f = note(k ? 58 : 62);
      tone(
          b, k * 0.45, 0.5, [=](double t) { return f * (1 - 0.08 * t); },
          [=](double t) {
            // The last factor swings the level between 0.2 and 1.0 four times a second.
            return 0.5 * (t < 0.04 ? t / 0.04 : 1.0) * std::exp(-t / 0.35) * (0.6 + 0.4 * std::sin(2 * M_PI * 4 * t));
          },
          6, 0.6);
    }
    return b;
  }
  if (name == "warning") {
    Buf b = silence(1.3);
    // The pitch sweeps between 500 and 1020 Hz every 0.4 s, and the quarter-turn shift starts it
    // at the bottom.
    tone(
        b, 0, 1.2, [](double t) { return 760 + 260 * std::sin(2 * M_PI * 2.5 * t - M_PI / 2); },
        [](double t) { return 0.45 * std::min(1.0, t * 20) * std::min(1.0, (1.2 - t) * 10); }, 4, 0.45);
    return b;
  }
  if (name == "botno" || name == "soap") {
    // Bursting bubbles: bright pops with a short rising chirp.
    Buf b = silence(name == "soap" ? 0.35 : 0.5);
    int pops = name == "soap" ? 1 : 4;
    assetgen::Rng rng(name == "soap" ? 21 : 22);
    for (int i = 0; i < pops; ++i) {
      // The random delay is shorter than the 0.08 s step, so the pops stay in order but are not
      // evenly spaced.
      double t0 = i * 0.08 + rng.range(0, 0.03);
      noise(
          b, t0, 0.02, 30 + i, [](double) { return 8000; }, [](double t) { return 0.5 * env(t, 0.0005, 0.004); });
      blip(b, t0 + 0.003, rng.range(700, 1200), 0.5, 0.06);
    }
    if (name == "soap") bell(b, 0.04, note(100), 0.12, 0.08);
    return b;
  }
  if (name == "no") {
    // A bomb: a low thump under a burst of noise that darkens as it dies.
    Buf b = silence(1.1);
    // The pitch drops from 125 Hz to about 62 Hz over the 0.6 s.
    tone(
        b, 0, 0.6, [](double t) { return 90 * std::exp(-t * 2) + 35; },
        [](double t) { return 0.9 * env(t, 0.003, 0.18); });
    noise(
        b, 0, 1.0, 40, [](double t) { return 200 + 5000 * std::exp(-t * 5); },
        [](double t) { return 1.6 * env(t, 0.002, 0.22); });
    return b;
  }
  if (name == "tangtruong") {
    // Growing: a rising sweep with sparkles on top.
    Buf b = silence(1.2);
    // Two octaves in equal ratios: 220 Hz at first, 440 at 0.4 s, 880 at the end.
    tone(
        b, 0, 0.8, [](double t) { return 220 * std::pow(4.0, t / 0.8); },
        [](double t) { return 0.35 * std::min(1.0, t * 8) * std::min(1.0, (0.8 - t) * 6); }, 5, 0.5);
    const double seq[] = {84, 88, 91, 96, 100};
    for (int i = 0; i < 5; ++i) bell(b, 0.15 + i * 0.12, note(seq[i]), 0.2, 0.2);
    return b;
  }
  if (name == "songdanh") {
    // A wave washing in and drawing back.
    Buf b = silence(3.6);
    noise(
        b, 0, 3.5, 50, [](double t) { return 300 + 1800 * std::sin(M_PI * t / 3.5); },
        [](double t) {
          double x = std::sin(M_PI * t / 3.5);
          return 1.6 * x * x;
        });
    // A thin, brighter layer that crests at 2.0 s, just after the main wave's crest at 1.75 s.
    noise(
        b, 0.8, 2.4, 51, [](double) { return 6000; },
        [](double t) {
          double x = std::sin(M_PI * t / 2.4);
          return 0.12 * x * x * x;
        });
    return b;
  }
  if (name == "botnuoc") {
    Buf b = silence(1.6);
    assetgen::Rng rng(60);
    // The last bubble can start at 1.3 s and last 0.09 s, which fits the buffer.
    for (int i = 0; i < 9; ++i)
      blip(b, rng.range(0, 1.3), rng.range(400, 1100), rng.range(0.2, 0.45), rng.range(0.04, 0.09));
    return b;
  }
  if (name == "touch") {
    Buf b = silence(0.12);
    blip(b, 0, 600, 0.6, 0.05);
    noise(
        b, 0, 0.01, 70, [](double) { return 6000; }, [](double t) { return 0.2 * env(t, 0.0003, 0.003); });
    return b;
  }
  if (name == "click2") {
    Buf b = silence(0.08);
    noise(
        b, 0, 0.02, 80, [](double) { return 9000; }, [](double t) { return 0.7 * env(t, 0.0002, 0.004); });
    tone(
        b, 0, 0.04, [](double) { return 1800; }, [](double t) { return 0.35 * env(t, 0.0005, 0.008); });
    return b;
  }
  if (name == "select") {
    Buf b = silence(0.15);
    tone(
        b, 0, 0.1, [](double t) { return t < 0.04 ? 880 : 1320; }, [](double t) { return 0.4 * env(t, 0.002, 0.04); },
        2, 0.3);
    return b;
  }
  return {};
}

// Works in place and fades before it measures, so peak is the level of the finished sound. A fade
// of zero length skips its loop and never divides by zero.
void finish(Buf& s, double peak, double fadeInMs, double fadeOutMs) {
  std::size_t in = static_cast<std::size_t>(fadeInMs * kRate / 1000),
              out = static_cast<std::size_t>(fadeOutMs * kRate / 1000);
  for (std::size_t i = 0; i < in && i < s.size(); ++i) s[i] *= static_cast<float>(static_cast<double>(i) / in);
  for (std::size_t i = 0; i < out && i < s.size(); ++i)
    s[s.size() - 1 - i] *= static_cast<float>(static_cast<double>(i) / out);
  // Trim silence at the end, keeping the fade.
  double m = 0;
  for (float v : s) m = std::max(m, static_cast<double>(std::fabs(v)));
  // A silent buffer stays as it is, since there is no peak to divide by.
  if (m > 0)
    for (float& v : s) v = static_cast<float>(v * peak / m);
}

}  // namespace audiogen
