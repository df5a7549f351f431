#include "game/world/VorlikWorld.h"

NHashedString VorlikWorld::GetPhysMatForTileType(VorlikTileType type) {
  switch (type) {
    case VTT_None:
      return PM_VTT_None;
    case VTT_Solid:
      return PM_VTT_Solid;
    case VTT_Deadly:
      return PM_VTT_Deadly;
    case VTT_Ledge:
      return PM_VTT_Ledge;
    case VTT_Water:
      return PM_VTT_Water;
    case VTT_Ice:
      return PM_VTT_Ice;
    case VTT_Toxic:
      return PM_VTT_Toxic;
    case VTT_NoClimb:
      return PM_VTT_NoClimb;
    case VTT_NoEffects:
      return PM_VTT_NoEffects;
    case VTT_Ladder:
      return PM_VTT_Ladder;
    case VTT_Soft:
      return PM_VTT_Soft;
    case VTT_Hard:
      return PM_VTT_Hard;
    case VTT_VKill:
      return PM_VTT_VKill;
    case VTT_HKill:
      return PM_VTT_HKill;
    case VTT_Crumbling:
      return PM_VTT_Crumbling;
    case VTT_Reserved:
      return PM_VTT_Reserved;
    case VTT_Water_Exit:
      return PM_VTT_Water_Exit;
    case VTT_HintEdge:
      return PM_VTT_HintEdge;
    case VTT_HintWall:
      return PM_VTT_HintWall;
    case VTT_VoidSolid:
      return PM_VTT_VoidSolid;
    case VTT_Custom:
      return PM_VTT_Custom;
  }
  return NHashedString();
}
