#pragma once
// The game's collision filter bits, beside the engine's own
// (kCollisionFilter* in engine/physics/NCollisionInterface.h). Definitions
// give a primitive its type by the hexadecimal "Filter" key.

#include <cstdint>

#include "engine/physics/NCollisionInterface.h"

// Cleared from the overworld avatar's probe: a primitive with only this bit
// never stops it.
constexpr uint32_t kCollisionFilterOverworldPassable = 0x20000u;
// A doorway: the player's door search meets only these.
constexpr uint32_t kCollisionFilterDoorway = 0x80000u;
// Something to interact with: the player's interaction sweep meets only these.
constexpr uint32_t kCollisionFilterInteractive = 0x100000u;
// A body a weapon strikes.
constexpr uint32_t kCollisionFilterStrikable = 0x2000000u;
