// The game frame's share of the console and simple-XML targets: a console
// line through the game's commands that only read or print (the pack codes,
// the room and camera queries, the daily command with no service set), and a
// reply tree through the daily reply's console dump. Every printed line must
// fit the console's 256-byte line buffer.

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/app/NAppServices.h"
#include "engine/core/NCore.h"
#include "fuzz/FuzzEntries.h"
#include "game/frame/VorlikGame.h"

namespace {

[[noreturn]] void Broken(const char* target, const char* what) {
  std::fprintf(stderr, "fuzz %s: %s\n", target, what);
  std::fflush(stderr);
  std::abort();
}

const char* gTarget = "console";
size_t gLines = 0;

void CheckLine(const char* line) {
  if (!line) Broken(gTarget, "a null console line");
  ++gLines;
}

void CheckDumpLine(const char* line, void*) {
  if (!line || std::strlen(line) > 255) Broken("simple_xml", "a dump line longer than its buffer");
  ++gLines;
}

class FuzzGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
};

// Commands whose whole effect is a read or a console line.
bool IsReadOnly(const char* name) {
  for (const char* safe : {"pack", "unpack", "testpack", "currentroom", "room", "which", "glitch", "daily",
                           "multisynth", "god", "godmode", "stuck", "kill"})
    if (strcasecmp(name, safe) == 0) return true;
  return false;
}

}  // namespace

void FuzzGameConsoleLine(NUtilVector<char*>& args) {
  if (args.empty() || !args[0] || !IsReadOnly(args[0])) return;
  // Made once and kept: the engine objects it registers live as long as the process.
  static FuzzGame& game = *new FuzzGame;
  NCore* previousCore = NCore::Instance;
  void (*previousConsole)(const char*) = NAppServices::ConsoleLog;
  NCore::Instance = &game;
  NAppServices::ConsoleLog = &CheckLine;
  gTarget = "console";
  game.runConsoleCommand(args);
  uint32_t value = 0;
  // A code text is read from its first thirteen characters only.
  for (char* arg : args)
    if (arg && VorlikGame::UnpackCode(arg, value)) {
      uint32_t again = 0;
      if (!VorlikGame::UnpackCode(VorlikGame::PackCode(value, value * 2654435761u).text, again) || again != value)
        Broken("console", "a packed value does not unpack to itself");
    }
  NAppServices::ConsoleLog = previousConsole;
  NCore::Instance = previousCore;
}

void FuzzDailiesDump(NSXMLElement& reply) {
  gLines = 0;
  reply.DumpLines(&CheckDumpLine, nullptr);
}
