#pragma once
// Aiming a projectile at a moving target.

#include "engine/core/math/NVecMath.h"

class NLeading {
public:
  // Velocity of length `speed` that meets a target moving from `target` at
  // `targetVelocity`; aims at where the target is now when no future meeting
  // exists. `extra` does not affect the result.
  static NVec2 Lead(NVec2 shooter, NVec2 extra, NVec2 target, NVec2 targetVelocity, float speed);
  // Launch velocity under vertical acceleration `gravity` with vertical speed
  // `launchSpeedY`; the horizontal speed is held within |defaultVelocity.x|.
  static NVec2 LeadWithGravity(NVec2 shooter, NVec2 defaultVelocity, NVec2 target,
                               NVec2 targetVelocity, float gravity, float launchSpeedY);
};
