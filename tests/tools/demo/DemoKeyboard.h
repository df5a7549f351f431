#pragma once
// Presses or releases keys in the base program's window through the X
// server, as a keyboard would, so SDL's event pump, the input folder's
// polling, the controls' edges and typed text all take their real road.

#include <SDL2/SDL.h>
// After the test framework and SDL: Xlib's macros would rename their types.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef None
#undef Bool

namespace demo_test {

class Keyboard {
 public:
  explicit Keyboard(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
      display = info.info.x11.display;
      target = info.info.x11.window;
    }
  }
  bool Usable() const { return display != nullptr; }
  void Send(KeySym key, bool press) {
    XKeyEvent e = {};
    e.type = press ? KeyPress : KeyRelease;
    e.display = display;
    e.window = target;
    e.root = DefaultRootWindow(display);
    e.same_screen = True;
    e.keycode = XKeysymToKeycode(display, key);
    // The server marks events with the modifiers held before them, so a
    // letter under Ctrl types no text.
    e.state = modifiers;
    unsigned int mask = 0;
    if (key == XK_Control_L || key == XK_Control_R) mask = ControlMask;
    if (key == XK_Alt_L || key == XK_Alt_R) mask = Mod1Mask;
    modifiers = press ? (modifiers | mask) : (modifiers & ~mask);
    XSendEvent(display, target, True, press ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
    XSync(display, False);
  }

 private:
  Display* display = nullptr;
  Window target = 0;
  unsigned int modifiers = 0;
};

}  // namespace demo_test
