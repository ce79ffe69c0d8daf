// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/level_data.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/state/settings_keys.h"

namespace game::levelData {

namespace {

// Levels 3 to 44 ramp up from the first two: prey worth a little less growth and fleeing
// sooner, more and faster predators chasing from further away, fewer stars; each milestone
// (5, 12, 21, 32, 44) is a peak with a longer first size. docs/levels.md has the ramp.
// Sharks are fish type 10; the wait between two passes is timeRandom seconds. An angel of
// FishLarge is a hazard dropping bombs (isHoly false) or a holy one dropping stars; the
// "tienca" of Sanvat is the bonus angel that swims in after the win.
// The level table keeps its rows as written.
// clang-format off
std::vector<Level> build() {
  // A level's number is its place in this list, so a row put in the middle renumbers all that
  // follow and shifts the milestones. Scenery repeats every eight levels: level n uses set (n - 1)
  // % 8 + 1, so level 9 is back at bg1. The player's fish changes after each milestone: type 8 up
  // to 5, then 4, 9, 14 and 15. Those are the types with player sizes in the catalogue, and none
  // of them occurs among the BootFish of its own levels. The fields must be named in the order in
  // which the structs declare them.
  return {
    // Level 1
    {.Scene = {.background = "images/bg1.jpg", .bgbottom = "images/bgbottom1.png", .audio = "nhacnen1"},
     .MyFish = {.typeFish = 8, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 10, .score = 1, .percent = 1, .distanceRun = 0, .distanceChase = 0},
         {.typeFish = 6, .levelFish = 1, .sl = 5, .score = 1, .percent = 1, .distanceRun = 0, .distanceChase = 0,
          .velocity = Range{5, 5.6}},
         {.typeFish = 7, .levelFish = 2, .sl = 5, .score = 4, .percent = 3, .distanceRun = 0, .distanceChase = 0,
          .velocity = Range{5, 5.4}},
         {.typeFish = 9, .levelFish = 3, .sl = 2, .score = 7, .percent = 5, .distanceRun = 0, .distanceChase = 0,
          .velocity = Range{5, 5.3}},
     },
     .FishLarge = {},
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 2, .score = 15, .percent = 5},
     }},
    // Level 2
    {.Scene = {.background = "images/bg2.jpg", .bgbottom = "images/bgbottom2.png", .audio = "nhacnen2"},
     .MyFish = {.typeFish = 8, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 15, .score = 1, .percent = 0.9, .distanceRun = 15,
          .distanceChase = 0, .velocity = Range{5, 5.6}},
         {.typeFish = 1, .levelFish = 2, .sl = 5, .score = 4, .percent = 2.7, .distanceRun = 30,
          .distanceChase = 10, .velocity = Range{5, 5.4}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 7, .percent = 4.4, .distanceRun = 60,
          .distanceChase = 20, .velocity = Range{5, 5.3}},
     },
     .FishLarge = {},
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 15, .percent = 5},
         {.type = "tienca", .typeFish = 12, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 15,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 3
    {.Scene = {.background = "images/bg3.jpg", .bgbottom = "images/bgbottom3.png", .audio = "nhacnen3"},
     .MyFish = {.typeFish = 8, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 8, .score = 1, .percent = 0.9, .distanceRun = 15,
          .distanceChase = 0, .velocity = Range{5, 5.6}},
         {.typeFish = 16, .levelFish = 1, .sl = 7, .score = 1, .percent = 0.9, .distanceRun = 15,
          .distanceChase = 0, .velocity = Range{5, 5.6}},
         {.typeFish = 1, .levelFish = 2, .sl = 5, .score = 4, .percent = 2.7, .distanceRun = 30,
          .distanceChase = 10, .velocity = Range{5, 5.4}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 7, .percent = 4.4, .distanceRun = 60,
          .distanceChase = 20, .velocity = Range{5, 5.3}},
     },
     .FishLarge = {},
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 15, .percent = 5},
     }},
    // Level 4
    {.Scene = {.background = "images/bg4.jpg", .bgbottom = "images/bgbottom4.png", .audio = "nhacnen4"},
     .MyFish = {.typeFish = 8, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 16, .levelFish = 1, .sl = 8, .score = 1, .percent = 0.9, .distanceRun = 15,
          .distanceChase = 0, .velocity = Range{5, 5.6}},
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 1, .percent = 0.9, .distanceRun = 15,
          .distanceChase = 0, .velocity = Range{5, 5.6}},
         {.typeFish = 7, .levelFish = 2, .sl = 5, .score = 4, .percent = 2.7, .distanceRun = 30,
          .distanceChase = 10, .velocity = Range{5, 5.4}},
         {.typeFish = 3, .levelFish = 3, .sl = 2, .score = 7, .percent = 4.4, .distanceRun = 60,
          .distanceChase = 20, .velocity = Range{5, 5.3}},
     },
     .FishLarge = {},
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 15, .percent = 5},
     }},
    // Level 5 (milestone)
    {.Scene = {.background = "images/bg5.jpg", .bgbottom = "images/bgbottom5.png", .audio = "nhacnenthuthach"},
     .MyFish = {.typeFish = 8, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 8, .score = 1, .percent = 0.9, .distanceRun = 15,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 1, .percent = 0.9, .distanceRun = 15,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 1, .levelFish = 2, .sl = 4, .score = 4, .percent = 2.7, .distanceRun = 30,
          .distanceChase = 35, .velocity = Range{5.3, 5.7}},
         {.typeFish = 7, .levelFish = 2, .sl = 3, .score = 4, .percent = 2.7, .distanceRun = 30,
          .distanceChase = 35, .velocity = Range{5.3, 5.7}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 7, .percent = 4.3, .distanceRun = 65,
          .distanceChase = 45, .velocity = Range{5.3, 5.6}},
         {.typeFish = 3, .levelFish = 3, .sl = 1, .score = 7, .percent = 4.3, .distanceRun = 65,
          .distanceChase = 45, .velocity = Range{5.3, 5.6}},
     },
     .FishLarge = {},
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 4, .score = 15, .percent = 5},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 15,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 6
    {.Scene = {.background = "images/bg6.jpg", .bgbottom = "images/bgbottom6.png", .audio = "nhacnen2"},
     .MyFish = {.typeFish = 4, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 17, .levelFish = 1, .sl = 15, .score = 1, .percent = 0.9, .distanceRun = 20,
          .distanceChase = 0, .velocity = Range{5, 5.6}},
         {.typeFish = 9, .levelFish = 2, .sl = 5, .score = 4, .percent = 2.6, .distanceRun = 35,
          .distanceChase = 15, .velocity = Range{5, 5.4}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 8, .percent = 4.3, .distanceRun = 65,
          .distanceChase = 25, .velocity = Range{5.1, 5.4}},
     },
     .FishLarge = {},
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 20, .percent = 5},
     }},
    // Level 7
    {.Scene = {.background = "images/bg7.jpg", .bgbottom = "images/bgbottom7.png", .audio = "nhacnen3"},
     .MyFish = {.typeFish = 4, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 17, .levelFish = 1, .sl = 8, .score = 1, .percent = 0.85, .distanceRun = 20,
          .distanceChase = 0, .velocity = Range{5, 5.6}},
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 1, .percent = 0.85, .distanceRun = 20,
          .distanceChase = 0, .velocity = Range{5, 5.6}},
         {.typeFish = 14, .levelFish = 2, .sl = 5, .score = 4, .percent = 2.6, .distanceRun = 35,
          .distanceChase = 15, .velocity = Range{5.1, 5.5}},
         {.typeFish = 3, .levelFish = 3, .sl = 2, .score = 8, .percent = 4.3, .distanceRun = 65,
          .distanceChase = 30, .velocity = Range{5.1, 5.4}},
     },
     .FishLarge = {},
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 20, .percent = 5},
     }},
    // Level 8
    {.Scene = {.background = "images/bg8.jpg", .bgbottom = "images/bgbottom8.png", .audio = "nhacnen4"},
     .MyFish = {.typeFish = 4, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 16, .levelFish = 1, .sl = 8, .score = 1, .percent = 0.85, .distanceRun = 20,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 1, .percent = 0.85, .distanceRun = 20,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 15, .levelFish = 2, .sl = 5, .score = 5, .percent = 2.6, .distanceRun = 35,
          .distanceChase = 20, .velocity = Range{5.1, 5.5}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 9, .percent = 4.2, .distanceRun = 65,
          .distanceChase = 30, .velocity = Range{5.1, 5.4}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{30, 45}, .velocity = 22, .loop = 2},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 20, .percent = 4.5},
         {.type = "1up", .timeRandom = Range{30, 60}, .velocity = 15, .loop = 1},
         {.type = "tienca", .typeFish = 12, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 20,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 9
    {.Scene = {.background = "images/bg1.jpg", .bgbottom = "images/bgbottom1.png", .audio = "nhacnen1"},
     .MyFish = {.typeFish = 4, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 8, .score = 1, .percent = 0.85, .distanceRun = 20,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 17, .levelFish = 1, .sl = 7, .score = 1, .percent = 0.85, .distanceRun = 20,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 1, .levelFish = 2, .sl = 3, .score = 5, .percent = 2.6, .distanceRun = 35,
          .distanceChase = 20, .velocity = Range{5.1, 5.5}},
         {.typeFish = 14, .levelFish = 2, .sl = 2, .score = 5, .percent = 2.6, .distanceRun = 35,
          .distanceChase = 20, .velocity = Range{5.1, 5.5}},
         {.typeFish = 3, .levelFish = 3, .sl = 2, .score = 9, .percent = 4.2, .distanceRun = 70,
          .distanceChase = 35, .velocity = Range{5.1, 5.4}},
     },
     .FishLarge = {
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{20, 30}, .velocity = 25, .loop = 2, .score = 20,
          .percent = 1, .food = "star", .y = 110, .distanceDrop = 200, .isHoly = true},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 20, .percent = 4.5},
     }},
    // Level 10
    {.Scene = {.background = "images/bg2.jpg", .bgbottom = "images/bgbottom2.png", .audio = "nhacnen2"},
     .MyFish = {.typeFish = 4, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 5, .levelFish = 1, .sl = 8, .score = 1, .percent = 0.85, .distanceRun = 20,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 16, .levelFish = 1, .sl = 7, .score = 1, .percent = 0.85, .distanceRun = 20,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 7, .levelFish = 2, .sl = 3, .score = 5, .percent = 2.5, .distanceRun = 40,
          .distanceChase = 20, .velocity = Range{5.1, 5.5}},
         {.typeFish = 15, .levelFish = 2, .sl = 3, .score = 5, .percent = 2.5, .distanceRun = 40,
          .distanceChase = 20, .velocity = Range{5.1, 5.5}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 10, .percent = 4.2, .distanceRun = 70,
          .distanceChase = 35, .velocity = Range{5.1, 5.4}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{25, 40}, .velocity = 22, .loop = 3},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 20, .percent = 4.5},
     }},
    // Level 11
    {.Scene = {.background = "images/bg3.jpg", .bgbottom = "images/bgbottom3.png", .audio = "nhacnen3"},
     .MyFish = {.typeFish = 4, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 17, .levelFish = 1, .sl = 8, .score = 1, .percent = 0.85, .distanceRun = 20,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 1, .percent = 0.85, .distanceRun = 20,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 9, .levelFish = 2, .sl = 3, .score = 5, .percent = 2.5, .distanceRun = 40,
          .distanceChase = 25, .velocity = Range{5.1, 5.5}},
         {.typeFish = 1, .levelFish = 2, .sl = 3, .score = 5, .percent = 2.5, .distanceRun = 40,
          .distanceChase = 25, .velocity = Range{5.1, 5.5}},
         {.typeFish = 3, .levelFish = 3, .sl = 1, .score = 10, .percent = 4.1, .distanceRun = 70,
          .distanceChase = 40, .velocity = Range{5.1, 5.4}},
         {.typeFish = 2, .levelFish = 3, .sl = 1, .score = 10, .percent = 4.1, .distanceRun = 70,
          .distanceChase = 40, .velocity = Range{5.1, 5.4}},
     },
     .FishLarge = {
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{25, 40}, .velocity = 22, .loop = 2, .score = 0,
          .percent = 0, .food = "bom", .y = 170, .distanceDrop = 260, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 20, .percent = 4.5},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 20,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 12 (milestone)
    {.Scene = {.background = "images/bg4.jpg", .bgbottom = "images/bgbottom4.png", .audio = "nhacnenthuthach"},
     .MyFish = {.typeFish = 4, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 5, .levelFish = 1, .sl = 5, .score = 1, .percent = 0.85, .distanceRun = 25,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 16, .levelFish = 1, .sl = 5, .score = 1, .percent = 0.85, .distanceRun = 25,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 17, .levelFish = 1, .sl = 5, .score = 1, .percent = 0.85, .distanceRun = 25,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 14, .levelFish = 2, .sl = 3, .score = 6, .percent = 2.5, .distanceRun = 40,
          .distanceChase = 45, .velocity = Range{5.4, 5.8}},
         {.typeFish = 15, .levelFish = 2, .sl = 3, .score = 6, .percent = 2.5, .distanceRun = 40,
          .distanceChase = 45, .velocity = Range{5.4, 5.8}},
         {.typeFish = 7, .levelFish = 2, .sl = 2, .score = 6, .percent = 2.5, .distanceRun = 40,
          .distanceChase = 45, .velocity = Range{5.4, 5.8}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 10, .percent = 4.1, .distanceRun = 75,
          .distanceChase = 60, .velocity = Range{5.5, 5.8}},
         {.typeFish = 3, .levelFish = 3, .sl = 1, .score = 10, .percent = 4.1, .distanceRun = 75,
          .distanceChase = 60, .velocity = Range{5.5, 5.8}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{18, 30}, .velocity = 25, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{22, 35}, .velocity = 24, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 160, .distanceDrop = 240, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 4, .score = 25, .percent = 4.5},
         {.type = "1up", .timeRandom = Range{30, 60}, .velocity = 15, .loop = 2},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 25,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 13
    {.Scene = {.background = "images/bg5.jpg", .bgbottom = "images/bgbottom5.png", .audio = "nhacnen1"},
     .MyFish = {.typeFish = 9, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 8, .score = 1, .percent = 0.85, .distanceRun = 25,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 17, .levelFish = 1, .sl = 7, .score = 1, .percent = 0.85, .distanceRun = 25,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 4, .levelFish = 2, .sl = 6, .score = 6, .percent = 2.5, .distanceRun = 40,
          .distanceChase = 25, .velocity = Range{5.1, 5.5}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 11, .percent = 4.1, .distanceRun = 75,
          .distanceChase = 45, .velocity = Range{5.2, 5.5}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{25, 35}, .velocity = 23, .loop = 3},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 25, .percent = 4.5},
     }},
    // Level 14
    {.Scene = {.background = "images/bg6.jpg", .bgbottom = "images/bgbottom6.png", .audio = "nhacnen2"},
     .MyFish = {.typeFish = 9, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 16, .levelFish = 1, .sl = 8, .score = 2, .percent = 0.8, .distanceRun = 25,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 2, .percent = 0.8, .distanceRun = 25,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 8, .levelFish = 2, .sl = 6, .score = 6, .percent = 2.5, .distanceRun = 45,
          .distanceChase = 30, .velocity = Range{5.2, 5.6}},
         {.typeFish = 3, .levelFish = 3, .sl = 3, .score = 11, .percent = 4, .distanceRun = 75,
          .distanceChase = 45, .velocity = Range{5.2, 5.5}},
     },
     .FishLarge = {
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{22, 35}, .velocity = 23, .loop = 3, .score = 0,
          .percent = 0, .food = "bom", .y = 170, .distanceDrop = 250, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 25, .percent = 4.5},
         {.type = "tienca", .typeFish = 12, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 25,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 15
    {.Scene = {.background = "images/bg7.jpg", .bgbottom = "images/bgbottom7.png", .audio = "nhacnen3"},
     .MyFish = {.typeFish = 9, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 17, .levelFish = 1, .sl = 8, .score = 2, .percent = 0.8, .distanceRun = 25,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 2, .percent = 0.8, .distanceRun = 25,
          .distanceChase = 0, .velocity = Range{5.1, 5.7}},
         {.typeFish = 14, .levelFish = 2, .sl = 3, .score = 6, .percent = 2.4, .distanceRun = 45,
          .distanceChase = 30, .velocity = Range{5.2, 5.6}},
         {.typeFish = 4, .levelFish = 2, .sl = 3, .score = 6, .percent = 2.4, .distanceRun = 45,
          .distanceChase = 30, .velocity = Range{5.2, 5.6}},
         {.typeFish = 2, .levelFish = 3, .sl = 3, .score = 12, .percent = 4, .distanceRun = 80,
          .distanceChase = 50, .velocity = Range{5.2, 5.5}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{22, 35}, .velocity = 23, .loop = 4},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{25, 35}, .velocity = 25, .loop = 2, .score = 25,
          .percent = 1, .food = "star", .y = 110, .distanceDrop = 200, .isHoly = true},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 25, .percent = 4.5},
     }},
    // Level 16
    {.Scene = {.background = "images/bg8.jpg", .bgbottom = "images/bgbottom8.png", .audio = "nhacnen4"},
     .MyFish = {.typeFish = 9, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 5, .levelFish = 1, .sl = 8, .score = 2, .percent = 0.8, .distanceRun = 25,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 2, .percent = 0.8, .distanceRun = 25,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 15, .levelFish = 2, .sl = 3, .score = 7, .percent = 2.4, .distanceRun = 45,
          .distanceChase = 30, .velocity = Range{5.2, 5.6}},
         {.typeFish = 1, .levelFish = 2, .sl = 3, .score = 7, .percent = 2.4, .distanceRun = 45,
          .distanceChase = 30, .velocity = Range{5.2, 5.6}},
         {.typeFish = 3, .levelFish = 3, .sl = 3, .score = 12, .percent = 4, .distanceRun = 80,
          .distanceChase = 50, .velocity = Range{5.2, 5.5}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{22, 35}, .velocity = 24, .loop = 4},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 25, .percent = 4},
         {.type = "1up", .timeRandom = Range{30, 60}, .velocity = 15, .loop = 1},
     }},
    // Level 17
    {.Scene = {.background = "images/bg1.jpg", .bgbottom = "images/bgbottom1.png", .audio = "nhacnen1"},
     .MyFish = {.typeFish = 9, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 16, .levelFish = 1, .sl = 8, .score = 2, .percent = 0.8, .distanceRun = 25,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 17, .levelFish = 1, .sl = 7, .score = 2, .percent = 0.8, .distanceRun = 25,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 7, .levelFish = 2, .sl = 3, .score = 7, .percent = 2.4, .distanceRun = 45,
          .distanceChase = 35, .velocity = Range{5.2, 5.6}},
         {.typeFish = 8, .levelFish = 2, .sl = 3, .score = 7, .percent = 2.4, .distanceRun = 45,
          .distanceChase = 35, .velocity = Range{5.2, 5.6}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 13, .percent = 3.9, .distanceRun = 80,
          .distanceChase = 55, .velocity = Range{5.2, 5.5}},
         {.typeFish = 3, .levelFish = 3, .sl = 1, .score = 13, .percent = 3.9, .distanceRun = 80,
          .distanceChase = 55, .velocity = Range{5.2, 5.5}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{22, 32}, .velocity = 24, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{25, 40}, .velocity = 23, .loop = 2, .score = 0,
          .percent = 0, .food = "bom", .y = 180, .distanceDrop = 250, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 25, .percent = 4},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 25,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 18
    {.Scene = {.background = "images/bg2.jpg", .bgbottom = "images/bgbottom2.png", .audio = "nhacnen2"},
     .MyFish = {.typeFish = 9, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 8, .score = 2, .percent = 0.8, .distanceRun = 30,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 2, .percent = 0.8, .distanceRun = 30,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 4, .levelFish = 2, .sl = 3, .score = 7, .percent = 2.4, .distanceRun = 50,
          .distanceChase = 35, .velocity = Range{5.2, 5.6}},
         {.typeFish = 14, .levelFish = 2, .sl = 3, .score = 7, .percent = 2.4, .distanceRun = 50,
          .distanceChase = 35, .velocity = Range{5.2, 5.6}},
         {.typeFish = 3, .levelFish = 3, .sl = 3, .score = 13, .percent = 3.9, .distanceRun = 80,
          .distanceChase = 55, .velocity = Range{5.3, 5.6}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{20, 32}, .velocity = 24, .loop = 0},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 30, .percent = 4},
     }},
    // Level 19
    {.Scene = {.background = "images/bg3.jpg", .bgbottom = "images/bgbottom3.png", .audio = "nhacnen3"},
     .MyFish = {.typeFish = 9, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 17, .levelFish = 1, .sl = 8, .score = 2, .percent = 0.8, .distanceRun = 30,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 16, .levelFish = 1, .sl = 7, .score = 2, .percent = 0.8, .distanceRun = 30,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 1, .levelFish = 2, .sl = 3, .score = 7, .percent = 2.3, .distanceRun = 50,
          .distanceChase = 35, .velocity = Range{5.2, 5.6}},
         {.typeFish = 15, .levelFish = 2, .sl = 3, .score = 7, .percent = 2.3, .distanceRun = 50,
          .distanceChase = 35, .velocity = Range{5.2, 5.6}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 14, .percent = 3.9, .distanceRun = 85,
          .distanceChase = 60, .velocity = Range{5.3, 5.6}},
         {.typeFish = 7, .levelFish = 3, .sl = 1, .score = 14, .percent = 3.9, .distanceRun = 85,
          .distanceChase = 60, .velocity = Range{5.3, 5.6}},
     },
     .FishLarge = {
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{20, 32}, .velocity = 24, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 160, .distanceDrop = 230, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 30, .percent = 4},
     }},
    // Level 20
    {.Scene = {.background = "images/bg4.jpg", .bgbottom = "images/bgbottom4.png", .audio = "nhacnen4"},
     .MyFish = {.typeFish = 9, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 5, .levelFish = 1, .sl = 8, .score = 2, .percent = 0.8, .distanceRun = 30,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 2, .percent = 0.8, .distanceRun = 30,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 8, .levelFish = 2, .sl = 3, .score = 8, .percent = 2.3, .distanceRun = 50,
          .distanceChase = 40, .velocity = Range{5.2, 5.6}},
         {.typeFish = 7, .levelFish = 2, .sl = 3, .score = 8, .percent = 2.3, .distanceRun = 50,
          .distanceChase = 40, .velocity = Range{5.2, 5.6}},
         {.typeFish = 3, .levelFish = 3, .sl = 2, .score = 14, .percent = 3.8, .distanceRun = 85,
          .distanceChase = 60, .velocity = Range{5.3, 5.6}},
         {.typeFish = 1, .levelFish = 3, .sl = 1, .score = 14, .percent = 3.8, .distanceRun = 85,
          .distanceChase = 60, .velocity = Range{5.3, 5.6}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{20, 30}, .velocity = 25, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{22, 35}, .velocity = 24, .loop = 3, .score = 0,
          .percent = 0, .food = "bom", .y = 170, .distanceDrop = 240, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 30, .percent = 4},
         {.type = "1up", .timeRandom = Range{30, 60}, .velocity = 15, .loop = 1},
         {.type = "tienca", .typeFish = 12, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 30,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 21 (milestone)
    {.Scene = {.background = "images/bg5.jpg", .bgbottom = "images/bgbottom5.png", .audio = "nhacnenthuthach"},
     .MyFish = {.typeFish = 9, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 5, .score = 2, .percent = 0.75, .distanceRun = 30,
          .distanceChase = 0, .velocity = Range{5.5, 6.1}},
         {.typeFish = 16, .levelFish = 1, .sl = 5, .score = 2, .percent = 0.75, .distanceRun = 30,
          .distanceChase = 0, .velocity = Range{5.5, 6.1}},
         {.typeFish = 17, .levelFish = 1, .sl = 5, .score = 2, .percent = 0.75, .distanceRun = 30,
          .distanceChase = 0, .velocity = Range{5.5, 6.1}},
         {.typeFish = 4, .levelFish = 2, .sl = 3, .score = 8, .percent = 2.3, .distanceRun = 50,
          .distanceChase = 60, .velocity = Range{5.6, 6}},
         {.typeFish = 14, .levelFish = 2, .sl = 3, .score = 8, .percent = 2.3, .distanceRun = 50,
          .distanceChase = 60, .velocity = Range{5.6, 6}},
         {.typeFish = 15, .levelFish = 2, .sl = 2, .score = 8, .percent = 2.3, .distanceRun = 50,
          .distanceChase = 60, .velocity = Range{5.6, 6}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 14, .percent = 3.8, .distanceRun = 85,
          .distanceChase = 85, .velocity = Range{5.6, 5.9}},
         {.typeFish = 3, .levelFish = 3, .sl = 2, .score = 14, .percent = 3.8, .distanceRun = 85,
          .distanceChase = 85, .velocity = Range{5.6, 5.9}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{15, 25}, .velocity = 27, .loop = 0},
         {.type = "shark", .typeFish = 10, .timeRandom = Range{20, 32}, .velocity = 25, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{18, 28}, .velocity = 25, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 150, .distanceDrop = 220, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 4, .score = 30, .percent = 4},
         {.type = "1up", .timeRandom = Range{30, 60}, .velocity = 15, .loop = 2},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 30,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 22
    {.Scene = {.background = "images/bg6.jpg", .bgbottom = "images/bgbottom6.png", .audio = "nhacnen2"},
     .MyFish = {.typeFish = 14, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 17, .levelFish = 1, .sl = 8, .score = 2, .percent = 0.75, .distanceRun = 30,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 2, .percent = 0.75, .distanceRun = 30,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 9, .levelFish = 2, .sl = 6, .score = 8, .percent = 2.3, .distanceRun = 55,
          .distanceChase = 40, .velocity = Range{5.3, 5.7}},
         {.typeFish = 2, .levelFish = 3, .sl = 3, .score = 15, .percent = 3.8, .distanceRun = 90,
          .distanceChase = 65, .velocity = Range{5.3, 5.6}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{20, 30}, .velocity = 25, .loop = 0},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 30, .percent = 4},
     }},
    // Level 23
    {.Scene = {.background = "images/bg7.jpg", .bgbottom = "images/bgbottom7.png", .audio = "nhacnen3"},
     .MyFish = {.typeFish = 14, .levelFish = 1, .muctieu = {{25, 40, 35}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 8, .score = 2, .percent = 0.75, .distanceRun = 30,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 16, .levelFish = 1, .sl = 7, .score = 2, .percent = 0.75, .distanceRun = 30,
          .distanceChase = 0, .velocity = Range{5.2, 5.8}},
         {.typeFish = 15, .levelFish = 2, .sl = 3, .score = 8, .percent = 2.3, .distanceRun = 55,
          .distanceChase = 45, .velocity = Range{5.3, 5.7}},
         {.typeFish = 8, .levelFish = 2, .sl = 3, .score = 8, .percent = 2.3, .distanceRun = 55,
          .distanceChase = 45, .velocity = Range{5.3, 5.7}},
         {.typeFish = 3, .levelFish = 3, .sl = 3, .score = 15, .percent = 3.7, .distanceRun = 90,
          .distanceChase = 70, .velocity = Range{5.3, 5.6}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{20, 30}, .velocity = 25, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{25, 35}, .velocity = 25, .loop = 2, .score = 30,
          .percent = 1, .food = "star", .y = 110, .distanceDrop = 200, .isHoly = true},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{30, 50}, .velocity = 15, .loop = 3, .score = 30, .percent = 4},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 30,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 24
    {.Scene = {.background = "images/bg8.jpg", .bgbottom = "images/bgbottom8.png", .audio = "nhacnen4"},
     .MyFish = {.typeFish = 14, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.75, .distanceRun = 35,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 17, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.75, .distanceRun = 35,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 4, .levelFish = 2, .sl = 4, .score = 9, .percent = 2.2, .distanceRun = 55,
          .distanceChase = 45, .velocity = Range{5.3, 5.7}},
         {.typeFish = 1, .levelFish = 2, .sl = 3, .score = 9, .percent = 2.2, .distanceRun = 55,
          .distanceChase = 45, .velocity = Range{5.3, 5.7}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 16, .percent = 3.7, .distanceRun = 90,
          .distanceChase = 70, .velocity = Range{5.4, 5.7}},
         {.typeFish = 9, .levelFish = 3, .sl = 1, .score = 16, .percent = 3.7, .distanceRun = 90,
          .distanceChase = 70, .velocity = Range{5.4, 5.7}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{18, 28}, .velocity = 26, .loop = 0},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{20, 32}, .velocity = 24, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 170, .distanceDrop = 230, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 35, .percent = 3.5},
         {.type = "1up", .timeRandom = Range{30, 60}, .velocity = 15, .loop = 1},
     }},
    // Level 25
    {.Scene = {.background = "images/bg1.jpg", .bgbottom = "images/bgbottom1.png", .audio = "nhacnen1"},
     .MyFish = {.typeFish = 14, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 16, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.75, .distanceRun = 35,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.75, .distanceRun = 35,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 7, .levelFish = 2, .sl = 4, .score = 9, .percent = 2.2, .distanceRun = 55,
          .distanceChase = 50, .velocity = Range{5.3, 5.7}},
         {.typeFish = 15, .levelFish = 2, .sl = 3, .score = 9, .percent = 2.2, .distanceRun = 55,
          .distanceChase = 50, .velocity = Range{5.3, 5.7}},
         {.typeFish = 3, .levelFish = 3, .sl = 3, .score = 16, .percent = 3.6, .distanceRun = 90,
          .distanceChase = 75, .velocity = Range{5.4, 5.7}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{18, 28}, .velocity = 26, .loop = 0},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 35, .percent = 3.5},
     }},
    // Level 26
    {.Scene = {.background = "images/bg2.jpg", .bgbottom = "images/bgbottom2.png", .audio = "nhacnen2"},
     .MyFish = {.typeFish = 14, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 17, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.75, .distanceRun = 35,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.75, .distanceRun = 35,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 9, .levelFish = 2, .sl = 4, .score = 9, .percent = 2.2, .distanceRun = 60,
          .distanceChase = 50, .velocity = Range{5.3, 5.7}},
         {.typeFish = 8, .levelFish = 2, .sl = 3, .score = 9, .percent = 2.2, .distanceRun = 60,
          .distanceChase = 50, .velocity = Range{5.3, 5.7}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 17, .percent = 3.6, .distanceRun = 95,
          .distanceChase = 75, .velocity = Range{5.4, 5.7}},
         {.typeFish = 4, .levelFish = 3, .sl = 1, .score = 17, .percent = 3.6, .distanceRun = 95,
          .distanceChase = 75, .velocity = Range{5.4, 5.7}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{18, 28}, .velocity = 26, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{20, 30}, .velocity = 25, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 160, .distanceDrop = 220, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 35, .percent = 3.5},
         {.type = "tienca", .typeFish = 12, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 35,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 27
    {.Scene = {.background = "images/bg3.jpg", .bgbottom = "images/bgbottom3.png", .audio = "nhacnen3"},
     .MyFish = {.typeFish = 14, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.7, .distanceRun = 35,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 16, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.7, .distanceRun = 35,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 1, .levelFish = 2, .sl = 4, .score = 9, .percent = 2.2, .distanceRun = 60,
          .distanceChase = 50, .velocity = Range{5.4, 5.8}},
         {.typeFish = 4, .levelFish = 2, .sl = 3, .score = 9, .percent = 2.2, .distanceRun = 60,
          .distanceChase = 50, .velocity = Range{5.4, 5.8}},
         {.typeFish = 3, .levelFish = 3, .sl = 2, .score = 17, .percent = 3.6, .distanceRun = 95,
          .distanceChase = 80, .velocity = Range{5.4, 5.7}},
         {.typeFish = 7, .levelFish = 3, .sl = 1, .score = 17, .percent = 3.6, .distanceRun = 95,
          .distanceChase = 80, .velocity = Range{5.4, 5.7}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{17, 27}, .velocity = 26, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{25, 35}, .velocity = 25, .loop = 2, .score = 35,
          .percent = 1, .food = "star", .y = 110, .distanceDrop = 200, .isHoly = true},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 35, .percent = 3.5},
     }},
    // Level 28
    {.Scene = {.background = "images/bg4.jpg", .bgbottom = "images/bgbottom4.png", .audio = "nhacnen4"},
     .MyFish = {.typeFish = 14, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.7, .distanceRun = 35,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 17, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.7, .distanceRun = 35,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 15, .levelFish = 2, .sl = 4, .score = 10, .percent = 2.2, .distanceRun = 60,
          .distanceChase = 55, .velocity = Range{5.4, 5.8}},
         {.typeFish = 9, .levelFish = 2, .sl = 3, .score = 10, .percent = 2.2, .distanceRun = 60,
          .distanceChase = 55, .velocity = Range{5.4, 5.8}},
         {.typeFish = 2, .levelFish = 3, .sl = 3, .score = 17, .percent = 3.5, .distanceRun = 95,
          .distanceChase = 80, .velocity = Range{5.4, 5.7}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{17, 27}, .velocity = 27, .loop = 0},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{20, 30}, .velocity = 25, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 170, .distanceDrop = 220, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 35, .percent = 3.5},
         {.type = "1up", .timeRandom = Range{30, 60}, .velocity = 15, .loop = 1},
     }},
    // Level 29
    {.Scene = {.background = "images/bg5.jpg", .bgbottom = "images/bgbottom5.png", .audio = "nhacnen1"},
     .MyFish = {.typeFish = 14, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 16, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.7, .distanceRun = 35,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.7, .distanceRun = 35,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 8, .levelFish = 2, .sl = 4, .score = 10, .percent = 2.1, .distanceRun = 60,
          .distanceChase = 55, .velocity = Range{5.4, 5.8}},
         {.typeFish = 7, .levelFish = 2, .sl = 3, .score = 10, .percent = 2.1, .distanceRun = 60,
          .distanceChase = 55, .velocity = Range{5.4, 5.8}},
         {.typeFish = 3, .levelFish = 3, .sl = 2, .score = 18, .percent = 3.5, .distanceRun = 100,
          .distanceChase = 85, .velocity = Range{5.4, 5.7}},
         {.typeFish = 1, .levelFish = 3, .sl = 1, .score = 18, .percent = 3.5, .distanceRun = 100,
          .distanceChase = 85, .velocity = Range{5.4, 5.7}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{16, 26}, .velocity = 27, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{20, 30}, .velocity = 25, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 160, .distanceDrop = 220, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 35, .percent = 3.5},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 35,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 30
    {.Scene = {.background = "images/bg6.jpg", .bgbottom = "images/bgbottom6.png", .audio = "nhacnen2"},
     .MyFish = {.typeFish = 14, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 17, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.7, .distanceRun = 40,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.7, .distanceRun = 40,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 4, .levelFish = 2, .sl = 4, .score = 10, .percent = 2.1, .distanceRun = 65,
          .distanceChase = 55, .velocity = Range{5.4, 5.8}},
         {.typeFish = 15, .levelFish = 2, .sl = 3, .score = 10, .percent = 2.1, .distanceRun = 65,
          .distanceChase = 55, .velocity = Range{5.4, 5.8}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 18, .percent = 3.5, .distanceRun = 100,
          .distanceChase = 85, .velocity = Range{5.5, 5.8}},
         {.typeFish = 9, .levelFish = 3, .sl = 1, .score = 18, .percent = 3.5, .distanceRun = 100,
          .distanceChase = 85, .velocity = Range{5.5, 5.8}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{16, 26}, .velocity = 27, .loop = 0},
         {.type = "shark", .typeFish = 10, .timeRandom = Range{25, 40}, .velocity = 25, .loop = 0},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 40, .percent = 3.5},
     }},
    // Level 31
    {.Scene = {.background = "images/bg7.jpg", .bgbottom = "images/bgbottom7.png", .audio = "nhacnen3"},
     .MyFish = {.typeFish = 14, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.7, .distanceRun = 40,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 16, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.7, .distanceRun = 40,
          .distanceChase = 0, .velocity = Range{5.3, 5.9}},
         {.typeFish = 1, .levelFish = 2, .sl = 4, .score = 10, .percent = 2.1, .distanceRun = 65,
          .distanceChase = 60, .velocity = Range{5.4, 5.8}},
         {.typeFish = 9, .levelFish = 2, .sl = 3, .score = 10, .percent = 2.1, .distanceRun = 65,
          .distanceChase = 60, .velocity = Range{5.4, 5.8}},
         {.typeFish = 3, .levelFish = 3, .sl = 2, .score = 19, .percent = 3.4, .distanceRun = 100,
          .distanceChase = 90, .velocity = Range{5.5, 5.8}},
         {.typeFish = 8, .levelFish = 3, .sl = 1, .score = 19, .percent = 3.4, .distanceRun = 100,
          .distanceChase = 90, .velocity = Range{5.5, 5.8}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{16, 26}, .velocity = 27, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{18, 28}, .velocity = 25, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 150, .distanceDrop = 210, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 40, .percent = 3.5},
     }},
    // Level 32 (milestone)
    {.Scene = {.background = "images/bg8.jpg", .bgbottom = "images/bgbottom8.png", .audio = "nhacnenthuthach"},
     .MyFish = {.typeFish = 14, .levelFish = 1, .muctieu = {{35, 40, 25}}},
     .BootFish = {
         {.typeFish = 5, .levelFish = 1, .sl = 5, .score = 3, .percent = 0.7, .distanceRun = 40,
          .distanceChase = 0, .velocity = Range{5.7, 6.3}},
         {.typeFish = 16, .levelFish = 1, .sl = 5, .score = 3, .percent = 0.7, .distanceRun = 40,
          .distanceChase = 0, .velocity = Range{5.7, 6.3}},
         {.typeFish = 17, .levelFish = 1, .sl = 4, .score = 3, .percent = 0.7, .distanceRun = 40,
          .distanceChase = 0, .velocity = Range{5.7, 6.3}},
         {.typeFish = 4, .levelFish = 2, .sl = 3, .score = 11, .percent = 2.1, .distanceRun = 65,
          .distanceChase = 80, .velocity = Range{5.7, 6.1}},
         {.typeFish = 9, .levelFish = 2, .sl = 3, .score = 11, .percent = 2.1, .distanceRun = 65,
          .distanceChase = 80, .velocity = Range{5.7, 6.1}},
         {.typeFish = 15, .levelFish = 2, .sl = 3, .score = 11, .percent = 2.1, .distanceRun = 65,
          .distanceChase = 80, .velocity = Range{5.7, 6.1}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 19, .percent = 3.4, .distanceRun = 100,
          .distanceChase = 110, .velocity = Range{5.8, 6.1}},
         {.typeFish = 3, .levelFish = 3, .sl = 1, .score = 19, .percent = 3.4, .distanceRun = 100,
          .distanceChase = 110, .velocity = Range{5.8, 6.1}},
         {.typeFish = 7, .levelFish = 3, .sl = 1, .score = 19, .percent = 3.4, .distanceRun = 100,
          .distanceChase = 110, .velocity = Range{5.8, 6.1}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{12, 20}, .velocity = 29, .loop = 0},
         {.type = "shark", .typeFish = 10, .timeRandom = Range{18, 28}, .velocity = 27, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{15, 25}, .velocity = 26, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 150, .distanceDrop = 200, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 4, .score = 40, .percent = 3},
         {.type = "1up", .timeRandom = Range{30, 60}, .velocity = 15, .loop = 2},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 40,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 33
    {.Scene = {.background = "images/bg1.jpg", .bgbottom = "images/bgbottom1.png", .audio = "nhacnen1"},
     .MyFish = {.typeFish = 15, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.7, .distanceRun = 40,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 17, .levelFish = 1, .sl = 7, .score = 3, .percent = 0.7, .distanceRun = 40,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 14, .levelFish = 2, .sl = 7, .score = 11, .percent = 2, .distanceRun = 65,
          .distanceChase = 60, .velocity = Range{5.4, 5.8}},
         {.typeFish = 2, .levelFish = 3, .sl = 3, .score = 20, .percent = 3.4, .distanceRun = 105,
          .distanceChase = 95, .velocity = Range{5.5, 5.8}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{16, 26}, .velocity = 27, .loop = 0},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{20, 30}, .velocity = 25, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 170, .distanceDrop = 220, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 40, .percent = 3},
     }},
    // Level 34
    {.Scene = {.background = "images/bg2.jpg", .bgbottom = "images/bgbottom2.png", .audio = "nhacnen2"},
     .MyFish = {.typeFish = 15, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 16, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 40,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 40,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 9, .levelFish = 2, .sl = 4, .score = 11, .percent = 2, .distanceRun = 70,
          .distanceChase = 65, .velocity = Range{5.5, 5.9}},
         {.typeFish = 4, .levelFish = 2, .sl = 3, .score = 11, .percent = 2, .distanceRun = 70,
          .distanceChase = 65, .velocity = Range{5.5, 5.9}},
         {.typeFish = 3, .levelFish = 3, .sl = 4, .score = 20, .percent = 3.3, .distanceRun = 105,
          .distanceChase = 95, .velocity = Range{5.5, 5.8}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{15, 25}, .velocity = 28, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{18, 28}, .velocity = 26, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 160, .distanceDrop = 210, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 40, .percent = 3},
     }},
    // Level 35
    {.Scene = {.background = "images/bg3.jpg", .bgbottom = "images/bgbottom3.png", .audio = "nhacnen3"},
     .MyFish = {.typeFish = 15, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 17, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 40,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 40,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 8, .levelFish = 2, .sl = 4, .score = 11, .percent = 2, .distanceRun = 70,
          .distanceChase = 65, .velocity = Range{5.5, 5.9}},
         {.typeFish = 14, .levelFish = 2, .sl = 3, .score = 11, .percent = 2, .distanceRun = 70,
          .distanceChase = 65, .velocity = Range{5.5, 5.9}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 21, .percent = 3.3, .distanceRun = 105,
          .distanceChase = 100, .velocity = Range{5.5, 5.8}},
         {.typeFish = 1, .levelFish = 3, .sl = 2, .score = 21, .percent = 3.3, .distanceRun = 105,
          .distanceChase = 100, .velocity = Range{5.5, 5.8}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{15, 25}, .velocity = 28, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{18, 28}, .velocity = 26, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 160, .distanceDrop = 210, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 40, .percent = 3},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 40,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 36
    {.Scene = {.background = "images/bg4.jpg", .bgbottom = "images/bgbottom4.png", .audio = "nhacnen4"},
     .MyFish = {.typeFish = 15, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 45,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 16, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 45,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 7, .levelFish = 2, .sl = 4, .score = 12, .percent = 2, .distanceRun = 70,
          .distanceChase = 65, .velocity = Range{5.5, 5.9}},
         {.typeFish = 9, .levelFish = 2, .sl = 3, .score = 12, .percent = 2, .distanceRun = 70,
          .distanceChase = 65, .velocity = Range{5.5, 5.9}},
         {.typeFish = 3, .levelFish = 3, .sl = 4, .score = 21, .percent = 3.3, .distanceRun = 110,
          .distanceChase = 100, .velocity = Range{5.6, 5.9}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{15, 25}, .velocity = 28, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{18, 28}, .velocity = 26, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 160, .distanceDrop = 210, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 45, .percent = 3},
         {.type = "1up", .timeRandom = Range{30, 60}, .velocity = 15, .loop = 1},
     }},
    // Level 37
    {.Scene = {.background = "images/bg5.jpg", .bgbottom = "images/bgbottom5.png", .audio = "nhacnen1"},
     .MyFish = {.typeFish = 15, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 45,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 17, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 45,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 1, .levelFish = 2, .sl = 4, .score = 12, .percent = 2, .distanceRun = 70,
          .distanceChase = 70, .velocity = Range{5.5, 5.9}},
         {.typeFish = 4, .levelFish = 2, .sl = 3, .score = 12, .percent = 2, .distanceRun = 70,
          .distanceChase = 70, .velocity = Range{5.5, 5.9}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 21, .percent = 3.2, .distanceRun = 110,
          .distanceChase = 105, .velocity = Range{5.6, 5.9}},
         {.typeFish = 14, .levelFish = 3, .sl = 2, .score = 21, .percent = 3.2, .distanceRun = 110,
          .distanceChase = 105, .velocity = Range{5.6, 5.9}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{15, 25}, .velocity = 28, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{18, 28}, .velocity = 26, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 160, .distanceDrop = 210, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 45, .percent = 3},
     }},
    // Level 38
    {.Scene = {.background = "images/bg6.jpg", .bgbottom = "images/bgbottom6.png", .audio = "nhacnen2"},
     .MyFish = {.typeFish = 15, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 16, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 45,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 45,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 8, .levelFish = 2, .sl = 4, .score = 12, .percent = 1.9, .distanceRun = 75,
          .distanceChase = 70, .velocity = Range{5.5, 5.9}},
         {.typeFish = 7, .levelFish = 2, .sl = 4, .score = 12, .percent = 1.9, .distanceRun = 75,
          .distanceChase = 70, .velocity = Range{5.5, 5.9}},
         {.typeFish = 3, .levelFish = 3, .sl = 2, .score = 22, .percent = 3.2, .distanceRun = 110,
          .distanceChase = 105, .velocity = Range{5.6, 5.9}},
         {.typeFish = 9, .levelFish = 3, .sl = 2, .score = 22, .percent = 3.2, .distanceRun = 110,
          .distanceChase = 105, .velocity = Range{5.6, 5.9}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{15, 25}, .velocity = 28, .loop = 0},
         {.type = "shark", .typeFish = 10, .timeRandom = Range{25, 40}, .velocity = 26, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{16, 26}, .velocity = 26, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 150, .distanceDrop = 200, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 45, .percent = 3},
         {.type = "tienca", .typeFish = 12, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 45,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 39
    {.Scene = {.background = "images/bg7.jpg", .bgbottom = "images/bgbottom7.png", .audio = "nhacnen3"},
     .MyFish = {.typeFish = 15, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 17, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 45,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 45,
          .distanceChase = 0, .velocity = Range{5.4, 6}},
         {.typeFish = 14, .levelFish = 2, .sl = 4, .score = 12, .percent = 1.9, .distanceRun = 75,
          .distanceChase = 70, .velocity = Range{5.5, 5.9}},
         {.typeFish = 9, .levelFish = 2, .sl = 4, .score = 12, .percent = 1.9, .distanceRun = 75,
          .distanceChase = 70, .velocity = Range{5.5, 5.9}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 22, .percent = 3.2, .distanceRun = 115,
          .distanceChase = 110, .velocity = Range{5.6, 5.9}},
         {.typeFish = 4, .levelFish = 3, .sl = 2, .score = 22, .percent = 3.2, .distanceRun = 115,
          .distanceChase = 110, .velocity = Range{5.6, 5.9}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{15, 25}, .velocity = 28, .loop = 0},
         {.type = "shark", .typeFish = 10, .timeRandom = Range{25, 40}, .velocity = 26, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{16, 26}, .velocity = 26, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 150, .distanceDrop = 200, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 45, .percent = 3},
     }},
    // Level 40
    {.Scene = {.background = "images/bg8.jpg", .bgbottom = "images/bgbottom8.png", .audio = "nhacnen4"},
     .MyFish = {.typeFish = 15, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 45,
          .distanceChase = 0, .velocity = Range{5.5, 6.1}},
         {.typeFish = 16, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.65, .distanceRun = 45,
          .distanceChase = 0, .velocity = Range{5.5, 6.1}},
         {.typeFish = 1, .levelFish = 2, .sl = 4, .score = 13, .percent = 1.9, .distanceRun = 75,
          .distanceChase = 75, .velocity = Range{5.5, 5.9}},
         {.typeFish = 8, .levelFish = 2, .sl = 4, .score = 13, .percent = 1.9, .distanceRun = 75,
          .distanceChase = 75, .velocity = Range{5.5, 5.9}},
         {.typeFish = 3, .levelFish = 3, .sl = 2, .score = 23, .percent = 3.1, .distanceRun = 115,
          .distanceChase = 110, .velocity = Range{5.6, 5.9}},
         {.typeFish = 7, .levelFish = 3, .sl = 2, .score = 23, .percent = 3.1, .distanceRun = 115,
          .distanceChase = 110, .velocity = Range{5.6, 5.9}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{15, 25}, .velocity = 28, .loop = 0},
         {.type = "shark", .typeFish = 10, .timeRandom = Range{25, 40}, .velocity = 26, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{16, 26}, .velocity = 26, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 150, .distanceDrop = 200, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 45, .percent = 2.5},
         {.type = "1up", .timeRandom = Range{30, 60}, .velocity = 15, .loop = 1},
     }},
    // Level 41
    {.Scene = {.background = "images/bg1.jpg", .bgbottom = "images/bgbottom1.png", .audio = "nhacnen1"},
     .MyFish = {.typeFish = 15, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.6, .distanceRun = 45,
          .distanceChase = 0, .velocity = Range{5.5, 6.1}},
         {.typeFish = 17, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.6, .distanceRun = 45,
          .distanceChase = 0, .velocity = Range{5.5, 6.1}},
         {.typeFish = 4, .levelFish = 2, .sl = 4, .score = 13, .percent = 1.9, .distanceRun = 75,
          .distanceChase = 75, .velocity = Range{5.6, 6}},
         {.typeFish = 14, .levelFish = 2, .sl = 4, .score = 13, .percent = 1.9, .distanceRun = 75,
          .distanceChase = 75, .velocity = Range{5.6, 6}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 23, .percent = 3.1, .distanceRun = 115,
          .distanceChase = 115, .velocity = Range{5.6, 5.9}},
         {.typeFish = 9, .levelFish = 3, .sl = 2, .score = 23, .percent = 3.1, .distanceRun = 115,
          .distanceChase = 115, .velocity = Range{5.6, 5.9}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{15, 25}, .velocity = 28, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{16, 26}, .velocity = 26, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 150, .distanceDrop = 200, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 45, .percent = 2.5},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 45,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 140},
     }},
    // Level 42
    {.Scene = {.background = "images/bg2.jpg", .bgbottom = "images/bgbottom2.png", .audio = "nhacnen2"},
     .MyFish = {.typeFish = 15, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 16, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.6, .distanceRun = 50,
          .distanceChase = 0, .velocity = Range{5.5, 6.1}},
         {.typeFish = 5, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.6, .distanceRun = 50,
          .distanceChase = 0, .velocity = Range{5.5, 6.1}},
         {.typeFish = 7, .levelFish = 2, .sl = 4, .score = 13, .percent = 1.8, .distanceRun = 80,
          .distanceChase = 75, .velocity = Range{5.6, 6}},
         {.typeFish = 9, .levelFish = 2, .sl = 4, .score = 13, .percent = 1.8, .distanceRun = 80,
          .distanceChase = 75, .velocity = Range{5.6, 6}},
         {.typeFish = 3, .levelFish = 3, .sl = 2, .score = 24, .percent = 3.1, .distanceRun = 115,
          .distanceChase = 115, .velocity = Range{5.7, 6}},
         {.typeFish = 8, .levelFish = 3, .sl = 2, .score = 24, .percent = 3.1, .distanceRun = 115,
          .distanceChase = 115, .velocity = Range{5.7, 6}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{15, 25}, .velocity = 28, .loop = 0},
         {.type = "shark", .typeFish = 10, .timeRandom = Range{25, 40}, .velocity = 26, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{16, 26}, .velocity = 26, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 150, .distanceDrop = 200, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 50, .percent = 2.5},
     }},
    // Level 43
    {.Scene = {.background = "images/bg3.jpg", .bgbottom = "images/bgbottom3.png", .audio = "nhacnen3"},
     .MyFish = {.typeFish = 15, .levelFish = 1, .muctieu = {{30, 40, 30}}},
     .BootFish = {
         {.typeFish = 17, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.6, .distanceRun = 50,
          .distanceChase = 0, .velocity = Range{5.5, 6.1}},
         {.typeFish = 6, .levelFish = 1, .sl = 7, .score = 4, .percent = 0.6, .distanceRun = 50,
          .distanceChase = 0, .velocity = Range{5.5, 6.1}},
         {.typeFish = 1, .levelFish = 2, .sl = 4, .score = 13, .percent = 1.8, .distanceRun = 80,
          .distanceChase = 80, .velocity = Range{5.6, 6}},
         {.typeFish = 14, .levelFish = 2, .sl = 4, .score = 13, .percent = 1.8, .distanceRun = 80,
          .distanceChase = 80, .velocity = Range{5.6, 6}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 24, .percent = 3, .distanceRun = 120,
          .distanceChase = 120, .velocity = Range{5.7, 6}},
         {.typeFish = 4, .levelFish = 3, .sl = 2, .score = 24, .percent = 3, .distanceRun = 120,
          .distanceChase = 120, .velocity = Range{5.7, 6}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{15, 25}, .velocity = 28, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{16, 26}, .velocity = 26, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 150, .distanceDrop = 200, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{25, 45}, .velocity = 15, .loop = 2, .score = 50, .percent = 2.5},
     }},
    // Level 44 (milestone)
    {.Scene = {.background = "images/bg4.jpg", .bgbottom = "images/bgbottom4.png", .audio = "nhacnenthuthach"},
     .MyFish = {.typeFish = 15, .levelFish = 1, .muctieu = {{35, 40, 25}}},
     .BootFish = {
         {.typeFish = 5, .levelFish = 1, .sl = 4, .score = 5, .percent = 0.6, .distanceRun = 50,
          .distanceChase = 0, .velocity = Range{5.8, 6.4}},
         {.typeFish = 6, .levelFish = 1, .sl = 4, .score = 5, .percent = 0.6, .distanceRun = 50,
          .distanceChase = 0, .velocity = Range{5.8, 6.4}},
         {.typeFish = 16, .levelFish = 1, .sl = 3, .score = 5, .percent = 0.6, .distanceRun = 50,
          .distanceChase = 0, .velocity = Range{5.8, 6.4}},
         {.typeFish = 17, .levelFish = 1, .sl = 3, .score = 5, .percent = 0.6, .distanceRun = 50,
          .distanceChase = 0, .velocity = Range{5.8, 6.4}},
         {.typeFish = 4, .levelFish = 2, .sl = 3, .score = 14, .percent = 1.8, .distanceRun = 80,
          .distanceChase = 100, .velocity = Range{5.9, 6.3}},
         {.typeFish = 8, .levelFish = 2, .sl = 3, .score = 14, .percent = 1.8, .distanceRun = 80,
          .distanceChase = 100, .velocity = Range{5.9, 6.3}},
         {.typeFish = 9, .levelFish = 2, .sl = 2, .score = 14, .percent = 1.8, .distanceRun = 80,
          .distanceChase = 100, .velocity = Range{5.9, 6.3}},
         {.typeFish = 14, .levelFish = 2, .sl = 2, .score = 14, .percent = 1.8, .distanceRun = 80,
          .distanceChase = 100, .velocity = Range{5.9, 6.3}},
         {.typeFish = 2, .levelFish = 3, .sl = 2, .score = 25, .percent = 3, .distanceRun = 120,
          .distanceChase = 140, .velocity = Range{6, 6.3}},
         {.typeFish = 3, .levelFish = 3, .sl = 2, .score = 25, .percent = 3, .distanceRun = 120,
          .distanceChase = 140, .velocity = Range{6, 6.3}},
         {.typeFish = 7, .levelFish = 3, .sl = 1, .score = 25, .percent = 3, .distanceRun = 120,
          .distanceChase = 140, .velocity = Range{6, 6.3}},
     },
     .FishLarge = {
         {.type = "shark", .typeFish = 10, .timeRandom = Range{12, 20}, .velocity = 29, .loop = 0},
         {.type = "shark", .typeFish = 10, .timeRandom = Range{16, 26}, .velocity = 27, .loop = 0},
         {.type = "tienca", .typeFish = 13, .timeRandom = Range{14, 22}, .velocity = 27, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 150, .distanceDrop = 190, .isHoly = false},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{18, 28}, .velocity = 26, .loop = 0, .score = 0,
          .percent = 0, .food = "bom", .y = 200, .distanceDrop = 220, .isHoly = false},
     },
     .Sanvat = {
         {.type = "star", .timeRandom = Range{10, 20}, .velocity = 15, .loop = 0, .score = 50, .percent = 2.5},
         {.type = "1up", .timeRandom = Range{30, 60}, .velocity = 15, .loop = 5},
         {.type = "tienca", .typeFish = 11, .timeRandom = Range{1, 1}, .velocity = 30, .loop = 1, .score = 50,
          .percent = 0, .food = "star", .y = 120, .distanceDrop = 130},
     }},
  };
}
// clang-format on

}  // namespace

// Gives the whole table, index 0 being level 1. It is the one source for count(), get() and the
// range check of requestedLevel, so they cannot disagree about how many levels there are.
const std::vector<Level>& levels() {
  // Built on the first call and never again; C++ makes the initialisation of a local static happen
  // once even with several threads. As the vector is const and lives to the end of the program, it
  // never reallocates, and pointers to its rows, such as those from get(), stay valid.
  static const std::vector<Level> table = build();
  // Handed out by reference. A caller that writes "auto" without a reference copies all the levels
  // with their lists of fish.
  return table;
}

// Taken from the table and not kept as a number of its own, so adding a level needs no second
// change here. With the rows above it is 44. The cast is there because level numbers are ints in
// this code, while size() is unsigned; comparing the two directly would turn a negative level
// number into a huge one.
int count() { return static_cast<int>(levels().size()); }

// Reads which level was asked for in the settings. The result is either a number that get() is
// sure to find or nothing, so a caller that has a value need not check its range again.
std::optional<int> requestedLevel() {
  auto n = engine::rt().settings().getInt(settings::kLevel);
  // No setting is the normal case and passes without a word. A wrong number also ends in nullopt,
  // so the caller cannot tell the two apart; only the log shows the difference.
  if (!n) return std::nullopt;
  // Both ends belong to the range: 1 and 44 are accepted, 0 and 45 are not. A number outside is
  // ignored and not moved to the nearest level, so a typing error does not quietly start another
  // level.
  if (*n < 1 || *n > count()) {
    // The upper limit in the message comes from count(), so the text stays right when levels are
    // added.
    engine::log("--level " + std::to_string(*n) + " is not a level of the game (1 to " + std::to_string(count()) + ")");
    return std::nullopt;
  }
  // The cast comes after the range check, so the value is known to be between 1 and count() and
  // fits into an int whatever width the setting was read in.
  return static_cast<int>(*n);
}

// Finds a level by its number as the player sees it, counting from 1. The pointer leads into the
// static table: the caller does not own it, may keep it for the whole run and must not delete it.
const Level* get(int n) {
  // The test has to stand before the subtraction. For n = 0 the index would be -1, which as a
  // size_t is an enormous number, and operator[] does not check its bounds. Callers get nullptr
  // for such a number and have to test for it, for instance when they ask for the level after the
  // last one.
  if (n < 1 || n > count()) return nullptr;
  // Numbers start at 1 and indexes at 0: get(5) reads index 4, the row marked Level 5.
  return &levels()[static_cast<size_t>(n - 1)];
}

// The numbers of the peak levels, in rising order. The list is written by hand and is not derived
// from the rows, so moving or inserting a level means changing it as well. In the table these same
// levels use the music "nhacnenthuthach" and are the last ones played with their type of fish.
const std::vector<int>& milestones() {
  // The last entry equals the number of levels, so the game ends on a milestone. The gaps between
  // the entries are 7, 9, 11 and 12 levels, so no fixed step could replace the list.
  static const std::vector<int> m = {5, 12, 21, 32, 44};
  return m;
}

// Looks the number up in milestones(), so the list stays the only place that decides. For 21 the
// third entry matches and the answer is true; 22 runs through all the entries and gives false.
bool isMilestone(int n) {
  for (int m : milestones())
    if (m == n) return true;
  // Numbers that are no level at all, such as 0 or 45, also end here. They give false without an
  // error, so this function does not tell whether a level exists; get() does.
  return false;
}

// Adds up the three growth targets of the player's fish. They are shares of one bar, so a usable
// level gives 100, for example 25 + 40 + 35 or 35 + 40 + 25. That is the sum newMenu insists on
// before it builds the top bar; here it is only worked out and not judged.
double targetSum(const LevelMyFish& fish) {
  // The targets are optional. Without this test the next line would read an empty optional, which
  // is undefined behaviour. The 0 returned instead cannot be mistaken for a valid sum of 100.
  if (!fish.muctieu) return 0;
  const auto& t = *fish.muctieu;
  // One target for each of the three sizes of the fish. The result is a double, so targets with
  // fractions may miss 100 by a rounding error and should be compared with a tolerance, as newMenu
  // does.
  return t[0] + t[1] + t[2];
}

// Turns the three shares into the places on the bar where each size begins, by adding up the
// shares before it. Targets of 25, 40 and 35 give 0, 25 and 65: size 1 lasts up to 25, size 2 up
// to 65 and size 3 for the rest.
std::array<double, 3> sizeStarts(const LevelMyFish& fish) {
  // Without targets each size starts at 0. The three equal values mean that there are no steps at
  // all, so code that looks for the size at a given percentage should not take them for real
  // limits.
  if (!fish.muctieu) return {0, 0, 0};
  const auto& t = *fish.muctieu;
  // The third share is not needed, since it only fixes where the last size ends. A milestone with
  // 35, 40 and 25 gives 0, 35 and 75, so the first growth there comes later than at 25 in an
  // ordinary early level. The second and third values are also the places where newMenu draws its
  // marks, so bar and sizes agree only as long as both add up the shares in the same way.
  return {0, t[0], t[0] + t[1]};
}

// Looks for the angel that comes after the win. Only Sanvat is searched, because the same type
// name "tienca" in FishLarge means an angel that swims during play: level 9 has one of those and
// still gives nullptr, while level 8 gives the third row of its Sanvat. The pointer leads into the
// level passed in, so that level must outlive it; a temporary Level would leave it dangling. Rows
// from get() last for the whole run.
const LevelActor* bonusAngel(const Level& level) {
  // Stays null when the level has no such row, as in levels 1, 3 and 4, so callers have to test
  // the result before using it.
  const LevelActor* found = nullptr;
  // The search does not stop at the first match, so with several angels in one level the last row
  // would win. In the table a level has one at most, so the order of the Sanvat rows makes no
  // difference to the result.
  for (const auto& a : level.Sanvat)
    if (a.type == "tienca") found = &a;
  return found;
}

}  // namespace game::levelData
