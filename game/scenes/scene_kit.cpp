// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/scene_kit.h"

#include "engine/core/runtime.h"
#include "engine/scene/scene.h"
#include "game/state/game_config.h"

namespace game {

// Small helpers for the full-screen scenes: picture paths under the configured image folder,
// square buttons built on those paths, and two helpers that ask the scene manager, one to drop the
// scene just left and one to find the current scene's clock.
std::string sceneImage(const std::string& file) { return config().path.image + file; }

std::shared_ptr<engine::Button> imageButton(const std::shared_ptr<engine::Group>& parent, const std::string& base,
                                            double size, const std::string& name,
                                            std::function<void(engine::ButtonEvent&)> onEvent, double x, double y) {
  return engine::Button::create(parent, {.defaultFile = sceneImage(base + "1.png"),
                                         .overFile = sceneImage(base + "2.png"),
                                         .width = size,
                                         .height = size,
                                         .name = name,
                                         .onEvent = std::move(onEvent),
                                         .x = x,
                                         .y = y});
}

void removeSceneLeft(const nlohmann::json& params, const std::string& self) {
  // Parameters that are null, not an object or without a text nameFile remove nothing.
  if (!params.is_object() || !params.contains("nameFile") || !params["nameFile"].is_string()) return;
  const auto name = params["nameFile"].get<std::string>();
  if (name != self) engine::rt().scenes().removeScene(name);
}

// Looked up at each call, so the answer follows a change of scene.
SceneClock* clockBeneath() { return clockOf(engine::rt().scenes().current()); }

}  // namespace game
