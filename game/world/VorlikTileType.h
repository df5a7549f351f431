#pragma once
// The collision type of a map cell, stored as one byte in a palette's
// collision table, and the physical-material name of each type: the surface
// name of a tile collision line and what the collision code compares.
//
// The names are file-local constants: every file that includes this header
// interns its own copies, ahead of that file's other static objects, so any
// file's static initialisers may use them whatever order the files start in.
// Interning a text again yields the id it already has, so every copy of a
// name compares equal to every other.

#include <cstdint>

#include "engine/core/NHashedString.h"

// The values are not contiguous: 0 to 14, 128 to 132, then 255.
enum VorlikTileType : uint8_t {
  VTT_None = 0,
  VTT_Solid = 1,
  VTT_Deadly = 2,
  VTT_Ledge = 3,
  VTT_Water = 4,
  VTT_Ice = 5,
  VTT_Toxic = 6,
  VTT_NoClimb = 7,
  VTT_NoEffects = 8,
  VTT_Ladder = 9,
  VTT_Soft = 10,
  VTT_Hard = 11,
  VTT_VKill = 12,
  VTT_HKill = 13,
  VTT_Crumbling = 14,
  VTT_Reserved = 128,
  VTT_Water_Exit = 129,
  VTT_HintEdge = 130,
  VTT_HintWall = 131,
  VTT_VoidSolid = 132,
  VTT_Custom = 255,
};

// Cells a body cannot pass: walls, floors and blocks of every kind.
constexpr bool IsWallType(int value) {
  switch (value) {
    case VTT_Solid:
    case VTT_Ice:
    case VTT_NoClimb:
    case VTT_NoEffects:
    case VTT_Soft:
    case VTT_Hard:
    case VTT_Crumbling:
    case VTT_VoidSolid:
      return true;
    default:
      return false;
  }
}

// Which way an edge between two cells runs.
enum TileOrientation : int32_t {
  TO_None = 0,
  TO_Horizontal = 1,  // a top or bottom edge
  TO_Vertical = 2,    // a left or right edge
};

// The type's own name ("Solid", "Water_Exit"), as readable sources spell it;
// null for a value that is no tile type.
constexpr const char* GetTileTypeName(int value) {
  switch (value) {
    case VTT_None: return "None";
    case VTT_Solid: return "Solid";
    case VTT_Deadly: return "Deadly";
    case VTT_Ledge: return "Ledge";
    case VTT_Water: return "Water";
    case VTT_Ice: return "Ice";
    case VTT_Toxic: return "Toxic";
    case VTT_NoClimb: return "NoClimb";
    case VTT_NoEffects: return "NoEffects";
    case VTT_Ladder: return "Ladder";
    case VTT_Soft: return "Soft";
    case VTT_Hard: return "Hard";
    case VTT_VKill: return "VKill";
    case VTT_HKill: return "HKill";
    case VTT_Crumbling: return "Crumbling";
    case VTT_Reserved: return "Reserved";
    case VTT_Water_Exit: return "Water_Exit";
    case VTT_HintEdge: return "HintEdge";
    case VTT_HintWall: return "HintWall";
    case VTT_VoidSolid: return "VoidSolid";
    case VTT_Custom: return "Custom";
    default: return nullptr;
  }
}

static const NHashedString PM_VTT_None("PM_VTT_None");
static const NHashedString PM_VTT_Solid("PM_VTT_Solid");
static const NHashedString PM_VTT_Deadly("PM_VTT_Deadly");
static const NHashedString PM_VTT_Ledge("PM_VTT_Ledge");
static const NHashedString PM_VTT_Water("PM_VTT_Water");
static const NHashedString PM_VTT_Ice("PM_VTT_Ice");
static const NHashedString PM_VTT_Toxic("PM_VTT_Toxic");
static const NHashedString PM_VTT_NoClimb("PM_VTT_NoClimb");
static const NHashedString PM_VTT_NoEffects("PM_VTT_NoEffects");
static const NHashedString PM_VTT_Ladder("PM_VTT_Ladder");
static const NHashedString PM_VTT_Soft("PM_VTT_Soft");
static const NHashedString PM_VTT_Hard("PM_VTT_Hard");
static const NHashedString PM_VTT_VKill("PM_VTT_VKill");
static const NHashedString PM_VTT_HKill("PM_VTT_HKill");
static const NHashedString PM_VTT_Crumbling("PM_VTT_Crumbling");
static const NHashedString PM_VTT_Reserved("PM_VTT_Reserved");
static const NHashedString PM_VTT_Water_Exit("PM_VTT_Water_Exit");
static const NHashedString PM_VTT_HintEdge("PM_VTT_HintEdge");
static const NHashedString PM_VTT_HintWall("PM_VTT_HintWall");
static const NHashedString PM_VTT_VoidSolid("PM_VTT_VoidSolid");
static const NHashedString PM_VTT_Custom("PM_VTT_Custom");
