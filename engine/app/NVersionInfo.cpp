/*
 * Reads version numbers from the game object's version file and returns fixed build-tag strings
 * for the libraries.
 */
#include "engine/app/NVersionInfo.h"

#include <climits>
#include <cstdlib>

#include "engine/app/NBaseGame.h"

int NVersionInfo::GetChangelistNumber() { return ReadVersionNumber("EngineVersion"); }

int NVersionInfo::ReadVersionNumber(const char* keyName) {
  static const NHashedString section("Version");
  const NHashedString key(keyName);
  NBaseGame* game = NBaseGame::GetInstance();
  // Without a game object there is no file to ask, so the answer is 0.
  if (!game) return 0;
  NString text;
  game->versionFile.GetEntry(section, key, text);
  // Reading stops at the first non-digit, so "1234b" gives 1234. The result is limited to int
  // because long is wider on 64-bit Linux.
  long n = std::strtol(text.text ? text.text : "", nullptr, 10);
  if (n > INT_MAX) n = INT_MAX;
  if (n < INT_MIN) n = INT_MIN;
  return int(n);
}

const char* TROV_Renderer_Info::GetConfigString() {
  return "TROV Renderer:  _VELM _FINALRELEASE _PLAT_LINUX\r\n";
}
const char* TROV_Audio_Info::GetConfigString() { return "TROV Audio:  _VELM _FINALRELEASE _PLAT_LINUX\r\n"; }
const char* TROV_Game_Info::GetConfigString() { return "TROV Game:  _VELM _FINALRELEASE _PLAT_LINUX\r\n"; }
