#pragma once
// What the settings, video, language, command and console tests set up alike.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"

namespace app_test {

// The lines the engine wrote to the console, once a test installs
// RecordConsole as the console's output; each test clears it first.
inline std::vector<std::string> gConsole;
inline void RecordConsole(const char* line) { gConsole.push_back(line); }

// Registers the game's settings for a desktop of the given size with their
// callbacks held back, as start-up does, and leaves nothing pending.
inline void RegisterSettings(NBaseGame& game, int desktopWidth = 1920, int desktopHeight = 1080) {
  game.desktopWidth = desktopWidth;
  game.desktopHeight = desktopHeight;
  NConfigFile* c = NConfigFile::GetInstance();
  c->ToggleSuppressCallbacks(true);
  game.registerConfigVars();
  c->ToggleSuppressCallbacks(false);
  game.configPending = false;
}

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace app_test
