// SPDX-License-Identifier: GPL-3.0-or-later
// A window that only clears and presents, opened the way the game opens its own: what
// memory a window costs before the game puts anything in it, for the measuring scripts.
//   empty_window WIDTH HEIGHT SECONDS   -> prints "resident N kB" after SECONDS
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const int w = argc > 1 ? std::atoi(argv[1]) : 1280;
  const int h = argc > 2 ? std::atoi(argv[2]) : 768;
  const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "empty_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* win = SDL_CreateWindow("empty", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
  SDL_Renderer* r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!r) {
    std::fprintf(stderr, "empty_window: %s\n", SDL_GetError());
    return 1;
  }
  const Uint64 end = SDL_GetTicks64() + Uint64(seconds) * 1000;
  while (SDL_GetTicks64() < end) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
  }
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) std::printf("resident %s\n", line.substr(6).c_str());
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
