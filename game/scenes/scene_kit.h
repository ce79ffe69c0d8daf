// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the full-screen scenes share: their pictures' paths, the two-picture image buttons,
// the hand-over from the scene a go-to came from, and the clock of the scene an overlay
// lies on.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/widget/button.h"
#include "game/support/scene_clock.h"

namespace game {

// A picture of the image folder.
std::string sceneImage(const std::string& file);

// A square button drawn from "<base>1.png" and, pressed, "<base>2.png", centred at x, y.
std::shared_ptr<engine::Button> imageButton(const std::shared_ptr<engine::Group>& parent, const std::string& base,
                                            double size, const std::string& name,
                                            std::function<void(engine::ButtonEvent&)> onEvent, double x, double y);

// As a scene shows: the scene the go-to came from, named in its "nameFile" parameter, is
// let go (unless it is the scene showing).
void removeSceneLeft(const nlohmann::json& params, const std::string& self);

// The clock of the full-screen scene beneath any overlay (null when it has none): an
// overlay's waits pause with the level it lies on and end when that scene exits.
SceneClock* clockBeneath();

}  // namespace game
