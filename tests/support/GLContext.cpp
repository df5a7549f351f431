#include "tests/support/GLContext.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>

namespace trov_test {

GLContext::GLContext(int width, int height) : width_(width), height_(height) {
  // llvmpipe's worker threads, still winding down at process exit, can crash
  // LeakSanitizer's thread suspension; one rendering thread is plenty here.
  setenv("LP_NUM_THREADS", "0", 0);
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      fail(std::string("SDL video did not start (is DISPLAY set, e.g. under xvfb-run?): ") + SDL_GetError());
      return;
    }
  }
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window_ = SDL_CreateWindow("TROV GL test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window_) {
    fail(std::string("no OpenGL window: ") + SDL_GetError());
    return;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    fail(std::string("no OpenGL 2 context with depth 24 and stencil 8: ") + SDL_GetError());
    return;
  }
  SDL_GL_MakeCurrent(window_, context_);
  glewExperimental = GL_TRUE;
  const GLenum glew = glewInit();
  // GLEW on a GLX-less setup reports GLEW_ERROR_NO_GLX_DISPLAY although the
  // entry points load; only a missing core entry point counts.
  if (glew != GLEW_OK && !glCreateProgram) {
    fail(std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(glew)));
    return;
  }
  int depth = 0, stencil = 0;
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
  if (depth < 24 || stencil < 8) {
    fail("the context has depth " + std::to_string(depth) + " and stencil " + std::to_string(stencil) +
         " bits, 24 and 8 are needed");
    return;
  }
  glViewport(0, 0, width, height);
  ok_ = true;
}

GLContext::~GLContext() {
  if (context_) {
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
  // SDL video stays up: quitting it unloads the GL driver, whose one-time
  // allocations would then show up as leaks from an unknown module.
}

bool GLContext::fail(const std::string& reason) {
  why_ = reason;
  std::fprintf(stderr, "GL test context: %s\n", reason.c_str());
  return false;
}

uint32_t GLContext::pixel(int x, int y) const {
  uint8_t p[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return rgba(p[0], p[1], p[2], p[3]);
}

}  // namespace trov_test
