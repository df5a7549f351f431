#include "engine/app/NBaseGame.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "engine/app/NWindowFactory.h"

// The SDL event queue, pumped once per iteration by isRunning: window events,
// and text input and key presses, which are cached and handed to the top
// text receiver in the order they came.

uint32_t NBaseGame::lastTextInputTimestamp = 0;

bool NBaseGame::isRunning() {
  bool result = !NCore::WantsToQuit;
  SDL_Event event;
  while (SDL_PollEvent(&event))
    if (!HandleSDLEvent(event)) result = false;
  return result;
}

void NBaseGame::FollowWindowSize() {
  SDL_Window* window = gameWindow ? gameWindow->Window : nullptr;
  if (!window || !windowLive || applyingVideoOptions) return;
  // A minimised window keeps the picture it had; restoring it applies its size.
  if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) return;
  if (ExclusiveFullscreen()) {
    // An exclusive window's size is its mode's, never a resolution to keep:
    // the picture follows the mode the display gives for the chosen one,
    // and a window the window system sized otherwise is made exclusive
    // again, once for each size it is given, so a system that insists
    // cannot start a loop.
    SDL_DisplayMode mode;
    if (!ExclusiveMode(mode)) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const bool resized =
        (w != mode.w || h != mode.h) && (w != exclusiveRefitWidth || h != exclusiveRefitHeight);
    if (!resized && mode.w == renderedWidth && mode.h == renderedHeight) return;
    if (resized) {
      exclusiveRefitWidth = w;
      exclusiveRefitHeight = h;
      exclusiveRefit = true;
    }
    ApplyAllVideoOptions();
    return;
  }
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  if (w <= 0 || h <= 0 || (w == renderedWidth && h == renderedHeight)) return;
  SetResolution(w, h);
}

void NBaseGame::ApplyWindowSize(int width, int height) {
  // An exclusive window is as large as its mode, which is no choice of the
  // player's: the chosen resolution is applied again instead.
  if (ExclusiveFullscreen())
    ApplyAllVideoOptions();
  else
    SetResolution(width, height);
}

bool NBaseGame::HandleSDLEvent(const SDL_Event& event) {
  // A size change the program made itself comes only as SIZE_CHANGED, one
  // from outside as both; either is applied once, by FollowWindowSize before
  // the frame is drawn, and only when the renderer draws at another size.
  switch (event.type) {
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_MAXIMIZED:
          maximised = true;
          break;
        case SDL_WINDOWEVENT_RESTORED: {
          // Back from the task bar: the picture is made again at the
          // window's size, whatever it is now.
          maximised = false;
          int w = 0, h = 0;
          if (gameWindow && gameWindow->Window) SDL_GetWindowSize(gameWindow->Window, &w, &h);
          ApplyWindowSize(w, h);
          break;
        }
        case SDL_WINDOWEVENT_CLOSE:
          QuitGame();
          return false;
        default:
          break;
      }
      return true;
    case SDL_QUIT:
      // A termination signal or a logout: close as the window would, so the
      // settings are saved.
      QuitGame();
      return false;
    case SDL_TEXTEDITING:
      EditTextInterface(event.edit);
      return true;
    case SDL_KEYDOWN: {
      // Kept with the text, so a receiver takes an editing key where it
      // fell among the typed characters.
      const int code = int(event.key.keysym.scancode);
      if (event.key.repeat || code < 0 || code > 255) return true;
      SDLTextInputMirror mirror;
      mirror.scancode = code;
      mirror.modifiers = event.key.keysym.mod;
      textInputCache.push(mirror);
      return true;
    }
    case SDL_TEXTINPUT: {
      // Every event is kept: typing and pasting can give several events in
      // the same millisecond.
      lastTextInputTimestamp = event.text.timestamp;
      char text[sizeof(event.text.text) + 1] = {};
      std::memcpy(text, event.text.text, sizeof(event.text.text));
      SDLTextInputMirror mirror;
      mirror.text = text;
      textInputCache.push(mirror);
      return true;
    }
    default:
      return true;
  }
}

void NBaseGame::DispatchCachedSDLEvents() {
  for (unsigned i = 0; i < textInputCache.size(); ++i) {
    if (textInputCache[i].scancode >= 0) {
      if (!textInputReceivers.empty())
        textInputReceivers[textInputReceivers.size() - 1]->PressKey(textInputCache[i].scancode,
                                                                     textInputCache[i].modifiers);
      continue;
    }
    SDL_TextInputEvent event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_TEXTINPUT;
    const NString& text = textInputCache[i].text;
    const size_t n = text.length > 0 ? size_t(text.length) : 0;
    std::memcpy(event.text, text.text, n < sizeof(event.text) - 1 ? n : sizeof(event.text) - 1);
    // Looked up again for every entry: a receiver may close while handling one.
    if (!textInputReceivers.empty()) textInputReceivers[textInputReceivers.size() - 1]->InputText(event);
  }
  textInputCache.clear();
}

void NBaseGame::AddVELMTextInterface(VELMTextInput* receiver) {
  if (receiver) textInputReceivers.pushUniqueElement(receiver);
}

void NBaseGame::RemoveVELMTextInterface(VELMTextInput* receiver) {
  textInputReceivers.eraseElement(receiver);
}

void NBaseGame::EditTextInterface(const SDL_TextEditingEvent& event) {
  if (!textInputReceivers.empty()) textInputReceivers[textInputReceivers.size() - 1]->EditText(event);
}

void NBaseGame::InputTextInterface(const SDL_TextInputEvent& event) {
  if (!textInputReceivers.empty()) textInputReceivers[textInputReceivers.size() - 1]->InputText(event);
}
