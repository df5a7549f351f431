/*
 * Reads the game's build number through the engine's version info.
 */
#include "game/frame/VorlikVersion.h"

#include "engine/app/NVersionInfo.h"

int VorlikVersion::GetChangelistNumber() { return NVersionInfo::ReadVersionNumber("GameVersion"); }
