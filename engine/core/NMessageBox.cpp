/*
 * Show hands a message to the installed sink, or drops it with result 0 when headless, logging it
 * either way; otherwise SDL draws the box. The sink pointer is the only state kept, and the
 * environment is read afresh whenever it is consulted.
 */
#include "engine/core/NMessageBox.h"

#include "engine/core/NLogger.h"

#include <SDL2/SDL_messagebox.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<NMessageBoxSink*> sSink{nullptr};

// An empty value counts as unset, so DISPLAY="" is no display.
bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0];
}
}  // namespace

uint32_t NMessageBox::GetFlags(NMessageBoxStyle style) {
  switch (style) {
    case MBStyle_Error:
      return SDL_MESSAGEBOX_ERROR;
    case MBStyle_Warning:
      return SDL_MESSAGEBOX_WARNING;
    case MBStyle_Information:
      return SDL_MESSAGEBOX_INFORMATION;
    default:
      return 0;
  }
}

NMessageBoxSink* NMessageBox::SetSink(NMessageBoxSink* sink) {
  return sSink.exchange(sink);
}

NMessageBoxSink* NMessageBox::GetSink() {
  return sSink.load();
}

bool NMessageBox::IsHeadless() {
  const char* headless = std::getenv("TROV_HEADLESS");
  // "0" only declines to force headless mode; the driver and display checks still run.
  if (headless && headless[0] && std::strcmp(headless, "0") != 0) {
    return true;
  }
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    return true;
  }
  return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

int NMessageBox::Show(const char* message, const char* title, NMessageBoxStyle style) {
  if (!message || !title) {
    return -1;
  }
  // Loaded once, so the test and the call use the same pointer even if SetSink runs between them;
  // a replaced sink must outlive calls already under way.
  NMessageBoxSink* sink = sSink.load();
  if (sink || IsHeadless()) {
    NLog("Message box \"%s\" (style %d): %s", title, static_cast<int>(style), message);
    return sink ? sink->OnMessageBox(message, title, style) : 0;
  }
  return SDL_ShowSimpleMessageBox(GetFlags(style), title, message, nullptr);
}
