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

  Player();
  ~Player() override;

  // The control tick of a game step; nothing while indisposed.
  void Tick_CalcUpdate(float dt, unsigned char mask) override;

  // Dying, a transition, the intro or a staging runs, or a menu is open.
  bool IsIndisposed() override;
  // The governing health is at 0 or less in the dying hurt state.
  bool IsDying();

  // Movement sequences for the state of this commit tick.
  void UpdateAnims(float dt) override;

  void ReactToSurfaceType(NHashedString const&, NCollisionResult const&) override {}
  void PostDefinition() override {}
  void TryGround(float, float) override {}
  void SetUpPhysComp() override {}
  void TryEnterRoomFromTeleport() override {}
  void OnInitialLevelLoad(bool, float) override {}
  // Opens the status screen on the player.
  virtual void ShowStatusScreen() {}

 private:
  // Handles the open dialog; false when no dialog line is showing.
  bool HandleDialog();
  // The primary attack on "Interact", unless something was frobbed.
  void TryAttack(bool grounded);
  // The bomb or the secondary weapon.
  void TryThrow(bool grounded);
};
