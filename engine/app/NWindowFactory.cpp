/*
 * Creates the SDL window the game draws into and wraps it in an NWindow that owns it from then on;
 * a refused creation is logged with SDL's error text and returns null, so no wrapper around
 * nothing exists.
 */
#include "engine/app/NWindowFactory.h"

#include <SDL2/SDL.h>

#include "engine/core/NLogger.h"

NWindow::~NWindow() {
  if (Window && SDL_WasInit(SDL_INIT_VIDEO)) SDL_DestroyWindow(Window);
  Window = nullptr;
}

NWindow* NWindowFactory::BuildGameWindowOnly(const NWindowParams& params) {
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  SDL_Window* window = SDL_CreateWindow(params.title ? params.title : "", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, params.width, params.height, flags);
  if (!window) {
    NLog("NWindowFactory::BuildGameWindowOnly: SDL_CreateWindow %dx%d failed: %s", params.width,
         params.height, SDL_GetError());
    return nullptr;
  }
  return new NWindow(window);
}
