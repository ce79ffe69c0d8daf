// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
namespace game {
// Registers "scripts.popup" with all its kinds, and two fields of the state dump:
//
//   popup   {kind: null, interstitials} with no popup up; otherwise
//           {kind, comefrom, feature, side ("top", "bottom", "left", "right"),
//            shown (slid home), keys (the key handler is attached, 500 ms after entering),
//            x, y (the sliding group), focus (1-based, null when nothing is focused),
//            items (the focus list's names), buttons {name: enabled},
//            detail (kind's own: for "option" music/sound/speed {knob, mask, active, fill},
//            resetActive, check, slideChange), interstitials (adverts asked for so far)}
//   cursor  {shown, x, y, alpha, screen, index, item}: the focus cursor and the focus the
//           current screen reports (reportFocus)
void registerPopupScenes();
}  // namespace game
