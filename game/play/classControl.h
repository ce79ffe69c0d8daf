#pragma once
// classControl: the level's play controller with its HUD, the audio operations and the
// saving of progress, in one include.
#include "game/state/saveData.h"
#include "game/play/classControl_hud.h"
#include "game/play/playKit.h"
#if __has_include("game/support/classControl_audio.h")
#include "game/support/classControl_audio.h"
#endif
