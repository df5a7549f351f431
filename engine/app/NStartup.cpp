/*
 * Brings the engine's base services up and takes its singletons down again. The start-up
 * constructor finds the executable's folder, makes it the working directory, then starts SDL and
 * the timer, and gives up at the first failure with Succeeded false. The shut-down constructor
 * runs the registered releases first, then walks the numbered steps upward, where a destroyer
 * given through SetStep replaces the built-in one. Destroyers, releases and KeepThreadSharedState
 * are static and must be set before the shut-down object is made.
 */
#include "engine/app/NStartup.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/app/NConfigFile.h"
#include "engine/app/NSteamworks.h"
#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NLogger.h"
#include "engine/core/NMessageBox.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NText.h"
#include "engine/core/NThreadTagger.h"
#include "engine/core/NTimer.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NLangSens.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/entity/NTickable.h"

NStartup* NStartup::Instance = nullptr;
bool NStartup::Succeeded = false;

namespace {
void FailStartup(const std::string& message) {
  NLog("NStartup: %s", message.c_str());
  NMessageBox::Show(message.c_str(), "Error", MBStyle_Error);
  NStartup::Succeeded = false;
}

// The executable's path, however long.
bool ReadExecutablePath(std::string& out) {
  // readlink cuts a long path without an error and adds no terminator, so a completely filled
  // buffer counts as possibly cut and is doubled. A 255-byte path fits the first 256 bytes; one of
  // 256 bytes is read again with 512.
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return false;
    if (size_t(n) < buffer.size()) {
      buffer.resize(size_t(n));
      out = buffer;
      return true;
    }
    if (buffer.size() >= (1u << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
}
}  // namespace

bool NStartup::ProgramFolder(std::string& folder) {
  std::string path;
  if (!ReadExecutablePath(path)) return false;
  const size_t slash = path.rfind('/');
  // Keeps the slash: "/opt/game/run" gives "/opt/game/".
  folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  return true;
}

NStartup::NStartup() {
  Succeeded = true;
  std::string folder;
  if (!ProgramFolder(folder)) {
    FailStartup(std::string("Cannot find the program's folder (/proc/self/exe): ") + std::strerror(errno));
    return;
  }
  // From here on relative paths start at the executable's folder, wherever the program was
  // launched from.
  if (chdir(folder.c_str()) != 0) {
    FailStartup("Cannot enter the program's folder \"" + folder + "\": " + std::strerror(errno));
    return;
  }
  NStreamMgr::GetInstance()->AddSourceFolder("");

  // Tells SDL that the program brings its own main; it has to come before SDL_Init.
  SDL_SetMainReady();
  const Uint32 flags = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK |
                       SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;
  if (SDL_Init(flags) != 0) {
    FailStartup(std::string("SDL could not start: ") + SDL_GetError());
    return;
  }
  SDL_DisableScreenSaver();
  gTimer->init();
}

NShutdown* NShutdown::Instance = nullptr;
bool NShutdown::KeepThreadSharedState = false;
NUtilVector<int> NShutdown::LastRun;
void (*NShutdown::Steps[NShutdown::kStepCount + 1])() = {};
NUtilVector<void (*)()> NShutdown::Releases;

void NShutdown::SetStep(int step, void (*destroy)()) {
  // Slot 0 stays unused so that indexes equal step numbers. Setting null brings the built-in
  // destroyer back.
  if (step >= 1 && step <= kStepCount) Steps[step] = destroy;
}

void NShutdown::CheckLeaksBeforeSDLQuit() {
#if defined(__SANITIZE_ADDRESS__)
  // Takes the place of the built-in step 27, so it has to quit SDL itself once the check has
  // passed.
  SetStep(kStepCount, [] {
    __lsan_do_leak_check();
    if (SDL_WasInit(0)) SDL_Quit();
  });
#endif
}

void NShutdown::AddRelease(void (*release)()) {
  if (release) Releases.pushUniqueElement(release);
}

namespace {
// The singletons of the folders below this one, at their place in the order.
void (*BuiltInStep(int step))() {
  switch (step) {
    case 1:
      return &NSerialResource::DestroyInstance;
    case 2:
      return &NDefMgr::DestroyInstance;
    case 7:
      return [] {
        // Raised before the table goes, so code running during the destruction already sees it.
        NHandleTable::bShutDown = true;
        NHandleTable::DestroyInstance();
      };
    case 11:
      return &NStringMgr::DestroyInstance;
    case 13:
      return &NTickableManager::DestroyInstance;
    case 14:
      return [] { NHashedStringTable::DestroyInstance(); };
    case 19:
      return &NStreamMgr::DestroyInstance;
    case 20:
      return &NSubroutineMgr::DestroyInstance;
    case 21:
      return &NLogger::DestroyInstance;
    case 23:
      return &NLangMgr::DestroyInstance;
    case 24:
      return &NSteamworks::DestroyInstance;
    case 25:
      return &NConfigFile::DestroyInstance;
    case 26:
      return &NThreadTagger::DestroyInstance;
    case 27:
      return [] {
        if (SDL_WasInit(0)) SDL_Quit();
      };
    default:
      return nullptr;
  }
}

// Steps whose singletons worker threads may still touch.
bool SharedWithThreads(int step) { return step == 14 || step == 21 || step == 26; }
}  // namespace

NShutdown::NShutdown() {
  LastRun.clear();
  // The size is read again on each turn, so a release added by another release still runs.
  for (unsigned i = 0; i < Releases.size(); ++i) Releases[i]();
  for (int step = 1; step <= kStepCount; ++step) {
    void (*destroy)() = Steps[step] ? Steps[step] : BuiltInStep(step);
    if (!destroy) continue;
    // A step skipped here is not entered in LastRun either.
    if (KeepThreadSharedState && SharedWithThreads(step)) continue;
    destroy();
    LastRun.push(step);
  }
}
