#pragma once
// The base of both player characters, the side-view player and the
// overworld avatar. It owns the commit phase of the player's tick (physics
// upkeep, the swept move, the room-edge check and the animation hook in game
// steps; camera, dialog, interaction prompts and popups in render steps),
// contact damage, the hand-off of tile-surface contacts to the subclass, the
// queries that tell whether a transition, the intro or a staged sequence
// runs, and carrying the player across room edges.
//
// The player must carry a spatial, a basing and a 2D camera component; every
// other component it uses is optional and its step is skipped without it.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NPointRect.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NActorEntity.h"
#include "game/world/VorlikRoomSize.h"
#include "game/world/VorlikWorld.h"

class NCollisionInterface;
struct NCollisionResult;

class PlayerBase : public NActorEntity {
  NRTTI_DECLARE(PlayerBase, NActorEntity)

 public:
  static constexpr int kPriority = 50;

  PlayerBase();
  ~PlayerBase() override;

  // Game step (mask bit 2) and render step (mask bit 4) work; see the class
  // comment.
  void Tick_CommitUpdate(float dt, unsigned char mask) override;
  // The player supplies no shader parameters of its own.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // --- Hooks of the two characters ---
  // True while the player must not act (transitions, intro, menus, ...).
  virtual bool IsIndisposed() = 0;
  virtual void ReactToSurfaceType(NHashedString const& surface, NCollisionResult const& hit) = 0;
  // Binds the player's functions into its components once it is defined.
  virtual void PostDefinition() = 0;
  virtual void TryGround(float lift, float reach) = 0;
  virtual void SetUpPhysComp() = 0;
  virtual void TryEnterRoomFromTeleport() = 0;
  virtual void UpdateAnims(float dt) = 0;
  virtual void OnInitialLevelLoad(bool respawn, float playTime) = 0;

  // Spatial collision callback: hands tile-surface contacts to the subclass.
  static void OnCollision(NEntity* entity, NCollisionResult const& hit);
  // Collision any-hit callback: touching an entity with health costs the
  // player one point, with a fixed knockback away from it.
  static void OnAnyHit(NEntity* entity, NCollisionInterface* own, NCollisionInterface* other,
                       NCollisionResult const& hit);
  // Filters that never block and always report.
  static bool BlocksOther(NCollisionInterface*, NCollisionInterface*) { return false; }
  static bool PingsOther(NCollisionInterface*, NCollisionInterface*) { return true; }

  // "Room Transition", "Door Transition" or "Instant Transition" runs.
  static bool IsTransitioning();
  // One of the logo splashes runs.
  static bool IsIntroShowing();
  // "Death and Dying", "Game Over Card", "Level Intro" or "Level Title
  // Card" runs: the dead player's body waits through the game-over card too.
  static bool IsStagingHappening();
  // The render pass that draws the room; a full-screen card hides it.
  static const NHashedString& ScenePassName();
  // The room shows as play shows it: no staged sequence or intro covers
  // it and its pass is drawn. Its prompts show only then, never over a
  // card.
  static bool IsRoomShown();

  void PostApplySerialData() {}

 protected:
  // What a level start carries over a run, on either character: a respawn
  // costs a life, and a play time above 0 (the one a continue carries)
  // replaces the player's own.
  void CarryRunOver(bool respawn, float playTime);
  // Health to its maximum with no instigator: a respawn, and a continue
  // after a game over, start with full hearts on either character.
  void RefillHealth();

 public:

  // --- Room edges ---
  // Detects a crossing of the camera bounds in this step and carries it
  // out, or holds the player inside while something blocks it.
  void CheckTransitionRooms();
  // Carries out a crossing into room next (map coordinates), delta rooms
  // from the current one; position and velocity are the player's in the
  // frame of the room entered.
  void TransitionRooms(POINT next, POINT delta, NVec3 const& position, NVec3 const& velocity,
                       EdgeTransition const& edge);
  // From the position to the centre of the room the player is in; zero for
  // transition type 0.
  NVec3 GetDeltaToNearestAxis(NVec3 const& position, bool useStoredPosition, int32_t type);
  // Places the player in a freshly loaded room: at the named entrance, at
  // the preferred debug start point, or at (128, 120).
  void OnRoomLoad(NUtilVector<NHandle>& debugStarts, NHashedString entrance);

  // Brings v into [0, size] as repeated whole-room steps would (0 and size
  // stay), in one step whatever its size. v must be finite.
  static float WrapIntoRoom(float v, float size);

 private:
  // Holds the player's x inside the camera bounds, margin from each side.
  void ClampInsideBounds(float margin);
  // Clears the room's dynamic entities, never the player itself: its tick is
  // the one running.
  void ClearRoomEntities();
};
