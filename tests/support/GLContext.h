#pragma once
// A real GL context for one test: a hidden SDL window with an OpenGL 2
// compatibility context (depth 24, stencil 8), current and with GLEW ready.
// Meant for Xvfb with Mesa's software renderer. When anything is missing,
// ok() is false and why() says what, so the test can skip with the reason.

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

namespace trov_test {

class GLContext {
 public:
  explicit GLContext(int width = 64, int height = 64);
  ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  SDL_Window* window() const { return window_; }
  SDL_GLContext context() const { return context_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // One RGBA pixel of the back buffer, x and y from the bottom left as GL counts.
  uint32_t pixel(int x, int y) const;
  // Packs r, g, b, a the way pixel() returns them.
  static uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a;
  }

 private:
  bool fail(const std::string& reason);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  int width_;
  int height_;
  bool ok_ = false;
  std::string why_;
};

}  // namespace trov_test

// Skips the test, with the reason, when no GL context could be made.
#define TROV_REQUIRE_GL(ctx)                                 \
  do {                                                       \
    if (!(ctx).ok()) GTEST_SKIP() << "no GL: " << (ctx).why(); \
  } while (0)
