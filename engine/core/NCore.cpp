/*
 * Creates the fallback application object on first request and returns fixed configuration
 * strings.
 */
#include "engine/core/NCore.h"

NCore* NCore::Instance = nullptr;
bool NCore::WantsToQuit = false;

NCore* NCore::GetInstance() {
  // Quitting stops only creation; an object already stored is still returned.
  if (!Instance && !WantsToQuit) Instance = new NCore;
  return Instance;
}

const char* TROV_Util_Info::GetConfigString() { return "TROV Util:  _VELM _FINALRELEASE _PLAT_LINUX\r\n"; }

const char* TROV_Math_Info::GetConfigString() { return "TROV Math:  _VELM _FINALRELEASE _PLAT_LINUX\r\n"; }
