#pragma once
// The game window: an SDL window made for OpenGL drawing.

struct SDL_Window;

struct NWindowParams {
  void* instance = nullptr;  // not used on this platform
  int width = 0;
  int height = 0;
  const char* windowClass = nullptr;  // not used on this platform
  const char* title = nullptr;
};

class NWindow {
 public:
  explicit NWindow(SDL_Window* window) : Window(window) {}
  // Destroys the SDL window unless SDL's video has already shut down (which
  // takes its windows with it).
  virtual ~NWindow();
  NWindow(const NWindow&) = delete;
  NWindow& operator=(const NWindow&) = delete;

  virtual bool CanHaveMenu() { return true; }
  virtual bool HasMenu() { return false; }

  SDL_Window* Window;
};

class NWindowFactory {
 public:
  // A centred, shown, resizable OpenGL window; null (logged) when SDL refuses.
  static NWindow* BuildGameWindowOnly(const NWindowParams& params);
};
