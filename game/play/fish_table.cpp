// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/fish_table.h"

#include "game/support/lib_function_text.h"

namespace game::classFish {

namespace {

// Holds the fixed table of fish types and answers lookups by type and size level. The rows are
// built once, on first use, from compact specs, and their position in the table is the key: type n
// sits at index n - 1. The lookups go through get(), which returns null for an unknown type, and
// the size lookups turn that into an empty result.
std::vector<int> range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

std::vector<Scale> scales(std::initializer_list<double> s) {
  std::vector<Scale> v;
  for (double d : s) v.push_back({d, d});
  return v;
}

// The rows in build() fill this by position, so reordering fields means reordering every row. An
// empty speedRun makes a school fish dash at its default of 10.
struct Spec {
  int type, numImg, levelFish;
  std::vector<int> swim;
  std::optional<std::vector<int>> slew, eat;
  double speedFrameSwim, velocity;
  std::optional<double> speedRun;
  std::vector<Scale> sizeBoot;
  std::optional<std::vector<Scale>> sizePlayer;
};

Row makeRow(Spec s) {
  Row r;
  r.type = s.type;
  r.numImg = s.numImg;
  r.pathImg = "img_fish" + std::to_string(s.type) + "_.png";
  r.levelFish = s.levelFish;
  r.frameSwim = std::move(s.swim);
  r.frameSlew = std::move(s.slew);
  r.frameEat = std::move(s.eat);
  r.speedFrameSwim = s.speedFrameSwim;
  r.velocity = s.velocity;
  r.speedRun = s.speedRun;
  r.sizeBoot = std::move(s.sizeBoot);
  r.sizePlayer = std::move(s.sizePlayer);
  return r;
}

// Rows must stay in type order without gaps, and their number must match kCount, because get()
// indexes by type without comparing it.
std::vector<Row> build() {
  const auto none = std::nullopt;
  std::vector<Row> v;
  // type, numImg, levelFish, swim, slew, eat, speedFrameSwim, velocity, speedRun, sizeBoot, sizePlayer
  v.push_back(
      makeRow({1, 27, 2, range(1, 15), range(16, 20), range(21, 27), 0.8, 5, 10, scales({0.22, 0.42, 0.7}), none}));
  v.push_back(
      makeRow({2, 21, 3, range(1, 11), range(12, 15), range(16, 21), 0.2, 5, 10, scales({0.25, 0.46, 0.72}), none}));
  v.push_back(
      makeRow({3, 24, 3, range(1, 15), range(16, 19), range(20, 24), 0.8, 5, 10, scales({0.17, 0.31, 0.52}), none}));
  v.push_back(makeRow({4, 26, 2, range(1, 15), range(16, 20), range(21, 26), 0.8, 5, 10, scales({0.25, 0.44, 0.75}),
                       scales({0.35, 0.62, 0.9})}));
  // range(1, 1) is a one-frame eat animation, not a missing one: a biting fish still plays it,
  // whereas none leaves the swim animation running.
  v.push_back(makeRow({5, 26, 1, range(1, 15), range(16, 26), range(1, 1), 0.8, 5, 10, scales({0.55, 1, 2}), none}));
  v.push_back(
      makeRow({6, 26, 1, range(1, 15), range(16, 26), range(1, 1), 0.8, 5, 10, scales({0.74, 1.4, 2.6}), none}));
  v.push_back(
      makeRow({7, 24, 2, range(1, 14), range(15, 19), range(20, 24), 0.8, 5, 10, scales({0.34, 0.62, 1.03}), none}));
  v.push_back(makeRow({8, 24, 2, range(2, 15), range(16, 19), range(20, 24), 0.8, 5, 10, scales({0.19, 0.37, 0.61}),
                       scales({0.28, 0.48, 0.75})}));
  v.push_back(makeRow({9, 24, 2, range(1, 13), range(14, 18), range(19, 24), 0.8, 5, 10, scales({0.28, 0.53, 0.87}),
                       scales({0.4, 0.7, 1.1})}));
  // Types 10 to 13 have level 4 and a single size, which bootScale() returns for whatever level is
  // asked.
  v.push_back(makeRow({10, 13, 4, range(1, 8), none, range(9, 13), 0.8, 28, none, scales({1.2}), none}));
  v.push_back(makeRow({11, 16, 4, range(1, 16), none, none, 0.5, 25, none, scales({0.6}), none}));
  v.push_back(makeRow({12, 20, 4, range(1, 20), none, none, 0.5, 25, none, scales({1}), none}));
  v.push_back(makeRow({13, 20, 4, range(1, 20), none, none, 0.5, 25, none, scales({1}), none}));
  v.push_back(makeRow({14, 24, 2, range(1, 13), range(14, 18), range(19, 24), 0.8, 5, 10, scales({0.21, 0.38, 0.64}),
                       scales({0.3, 0.5, 0.8})}));
  v.push_back(makeRow({15, 22, 2, range(1, 14), range(15, 18), range(19, 22), 0.8, 5, 10, scales({0.18, 0.34, 0.57}),
                       scales({0.24, 0.45, 0.73})}));
  v.push_back(
      makeRow({16, 21, 1, range(1, 16), range(17, 21), range(1, 1), 0.8, 5, 10, scales({0.4, 0.8, 1.2}), none}));
  v.push_back(
      makeRow({17, 17, 1, range(1, 13), range(14, 17), range(1, 1), 0.8, 5, 10, scales({0.4, 0.8, 1.2}), none}));
  return v;
}

}  // namespace

std::vector<std::string> Row::framePaths(const std::string& imagePrefix) const {
  return libFunction::createPathImage(imagePrefix + pathImg, numImg);
}

std::string Row::stillPath(const std::string& imagePrefix) const {
  return libFunction::createPathImage(imagePrefix + pathImg, 1).front();
}

const std::vector<int>& level() {
  static const std::vector<int> levels = {1, 2, 3};
  return levels;
}

const std::vector<Row>& rows() {
  // Built on the first call and never changed, so the row pointers from get() stay valid for
  // callers that keep them, as BootFish does.
  static const std::vector<Row> table = build();
  return table;
}

const Row* get(int type) {
  if (type < 1 || type > kCount) return nullptr;
  return &rows()[static_cast<size_t>(type - 1)];
}

std::optional<Scale> bootScale(int type, int sizeLevel) {
  const Row* r = get(type);
  if (!r || r->sizeBoot.empty()) return std::nullopt;
  // A single size skips the level check: type 10 at level 3 gives 1.2. With several sizes the
  // level picks one, so type 1 at level 2 gives 0.42 and level 4 gives nothing.
  if (r->sizeBoot.size() == 1) return r->sizeBoot.front();
  if (sizeLevel < 1 || sizeLevel > static_cast<int>(r->sizeBoot.size())) return std::nullopt;
  return r->sizeBoot[static_cast<size_t>(sizeLevel - 1)];
}

// Unlike bootScale(), this has no single-size shortcut, so the level must always be in range: type
// 4 at level 3 gives 0.9.
std::optional<Scale> playerScale(int type, int sizeLevel) {
  const Row* r = get(type);
  if (!r || !r->sizePlayer) return std::nullopt;
  if (sizeLevel < 1 || sizeLevel > static_cast<int>(r->sizePlayer->size())) return std::nullopt;
  return (*r->sizePlayer)[static_cast<size_t>(sizeLevel - 1)];
}

// Having player sizes is what makes a type playable: 4, 8, 9, 14 and 15 in this table.
bool isPlayerType(int type) {
  const Row* r = get(type);
  return r && r->sizePlayer.has_value();
}

bool isLargeType(int type) {
  const Row* r = get(type);
  return r && r->levelFish == 4;
}

}  // namespace game::classFish
