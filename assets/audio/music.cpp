// SPDX-License-Identifier: GPL-3.0-or-later
// The tunes, written as notes: a chord progression and melody for each section, an
// arrangement (bass, accompaniment, pad, drums) and a form. FluidSynth plays them with the
// General MIDI soundfont.
#include "assets/audio/music.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "assets/audio/mp3.hpp"
#include "assets/common/gen.hpp"

namespace audiogen {

namespace {

// Turns the written tunes into stereo samples. renderTune has an Arranger walk the form twice and
// pile up timed notes, turns them into on and off events at sample positions, and feeds these to
// FluidSynth between short blocks of rendering; the second half is kept and levelled. Times are in
// beats until renderTune multiplies them by samplesPerBeat. The parts are tied together by channel
// number: 0 melody, 1 accompaniment, 2 pad, 3 bass, 4 the melody's octave doubling, 9 drums. The
// add calls and the program, volume and pan tables must agree on these.
enum class Bass { Root5, Bounce, Eighths, Walk };
enum class Comp { Arp, Offbeat, Block, Strum };
enum class Drums { None, Calypso, Pop, Soft, March, Driving };

// The melody has to add up to 32 beats, which fits eight entries in chords: melody() rejects other
// totals, while arrange() moves on four beats for each entry.
struct Section {
  std::vector<std::string> chords;  // one a bar; "Dm7,G7" splits a bar in halves
  std::string melody;               // "E5/1 G5/0.5 r/1 ...": note or rest, slash, beats
};

// The rows in tunes() fill this by position, so a field moved or inserted here shifts the values
// in every row. leadVel comes last because rows may leave it out.
struct Tune {
  double bpm;
  Section a, b;
  // 'A' plays section a and any other letter plays b.
  std::string form;                    // e.g. "AABA"
  int lead, comp, pad, bass, sparkle;  // GM programs; -1 for none
  Bass bassStyle;
  Comp compStyle;
  Drums drums;
  int leadVel = 96;
};

// Built on the first call and kept until the program ends, so the references that renderTune and
// Arranger hold stay valid.
const std::map<std::string, Tune>& tunes() {
  // One tune a row, as written.
  // clang-format off
  static const std::map<std::string, Tune> t = {
      {"nhacnen1",
       {112,
        {{"C", "F", "G7", "C", "Am", "F", "G7", "C"},
         "E5/1 G5/0.5 E5/0.5 C5/1 E5/1  F5/1.5 A5/0.5 F5/1 C5/1  D5/0.5 E5/0.5 F5/0.5 G5/0.5 B4/1 D5/1  C5/2 r/1 G4/1 "
         "A4/0.5 C5/0.5 E5/1 A5/1 G5/1  F5/1 A5/0.5 G5/0.5 F5/1 C5/1  D5/1 G5/1 F5/0.5 E5/0.5 D5/1  C5/3 r/1"},
        {{"F", "C", "Dm", "G", "F", "C", "G7", "C"},
         "A5/1 A5/0.5 G5/0.5 F5/1 A5/1  G5/1.5 E5/0.5 C5/2  F5/1 F5/0.5 E5/0.5 D5/1 F5/1  E5/1 D5/1 B4/2 "
         "A5/0.5 G5/0.5 A5/1 C6/1 A5/1  G5/1 E5/1 G5/1 C5/1  D5/0.5 E5/0.5 F5/1 E5/1 D5/1  C5/2 G4/1 C5/1"},
        "AABA", 114, 12, -1, 33, -1, Bass::Bounce, Comp::Offbeat, Drums::Calypso}},
      {"nhacnen2",
       {120,
        {{"F", "Bb", "C", "F", "Dm", "Bb", "C", "F"},
         "C5/0.5 F5/0.5 A5/1 G5/0.5 F5/0.5 G5/1  F5/1 D5/1 Bb4/2  C5/0.5 E5/0.5 G5/1 Bb5/1 A5/0.5 G5/0.5  A5/3 r/1 "
         "D5/0.5 F5/0.5 A5/1 D6/1 C6/1  Bb5/1 A5/0.5 G5/0.5 F5/1 D5/1  E5/1 G5/1 C6/1 Bb5/1  A5/2 F5/2"},
        {{"Bb", "F", "Gm", "C", "Am", "Dm", "G7", "C7"},
         "D6/1.5 C6/0.5 Bb5/1 F5/1  A5/1.5 G5/0.5 F5/2  G5/0.5 A5/0.5 Bb5/1 D5/1 G5/1  E5/2 C5/2 "
         "E5/1 A5/1 C6/1 A5/1  F5/1 A5/1 D6/1.5 C6/0.5  B5/1 G5/1 D5/1 F5/1  E5/1 G5/1 Bb5/1 C6/1"},
        "AABA", 11, 24, -1, 32, -1, Bass::Root5, Comp::Strum, Drums::Pop}},
      {"nhacnen3",
       {100,
        {{"Dm", "Em", "F", "Em", "Dm", "C", "Bb", "A"},
         "D5/1 F5/1 A5/1.5 G5/0.5  E5/1 G5/1 B5/2  A5/1 F5/1 C6/1.5 A5/0.5  G5/2 E5/2 "
         "F5/1 A5/1 D6/1 C6/0.5 A5/0.5  G5/1 E5/1 C5/2  D5/1 F5/1 Bb5/1 A5/0.5 G5/0.5  A5/2 C#5/2"},
        {{"Bb", "C", "Dm", "Am", "Bb", "C", "Gm", "A"},
         "F5/1.5 G5/0.5 A5/1 Bb5/1  C6/2 G5/2  A5/1 F5/1 D5/1 F5/1  E5/3 r/1 "
         "D6/1.5 C6/0.5 Bb5/1 A5/1  G5/1 A5/1 E5/2  D5/1 G5/1 Bb5/1 A5/0.5 G5/0.5  A5/3 r/1"},
        "ABAB", 73, 46, 49, 35, -1, Bass::Root5, Comp::Arp, Drums::Soft, 90}},
      {"nhacnen4",
       {126,
        {{"G", "C", "D", "G", "Em", "C", "A7", "D"},
         "D5/0.5 G5/0.5 B5/0.5 G5/0.5 D5/1 B4/1  C5/0.5 E5/0.5 G5/0.5 E5/0.5 C5/2  A4/0.5 D5/0.5 F#5/0.5 A5/0.5 G5/1 F#5/1  G5/2 D5/2 "
         "E5/0.5 G5/0.5 B5/1 A5/0.5 G5/0.5 E5/1  C5/0.5 E5/0.5 G5/1 E5/1 C5/1  C#5/0.5 E5/0.5 A5/1 G5/1 E5/1  F#5/2 D5/1 r/1"},
        {{"C", "G", "Am", "D", "C", "G", "D7", "G"},
         "E5/1 G5/1 C6/1.5 B5/0.5  B5/1 G5/1 D5/2  C5/1 E5/1 A5/1 G5/0.5 E5/0.5  F#5/2 A5/2 "
         "G5/0.5 F#5/0.5 E5/0.5 D5/0.5 C5/1 E5/1  D5/1 B4/1 G4/2  A4/0.5 B4/0.5 C5/0.5 D5/0.5 F#5/1 A5/1  G5/3 r/1"},
        "AABA", 71, 45, -1, 58, 8, Bass::Bounce, Comp::Strum, Drums::March}},
      {"nhacnenthuthach",
       {140,
        {{"Am", "Am", "F", "G", "Am", "Am", "Dm", "E"},
         "A4/0.5 C5/0.5 E5/0.5 A5/0.5 G5/0.5 E5/0.5 C5/0.5 E5/0.5  A5/1 B5/0.5 C6/0.5 B5/1 G5/1 "
         "F5/0.5 A5/0.5 C6/0.5 A5/0.5 F5/1 E5/1  D5/0.5 G5/0.5 B5/0.5 D6/0.5 B5/1 G5/1 "
         "A5/0.5 A5/0.5 C6/0.5 A5/0.5 E6/1 D6/1  C6/0.5 B5/0.5 A5/0.5 G5/0.5 A5/2 "
         "D5/0.5 F5/0.5 A5/0.5 D6/0.5 C6/1 A5/1  G#5/1 B5/1 E6/2"},
        {{"F", "G", "Em", "Am", "Dm", "F", "E", "E7"},
         "C6/1 A5/0.5 C6/0.5 F6/1 C6/1  D6/1 B5/0.5 D6/0.5 G6/1 D6/1  B5/0.5 G5/0.5 E5/0.5 G5/0.5 B5/1 E6/1  C6/1.5 B5/0.5 A5/2 "
         "F5/0.5 A5/0.5 D6/0.5 A5/0.5 F6/1 D6/1  C6/0.5 A5/0.5 F5/0.5 A5/0.5 C6/1 F6/1  E6/1 D6/0.5 C6/0.5 B5/1 G#5/1  E5/1 G#5/1 B5/1 D6/1"},
        "AABAB", 81, 48, 50, 38, -1, Bass::Eighths, Comp::Offbeat, Drums::Driving, 84}},
      {"menu",
       {96,
        {{"C", "Am", "F", "G", "C", "Am", "Dm", "G"},
         "G4/1 C5/1 E5/1 G5/1  A5/1.5 G5/0.5 E5/2  F5/1 A5/1 C6/1 A5/1  G5/3 r/1 "
         "E5/1 G5/1 C6/1.5 B5/0.5  A5/1 E5/1 C5/2  D5/1 F5/1 A5/1 C6/1  B5/2 G5/2"},
        {{"F", "G", "Em", "Am", "F", "G", "C", "C"},
         "A5/1 C6/1 A5/1 F5/1  G5/1 B5/1 D6/2  E6/1.5 D6/0.5 B5/1 G5/1  A5/2 E5/2 "
         "F5/1 A5/1 C6/1 D6/1  B5/1 G5/1 D5/2  E5/1 G5/1 C6/1 E6/1  C6/3 r/1"},
        "ABA", 4, 12, 89, 33, -1, Bass::Root5, Comp::Arp, Drums::Soft}},
      {"map",
       {108,
        {{"D", "G", "A", "D", "Bm", "G", "E7", "A"},
         "F#5/0.5 A5/0.5 D6/1 A5/1 F#5/1  G5/0.5 B5/0.5 D6/1 B5/1 G5/1  A5/0.5 C#6/0.5 E6/1 C#6/0.5 A5/0.5 E5/1  F#5/2 D5/2 "
         "B4/0.5 D5/0.5 F#5/1 B5/1 A5/1  G5/1 B5/1 D6/1 B5/1  G#5/1 B5/1 E6/1 D6/1  C#6/2 A5/2"},
        {{"G", "D", "Em", "A", "G", "D", "A7", "D"},
         "B5/1.5 A5/0.5 G5/1 B5/1  A5/1.5 F#5/0.5 D5/2  E5/1 G5/1 B5/1 E6/1  C#6/2 A5/2 "
         "D6/1 B5/1 G5/1 B5/1  A5/1 F#5/1 D5/1 F#5/1  E5/0.5 F#5/0.5 G5/0.5 A5/0.5 C#6/1 E6/1  D6/3 r/1"},
        "ABA", 13, 45, -1, 70, -1, Bass::Root5, Comp::Strum, Drums::March}},
      {"credits",
       {84,
        {{"F", "Am", "Bb", "C", "Dm", "Am", "Bb", "C"},
         "C5/1 F5/1 A5/1.5 G5/0.5  E5/1 A5/1 C6/2  D6/1 C6/0.5 Bb5/0.5 A5/1 F5/1  G5/3 r/1 "
         "A5/1 D6/1 F6/1.5 E6/0.5  C6/2 A5/2  Bb5/1 D6/1 F5/1 G5/1  G5/2 C5/2"},
        {{"Bb", "C", "Am", "Dm", "Gm", "C", "F", "F"},
         "D6/1.5 C6/0.5 Bb5/1 F5/1  E5/1 G5/1 C6/2  C6/1 A5/1 E5/1 A5/1  F5/1.5 E5/0.5 D5/2 "
         "Bb4/1 D5/1 G5/1 Bb5/1  A5/1 G5/1 E5/1 C5/1  F5/1 A5/1 C6/1 A5/1  F5/3 r/1"},
        "ABA", 0, 46, 48, 32, -1, Bass::Root5, Comp::Arp, Drums::None, 88}},
      {"angel",
       {132,
        {{"E", "A", "B", "E", "C#m", "A", "F#m", "B"},
         "B5/0.5 G#5/0.5 E5/0.5 G#5/0.5 B5/1 E6/1  C#6/0.5 A5/0.5 E5/0.5 A5/0.5 C#6/1 E6/1 "
         "D#6/0.5 B5/0.5 F#5/0.5 B5/0.5 D#6/1 F#6/1  E6/2 B5/2 "
         "C#6/0.5 E6/0.5 G#6/1 E6/1 C#6/1  A5/0.5 C#6/0.5 E6/1 C#6/1 A5/1  F#5/0.5 A5/0.5 C#6/1 A5/1 F#5/1  D#6/1 F#6/1 B6/2"},
        {{"A", "E", "F#m", "B", "A", "E", "B7", "E"},
         "C#6/1 E6/1 A6/1 E6/1  G#6/1 E6/1 B5/2  A5/0.5 C#6/0.5 F#6/1 E6/1 C#6/1  D#6/2 B5/2 "
         "E6/1 C#6/1 A5/1 C#6/1  B5/1 G#5/1 E5/1 G#5/1  F#5/0.5 A5/0.5 B5/0.5 D#6/0.5 F#6/1 A6/1  G#6/3 r/1"},
        "ABA", 9, 12, -1, 33, 10, Bass::Bounce, Comp::Arp, Drums::Pop, 92}},
  };
  // clang-format on
  return t;
}

// Beats count from the start of the first pass, so notes of the second pass begin at the loop
// length.
struct Note {
  double beat, length;
  int channel, key, velocity;
};

// Reads a capital A to G and its accidentals at i and leaves i just behind them, where the caller
// finds the octave or the chord quality. "Bb" gives 11 - 1 = 10.
int pitchClass(const std::string& s, std::size_t& i) {
  static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int pc = base[s[i] - 'A'];
  ++i;
  while (i < s.size() && (s[i] == '#' || s[i] == 'b')) pc += s[i++] == '#' ? 1 : -1;
  // Adding 12 first keeps a flattened C from going negative: -1 becomes 11.
  return (pc + 12) % 12;
}

// "C#5" -> 73
int midiOf(const std::string& s) {
  std::size_t i = 0;
  int pc = pitchClass(s, i);
  // Throws if no number follows the note name.
  int octave = std::stoi(s.substr(i));
  // Octave 4 starts at key 60, hence the + 1: "C6" gives 12 * 7 + 0 = 84.
  return 12 * (octave + 1) + pc;
}

// root is a pitch class from 0 to 11, with no octave; harmony() and voicing() each place it in
// their own range. intervals are semitones above it, with the third at index 1, where the walking
// bass looks for it.
struct Chord {
  int root;
  std::vector<int> intervals;
};

// The quality must match one of the listed suffixes exactly; anything else, the empty suffix
// included, keeps the major triad. "C#m" gives root 1 and {0, 3, 7}.
Chord chordOf(const std::string& s) {
  std::size_t i = 0;
  Chord c{pitchClass(s, i), {0, 4, 7}};
  std::string q = s.substr(i);
  if (q == "m")
    c.intervals = {0, 3, 7};
  else if (q == "7")
    c.intervals = {0, 4, 7, 10};
  else if (q == "m7")
    c.intervals = {0, 3, 7, 10};
  else if (q == "maj7")
    c.intervals = {0, 4, 7, 11};
  else if (q == "dim")
    c.intervals = {0, 3, 6};
  return c;
}

// Chord tones near a centre pitch, low to high.
std::vector<int> voicing(const Chord& c, int centre) {
  // Each tone is folded by octaves into the twelve keys from centre - 6 to centre + 5, so
  // successive chords stay close together. For F around 62 the tones 5, 9 and 12 become 65, 57 and
  // 60.
  std::vector<int> v;
  for (int iv : c.intervals) {
    int k = c.root + iv;
    while (k < centre - 6) k += 12;
    while (k >= centre + 6) k -= 12;
    v.push_back(k);
  }
  // Folding can put the third or fifth below the root, and the arpeggio and the strum need the
  // tones in rising order.
  std::sort(v.begin(), v.end());
  return v;
}

// Collects the notes of all parts in one list, in the order they are written and not by time;
// renderTune sorts them later. It only refers to the tune, which must outlive it.
struct Arranger {
  const Tune& tune;
  std::vector<Note> notes;
  assetgen::Rng rng{1234};
  // The lower bound is 1 because a velocity of 0 marks a note-off in renderTune's events.
  int vel(int v) { return std::clamp(v + rng.irange(-6, 6), 1, 127); }
  // Each note draws once from rng, so an added or removed note changes the velocities of those
  // after it.
  void add(double beat, double len, int ch, int key, int v) { notes.push_back({beat, len, ch, key, vel(v)}); }

  // Puts one section's lead line on channel 0 from the beat start. On a wrong length the notes are
  // already in the list, but renderTune then gives up before using them.
  bool melody(const std::string& text, double start, std::string* error) {
    std::istringstream in(text);
    std::string tok;
    double beat = 0;
    while (in >> tok) {
      auto slash = tok.find('/');
      double len = std::stod(tok.substr(slash + 1));
      std::string n = tok.substr(0, slash);
      if (n != "r") {
        int key = midiOf(n);
        // Sounding for 92 percent of the written length leaves a small gap, so repeated notes are
        // heard apart.
        add(start + beat, len * 0.92, 0, key, tune.leadVel);
        // The doubling is an octave up, half as long and at its own low velocity, whatever leadVel
        // says.
        if (tune.sparkle >= 0) add(start + beat, len * 0.5, 4, key + 12, 60);
      }
      // Rests move the clock on too, so they count towards the 32 beats.
      beat += len;
    }
    if (std::fabs(beat - 32) > 1e-9) {
      if (error) *error = "a melody section is " + std::to_string(beat) + " beats, not 32";
      return false;
    }
    return true;
  }

  // Writes bass, accompaniment and pad for one chord. beats is 4 for a whole bar and 2 for half of
  // a split one, and the patterns start afresh with each chord.
  void harmony(const Chord& c, double start, double beats, bool sectionStart) {
    int root = 36 + c.root;
    // Keeps the bass root between 32 and 43: G stays at 36 + 7 = 43, while A goes from 45 down to
    // 33.
    if (root > 43) root -= 12;
    int fifth = root + 7;
    switch (tune.bassStyle) {
      case Bass::Root5:
        add(start, beats / 2 * 0.95, 3, root, 92);
        // A two-beat chord has no room for the move to the fifth, so it repeats the root.
        add(start + beats / 2, beats / 2 * 0.95, 3, beats >= 4 ? fifth : root, 84);
        break;
      case Bass::Bounce:
        // Over four beats this gives root, fifth, root an octave up, fifth; a two-beat chord stops
        // after the first two.
        for (int i = 0; i < static_cast<int>(beats); ++i)
          add(start + i, 0.8, 3, i % 2 ? fifth : (i == 2 ? root + 12 : root), i % 2 ? 80 : 92);
        break;
      case Bass::Eighths:
        // Eighth notes on the root, with every fourth one an octave up and the ones on the beat
        // louder.
        for (int i = 0; i < static_cast<int>(beats * 2); ++i)
          add(start + i * 0.5, 0.4, 3, i % 4 == 3 ? root + 12 : root, i % 2 ? 78 : 96);
        break;
      case Bass::Walk: {
        int third = root + c.intervals[1];
        // Root, third, fifth and sixth, one a beat: 36, 40, 43, 45 for C.
        int seq[] = {root, third, fifth, fifth + 2};
        for (int i = 0; i < static_cast<int>(beats); ++i) add(start + i, 0.9, 3, seq[i % 4], 86);
      }
    }
    auto v = voicing(c, 62);
    switch (tune.compStyle) {
      case Comp::Arp: {
        // The chord tones and their octaves form one rising run, since voicing() spans less than
        // an octave.
        std::vector<int> up = v;
        for (int k : v) up.push_back(k + 12);
        for (int i = 0; i < static_cast<int>(beats * 2); ++i) {
          // Runs up and back down without repeating the top or bottom note. A triad gives 6 tones
          // and a cycle of 2 * 6 - 2 = 10, so the eight eighths of a bar take indices 0 1 2 3 4 5
          // 4 3.
          int idx = i % (2 * static_cast<int>(up.size()) - 2);
          if (idx >= static_cast<int>(up.size())) idx = 2 * static_cast<int>(up.size()) - 2 - idx;
          add(start + i * 0.5, 0.9, 1, up[idx], 62);
        }
        break;
      }
      case Comp::Offbeat:
        // Short chords half a beat after each beat, leaving the beat itself to the bass.
        for (int i = 0; i < static_cast<int>(beats); ++i)
          for (int k : v) add(start + i + 0.5, 0.22, 1, k, 64);
        break;
      case Comp::Block:
        for (int k : v) add(start, beats * 0.95, 1, k, 58);
        break;
      case Comp::Strum:
        // Each higher tone enters 0.015 beats after the one below, like a hand crossing strings;
        // at 120 bpm that is 7.5 ms.
        for (int i = 0; i < static_cast<int>(beats); ++i)
          for (std::size_t j = 0; j < v.size(); ++j) add(start + i + j * 0.015, 0.7, 1, v[j], i % 2 ? 54 : 66);
        break;
    }
    // Centred five semitones below the accompaniment and held for almost the whole chord.
    if (tune.pad >= 0)
      for (int k : voicing(c, 57)) add(start, beats * 0.98, 2, k, 50);
    (void)sectionStart;
  }

  // bar is the beat at which the bar starts, not its number. On channel 9 the key picks an
  // instrument instead of a pitch.
  void drums(double bar, bool sectionStart, bool sectionEnd) {
    auto hit = [&](double b, int key, int v) { add(bar + b, 0.2, 9, key, v); };
    switch (tune.drums) {
      case Drums::None: break;
      case Drums::Calypso:
        for (double b : {0.0, 1.5, 2.0}) hit(b, 36, 90);
        for (double b : {1.0, 3.0}) hit(b, 37, 70);
        for (int i = 0; i < 8; ++i) hit(i * 0.5, 70, i % 2 ? 45 : 60);
        for (double b : {0.5, 2.5, 3.5}) hit(b, 63, 60);
        hit(3.0, 64, 66);
        break;
      case Drums::Pop:
        for (double b : {0.0, 2.0, 2.5}) hit(b, 36, 92);
        for (double b : {1.0, 3.0}) hit(b, 38, 80), hit(b, 54, 55);
        for (int i = 0; i < 8; ++i) hit(i * 0.5, 42, i % 2 ? 45 : 62);
        break;
      case Drums::Soft:
        hit(0, 36, 70);
        hit(2, 37, 48);
        for (int i = 0; i < 8; ++i) hit(i * 0.5, 70, i % 2 ? 30 : 44);
        break;
      case Drums::March:
        for (double b : {0.0, 2.0}) hit(b, 36, 84);
        for (double b : {1.0, 3.0}) hit(b, 38, 66);
        // Two softer strokes lead into the next bar.
        hit(3.5, 38, 46);
        hit(3.75, 38, 40);
        for (int i = 0; i < 4; ++i) hit(i, 42, 44);
        break;
      case Drums::Driving:
        for (int i = 0; i < 4; ++i) hit(i, 36, 96);
        for (double b : {1.0, 3.0}) hit(b, 38, 92);
        for (int i = 0; i < 8; ++i) hit(i * 0.5, i % 2 ? 46 : 42, i % 2 ? 50 : 66);
        // The last bar of a section adds a fill on top of the usual pattern: four hits a quarter
        // beat apart from beat 3, two on key 47 and two on 45.
        if (sectionEnd)
          for (int i = 0; i < 4; ++i) hit(3 + i * 0.25, i < 2 ? 47 : 45, 90);
        break;
    }
    // Marks the first beat of each section, repeats included, because arrange() passes bar == 0
    // every time.
    if (sectionStart && tune.drums != Drums::None && tune.drums != Drums::Soft) hit(0, 49, 70);
  }

  // One pass through the form; returns its length in beats.
  double arrange(double offset, std::string* error) {
    // The offset puts the second pass directly behind the first in the same list.
    double beat = offset;
    for (char part : tune.form) {
      const Section& s = part == 'A' ? tune.a : tune.b;
      // -1 cannot be mistaken for a length, which is never negative.
      if (!melody(s.melody, beat, error)) return -1;
      for (std::size_t bar = 0; bar < s.chords.size(); ++bar) {
        std::string spec = s.chords[bar];
        auto comma = spec.find(',');
        // A bar with a comma holds two chords of two beats each; only the first can be the section
        // start.
        if (comma == std::string::npos) {
          harmony(chordOf(spec), beat + bar * 4, 4, bar == 0);
        } else {
          harmony(chordOf(spec.substr(0, comma)), beat + bar * 4, 2, bar == 0);
          harmony(chordOf(spec.substr(comma + 1)), beat + bar * 4 + 2, 2, false);
        }
        drums(beat + bar * 4, bar == 0, bar + 1 == s.chords.size());
      }
      // Advances by the chords and not by the melody, so the two must cover the same number of
      // beats.
      beat += 4.0 * s.chords.size();
    }
    return beat - offset;
  }
};

// Swallows FluidSynth's own messages; failures are reported through renderTune's error text.
void quietLog(int, const char*, void*) {}

}  // namespace

// out is written only after everything has succeeded; on failure it is left alone and error, if
// given, says why. The melody check happens before any FluidSynth object exists, so the early
// returns have nothing to free.
bool renderTune(const std::string& name, Stereo& out, std::string* error) {
  auto it = tunes().find(name);
  if (it == tunes().end()) {
    if (error) *error = "no tune " + name;
    return false;
  }
  const Tune& tune = it->second;
  Arranger arr{tune, {}};
  // Two passes back to back: the second one, with the first one's reverb and release
  // sounding into it, is exactly what a looping player hears.
  double loopBeats = arr.arrange(0, error);
  if (loopBeats < 0 || arr.arrange(loopBeats, error) < 0) return false;
  // At 120 bpm a beat is 0.5 s, or 22050 samples. A form of four sections, 128 beats, then makes a
  // loop of 2822400 samples.
  const double samplesPerBeat = 60.0 / tune.bpm * kRate;
  const std::size_t loopLen = static_cast<std::size_t>(std::llround(loopBeats * samplesPerBeat));

  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid_set_log_function(level, quietLog, nullptr);
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", kRate);
  fluid_settings_setnum(settings, "synth.gain", 0.4);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_settings_setint(settings, "synth.reverb.active", 1);
  fluid_settings_setint(settings, "synth.chorus.active", 1);
  fluid_synth_t* synth = new_fluid_synth(settings);
  std::string font;
  // The first path that exists is used; the second is tried only if the first is absent.
  for (const char* f : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2"})
    if (std::filesystem::exists(f)) {
      font = f;
      break;
    }
  if (font.empty() || fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
    if (error) *error = "cannot load the General MIDI soundfont";
    // The synth uses the settings, so it has to be deleted before them, here and after rendering.
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return false;
  }
  // All three tables are indexed by channel, in the order the parts are numbered.
  const int programs[5] = {tune.lead, tune.comp, tune.pad, tune.bass, tune.sparkle};
  const int volume[5] = {104, 82, 70, 100, 56};
  const int pan[5] = {64, 44, 84, 64, 90};
  for (int ch = 0; ch < 5; ++ch) {
    if (programs[ch] >= 0) fluid_synth_program_change(synth, ch, programs[ch]);
    // Controllers 7, 10 and 91 are volume, pan and reverb send. Pan 64 is the centre, where melody
    // and bass sit, and the bass gets less reverb than the other parts.
    fluid_synth_cc(synth, ch, 7, volume[ch]);
    fluid_synth_cc(synth, ch, 10, pan[ch]);
    fluid_synth_cc(synth, ch, 91, ch == 3 ? 20 : 55);
  }
  fluid_synth_cc(synth, 9, 7, 90);
  fluid_synth_cc(synth, 9, 91, 30);

  struct Event {
    std::size_t at;
    int ch, key, vel;  // vel 0: off
  };
  std::vector<Event> events;
  for (const auto& n : arr.notes) {
    if (n.channel == 2 && programs[2] < 0) continue;
    if (n.channel == 4 && programs[4] < 0) continue;
    std::size_t on = static_cast<std::size_t>(std::llround(n.beat * samplesPerBeat));
    // The end is rounded from its own beat and not from a rounded length, so rounding errors do
    // not add up.
    std::size_t off = static_cast<std::size_t>(std::llround((n.beat + n.length) * samplesPerBeat));
    events.push_back({on, n.channel, n.key, n.velocity});
    events.push_back({off, n.channel, n.key, 0});
  }
  // At the same sample, offs go before ons. Otherwise the end of one note could cut off a new note
  // on the same key that starts at that moment.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.at < b.at || (a.at == b.at && a.vel == 0 && b.vel != 0);
  });
  const std::size_t total = 2 * loopLen;
  std::vector<float> l(total), r(total);
  std::size_t pos = 0, e = 0;
  // Sends the events that are due, then renders up to the next one, so notes start on their exact
  // sample and not on a block edge.
  while (pos < total) {
    while (e < events.size() && events[e].at <= pos) {
      const Event& ev = events[e++];
      if (ev.vel > 0)
        fluid_synth_noteon(synth, ev.ch, ev.key, ev.vel);
      else
        fluid_synth_noteoff(synth, ev.ch, ev.key);
    }
    std::size_t next = e < events.size() ? std::min(events[e].at, total) : total;
    // With pos at 1000 and the next event at 1700, this renders 512 samples and then 188. The
    // minimum of 1 makes sure the loop always moves on.
    std::size_t n = std::max<std::size_t>(1, std::min<std::size_t>(next - pos, 512));
    n = std::min(n, total - pos);
    fluid_synth_write_float(synth, static_cast<int>(n), l.data(), static_cast<int>(pos), 1, r.data(),
                            static_cast<int>(pos), 1);
    pos += n;
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  // Drops the first pass, which began from silence and served only to leave its tails ringing into
  // the second.
  out.left.assign(l.begin() + loopLen, l.end());
  out.right.assign(r.begin() + loopLen, r.end());

  // Loudness: every tune to the same RMS, with a soft limit on the rare peaks.
  double sum = 0;
  for (std::size_t i = 0; i < out.left.size(); ++i) sum += out.left[i] * out.left[i] + out.right[i] * out.right[i];
  // The sum covers both channels, hence twice the sample count.
  double rms = std::sqrt(sum / (2.0 * out.left.size()));
  const double target = 0.13;
  // A silent render keeps gain 1 instead of dividing by zero; an RMS of 0.065 gives gain 2.
  double gain = rms > 0 ? target / rms : 1;
  auto limit = [](double x) {
    const double knee = 0.8;
    double a = std::fabs(x);
    if (a <= knee) return x;
    // tanh squeezes whatever lies above the knee into the remaining 0.2, so the result cannot pass
    // 0.98: an input of 1.2 comes out near 0.973.
    double y = knee + (1 - knee) * std::tanh((a - knee) / (1 - knee));
    return x < 0 ? -y * 0.98 : y * 0.98;
  };
  // Both channels share one gain, which keeps the stereo balance.
  for (auto* ch : {&out.left, &out.right})
    for (float& v : *ch) v = static_cast<float>(limit(v * gain));
  return true;
}

}  // namespace audiogen
