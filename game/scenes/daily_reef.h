// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Going into and out of the day's reef, for the scenes that start it and the ones it ends in.
namespace game::dailyReef {

// The chosen day's level from its start: 3 lives, score 0, the canvas letterboxed. The
// campaign's record is kept aside for leave().
void prepareRun();

// Back from the day's reef (to the menu): the campaign's record as it was, the canvas as the
// window shapes it. Nothing happens outside a day's run.
void leave();

}  // namespace game::dailyReef
