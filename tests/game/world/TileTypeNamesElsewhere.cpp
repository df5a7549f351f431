#include "tests/game/world/TileTypeNamesElsewhere.h"

#include "engine/core/NHashedString.h"
#include "game/world/VorlikTileType.h"

namespace {
// Built while this file's statics start, in whatever order the files of the
// program start in: a fresh interning of a name, and this file's own copy.
const NHashedString kHintWall("PM_VTT_HintWall");
const int32_t kWaterExitId = PM_VTT_Water_Exit.getID();
}  // namespace

int32_t HintWallIdFromAnotherFile() { return kHintWall.getID(); }
int32_t ThatFilesCopyOfWaterExit() { return kWaterExitId; }
