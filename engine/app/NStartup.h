#pragma once
// The start and the end of the engine's services. Each is a one-byte object
// whose constructor does all the work, made through its own instance pointer
// exactly where the life cycle asks for it and destroyed again at once.

#include "engine/core/NUtilVector.h"

#include <string>

// Runs the start of the engine's services where preinit asks for it.
class NStartup {
 public:
  static NStartup* Instance;
  NStartup();
  // False when the executable's folder or SDL could not be set up; the
  // reason was shown and logged.
  static bool Succeeded;
  // The folder the program runs in and reads its data from: the
  // executable's, with its trailing '/'. False, with errno, when it cannot
  // be found.
  static bool ProgramFolder(std::string& folder);
};

// Destroys every engine singleton in the fixed order. Folders built later put
// their destroyer at their step; a step without one is skipped.
class NShutdown {
 public:
  static constexpr int kStepCount = 27;
  static NShutdown* Instance;
  NShutdown();

  static void SetStep(int step, void (*destroy)());
  static void (*Steps[kStepCount + 1])();
  // Folders that keep no singleton in the order (their state lives until
  // exit) let go here of what they registered with other folders. Run once
  // each, in the order added, before step 1; adding one twice adds it once.
  static void AddRelease(void (*release)());
  static NUtilVector<void (*)()> Releases;
  // Set when worker threads outlived the wait: the singletons they may still
  // touch (hashed-string table, logger, thread tagger) are left alive.
  static bool KeepThreadSharedState;
  // The steps run, in order, by the last shut-down (tests).
  static NUtilVector<int> LastRun;
  // For a program's own run: in a build with the leak checker, the last step
  // checks for leaks just before SDL goes, and a leak ends the program with
  // the checker's exit status (the check at exit is then not run). After
  // SDL_Quit the drivers SDL loaded are unloaded, and what they keep could no
  // longer be named, nor told apart from ours. Does nothing in other builds.
  static void CheckLeaksBeforeSDLQuit();
};
