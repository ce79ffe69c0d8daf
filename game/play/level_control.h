// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// classControl: the level's play controller with its HUD, the audio operations and the
// saving of progress, in one include.
#include "game/state/save_data.h"
#include "game/play/hud.h"
#include "game/play/play_kit.h"
#if __has_include("game/support/audio_channels.h")
#include "game/support/audio_channels.h"
#endif
