// SPDX-License-Identifier: GPL-3.0-or-later
#include <SDL2/SDL.h>

#include <cctype>
#include <string>

#include "engine/input/input.h"

namespace engine {

// Maps SDL key codes and gamepad buttons to the key names used in key events. Fixed names come
// from the switches; other inputs fall back to SDL's own names, so an unlisted key still gets a
// usable name where SDL has one.
std::string keyNameForKeycode(int k) {
  switch (k) {
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
    case SDLK_SELECT: return "center";
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return "back";
    case SDLK_BACKSPACE: return "deleteBack";
    default: break;
  }
  // SDL codes for letters and digits equal their ASCII values, so 'a' (97) becomes "a".
  if (k >= 'a' && k <= 'z') return std::string(1, static_cast<char>(k));
  if (k >= '0' && k <= '9') return std::string(1, static_cast<char>(k));
  // SDL returns an empty string for a key it has no name for, and that is passed on.
  std::string n = SDL_GetKeyName(static_cast<SDL_Keycode>(k));
  // The unsigned cast matters because tolower is undefined for negative values, which bytes of a
  // non-ASCII name can be.
  for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n;
}

std::string keyNameForGamepadButton(int b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "right";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "down";
    case SDL_CONTROLLER_BUTTON_A: return "buttonA";
    case SDL_CONTROLLER_BUTTON_B: return "buttonB";
    case SDL_CONTROLLER_BUTTON_X: return "buttonX";
    case SDL_CONTROLLER_BUTTON_Y: return "buttonY";
    case SDL_CONTROLLER_BUTTON_START: return "buttonStart";
    case SDL_CONTROLLER_BUTTON_BACK: return "buttonSelect";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "leftShoulderButton1";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "rightShoulderButton1";
    default: break;
  }
  const char* s = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
  // SDL gives null for a button outside its range, so 99 becomes "button99".
  return s ? std::string("button") + s : "button" + std::to_string(b);
}

}  // namespace engine
