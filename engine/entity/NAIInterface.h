#pragma once
// What logic texts ask of the gameplay's AI component: choosing and running
// behaviours, move and jump requests, turning, waiting, dying, and whether
// the entity faces the player. The gameplay folder registers itself here
// when it starts; until then no entity has an AI and the logic leaves its AI
// action and query to the game.
//
// The AI component is reached from the object by the Resolve rules; every
// call does nothing (or answers false) without one.

#include "engine/core/NHashedString.h"
#include "engine/core/math/NVecMath.h"

class NRTTIBase;

class NAIInterface {
 public:
  virtual ~NAIInterface() = default;

  // Picks the next behaviour of the current set by weight, drawing from the
  // AI's random stream.
  virtual void ChooseBehavior(NRTTIBase* /*object*/) {}
  // Stores the move vector, the jump request and the move distance (-1 for
  // none) for the AI's next movement.
  virtual void SetMoveAttempt(NRTTIBase* /*object*/, NVec3 /*move*/, bool /*jump*/, float /*distance*/) {}
  // Flips the facing between left and right and turns the stored move with it.
  virtual void Turn(NRTTIBase* /*object*/) {}
  virtual void Wait(NRTTIBase* /*object*/, float /*seconds*/) {}
  // Makes the named behaviour of the current set the active one.
  virtual void RunBehavior(NRTTIBase* /*object*/, NHashedString /*behavior*/) {}
  // Clears the behaviour set and the move and jump requests; marks it dead.
  virtual void Kill(NRTTIBase* /*object*/) {}
  // Whether the entity's facing points toward the player.
  virtual bool FacingPlayer(NRTTIBase* /*object*/) { return false; }

  // The registered AI, or null. Not owned: whoever registers it clears it
  // (SetInstance(nullptr)) before it dies.
  static NAIInterface* Instance;
  static void SetInstance(NAIInterface* ai) { Instance = ai; }
};
