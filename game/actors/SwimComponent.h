#pragma once
// Decides whether its entity (the side-view player) is in water and, while
// it is, swaps the entity's platformer physics for a slower variant of its
// base constant set. Water is known from two sources: the region (the room
// lies in an underwater scroll region, set at each room compile) and the line
// (a water surface touched, or the cell under the entity at a room load).
// The entity swims while either holds. The component has no tick and reads
// no definition keys: the player and the room loader drive it.

#include "engine/entity/NSerialComponent.h"

class SwimComponent : public NSerialComponent {
  NRTTI_DECLARE(SwimComponent, NSerialComponent)

 public:
  static constexpr int kWaterCell = 4;
  static constexpr int kToxicCell = 6;
  static constexpr float kFootSpeedFactor = 0.5f;
  static constexpr float kJumpTimeFactor = 2.0f;
  // The splash stands this far below the entity's origin, less the lift
  // when it is raised.
  static constexpr float kSplashDrop = 4.0f;
  static constexpr float kRaisedSplashLift = 2.0f;

  SwimComponent();
  ~SwimComponent() override;

  NHashedString GetSerialDataTag() override;
  // Nothing: the room compile and the room load rebuild the state.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Recomputes swimming from both sources; on a change applies the physics
  // and, when playSplash, a splash.
  void SetSwimming(bool playSplash, bool raisedSplash);
  // The region source; never splashes.
  void SetSwimmingRegion(bool inRegion, bool toxic);
  // The line source; on a change splashes when playSplash.
  void SetSwimmingLineDef(bool inLine, bool toxic, bool playSplash, bool raisedSplash);
  // The physics for the current state, always rebuilt from the base set, so
  // entering and leaving never compound.
  void SetSwimmingProps();
  // One "Splash.ndd" entity at the entity, listed with the room's entities.
  void PlaySplashEffects(bool raised);
  // The line source from the cell under the entity, without a splash.
  // Nothing while no world is registered.
  void InitUnderwater();
  // Clears both sources; swimming and the physics stay until the next
  // setter call or room load.
  void Reset();

  bool bSwimming = false;
  bool bSwimmingLineDef = false;
  bool bSwimmingRegion = false;

 private:
  // Stores the new state; true when it changed and the physics was rebuilt.
  bool Recompute();
};
