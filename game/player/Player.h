#pragma once
// The side-view player character. Its calculate tick turns the "Gameplay"
// and "Menus" controls into movement, jumps, attacks, throws, ladder and
// door use and dialog navigation; its animation hook picks the movement
// sequences each commit tick. It keeps no state of its own: what it decides
// is read from and written to its components, and which action runs is told
// by which sequence plays.

#include "game/player/PlayerBase.h"

class Player : public PlayerBase {
  NRTTI_DECLARE(Player, PlayerBase)

 public:
  // Controls and thresholds of the tick.
  static constexpr float kCrossDeadZoneCap = 0.9f;
  static constexpr float kCrouchThreshold = 0.55f;
  static constexpr float kFacingThreshold = 0.01f;
  static constexpr float kNoAirControl = 0.001f;
  static constexpr float kLadderJumpThreshold = 0.707107f;
  // Pixels walked per footstep: about five steps a second at full pace.
  static constexpr float kStridePixels = 14.0f;

  Player();
  ~Player() override;

  // The control tick of a game step; nothing while indisposed.
  void Tick_CalcUpdate(float dt, unsigned char mask) override;

  // Dying, a transition, the intro or a staging runs, or a menu is open.
  bool IsIndisposed() override;
  // The governing health is at 0 or less in a hurt state (hurt or dying).
  bool IsDying();

  // Movement sequences for the state of this commit tick.
  void UpdateAnims(float dt) override;

  // --- Physics hooks, landing and surfaces ---
  // Binds the player's functions into its components, sets up the
  // interaction probes, turns the world's up to (0, -1, 0) and spawns the
  // body at rest.
  void PostDefinition() override;
  // Lifts the body by lift and sets it on the ground found within lift plus
  // reach below; without ground it stays where it was.
  void TryGround(float lift, float reach) override;
  // Deadly tiles kill, water tiles switch swimming, crumbling floors start
  // to crumble under the feet.
  void ReactToSurfaceType(NHashedString const& surface, NCollisionResult const& hit) override;
  void SetUpPhysComp() override {}
  // Walks in from a teleport that left the player within 16 pixels of a
  // side of the camera bounds.
  void TryEnterRoomFromTeleport() override;
  // Facing right, full health and one life less on a respawn, grounded, the
  // title card's play time, and no enemy struck yet.
  void OnInitialLevelLoad(bool respawn, float playTime) override;
  // --- Damage, death and status screens ---
  // Kills the player at once, unless it is dying already.
  void Die(NHandle killer, NHashedString damageType);
  // Opens the "Status.ndd" dialog (instant text) on the player.
  void ShowStatusScreen();
  // Opens the "GameOver.ndd" dialog on the player.
  void ShowGameOver();
  // Health handlers bound by PostDefinition.
  static void OnHealthDamaged(NEntity* self, NHandle attacker);
  static void OnHealthDepleted(NEntity* self, NHandle killer);
  static void OnDied(NEntity* self, NHandle killer);
  // "Respawn" and "InstaKill" always hurt; otherwise the health decides.
  static bool OverrideCanCauseDamage(NEntity* self, NHandle causer, bool answer, bool forwarded,
                                     NHashedString damageType);

  // Delegates bound by PostDefinition.
  // Notes the floor underfoot for the footsteps, then the base's handling.
  static void OnCollisionUnderfoot(NEntity* entity, NCollisionResult const& hit);
  static void OnLand(NEntity* entity, NCollisionResult const& hit, bool flag);
  static void OnJump(NEntity*, int) {}
  static void OnUnground(NEntity*) {}
  static void OnWallHug(NEntity*, NCollisionResult const&) {}
  static bool CanWallHug(NEntity* entity, NCollisionResult const& hit);
  static bool CanDownJump(NEntity* entity, NCollisionResult const& hit);
  static bool PreserveGroundSpeed(NEntity* entity);
  static bool IgnoreShallowLedges(NEntity* entity);
  static void OnBaseMoved(NEntity* moved, NEntity* base);
  static void OnDialogClosed(NEntity*) {}
  // The interaction probe's veto: a candidate behind a wall is out of
  // reach, and shows no prompt; true when no wall cell stands between the
  // player and it at the player's height.
  static bool CanReachInteraction(NEntity* entity, NHandle candidate);

 private:
  // Makes the health handlers above the health component's only ones.
  void BindHealthHandlers();
  // Opens the "DialogProvider" of a dialog file on the player's own
  // consumer; a file without one opens nothing.
  void OpenOwnDialog(const char* file, bool statusScreen);
  // Handles the open dialog; false when no dialog line is showing.
  bool HandleDialog();
  // The primary attack on "Interact", unless something was frobbed.
  void TryAttack(bool grounded);
  // The bomb or the secondary weapon.
  void TryThrow(bool grounded);
};
