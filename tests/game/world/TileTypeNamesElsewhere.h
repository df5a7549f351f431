#pragma once
// Ids of tile-type names taken by the static initialisers of another source
// file, before main.

#include <cstdint>

int32_t HintWallIdFromAnotherFile();
int32_t ThatFilesCopyOfWaterExit();
