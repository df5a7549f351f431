#pragma once
// The renderer on a hidden window for the GL benchmarks (run under Xvfb):
// depth 24, stencil 8, the renderer started on the window's context.

#include <SDL2/SDL.h>

#include <string>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/renderer/NRenderer.h"

namespace bench {

// False, with the reason in why, when there is no display or no context;
// what was made is then closed again.
inline bool StartRenderer(const char* title, int width, int height, SDL_Window*& window, SDL_GLContext& context,
                          std::string& why) {
  window = nullptr;
  context = nullptr;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why = "no video: run under Xvfb";
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    why = "no GL context";
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
    return false;
  }
  int w = width, h = height;
  bool vsync = false, fullscreen = false;
  NUtilVector<NHashedString> warnings;
  NRenderer::GetInstance()->init(window, w, h, vsync, fullscreen, warnings, context);
  return true;
}

}  // namespace bench
