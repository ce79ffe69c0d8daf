// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// All of the engine core in one include.
#include "engine/core/runtime.h"
#include "engine/display/container.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/display/mask.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/system/device.h"
#include "engine/system/files.h"
#include "engine/widget/button.h"
#include "engine/widget/scroll_list.h"
