#pragma once
// One damage, kill or heal, carried by value from the code that deals it to
// the health it reaches. Dealers build it on the stack, fill what they know
// and hand it over by reference; the health writes its results back into it.

#include <cstdint>

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/math/NVecMath.h"

// The three handles of a record by role; 0 is no role.
enum EDamageRole : int32_t {
  DamageRole_None = 0,
  DamageRole_Instigator = 1,
  DamageRole_Causer = 2,
  DamageRole_Target = 3,
};

struct DamageInstance {
  // The one ultimately responsible.
  NHandle Instigator;
  // What delivered it; the health hands it on as "other" to its events.
  NHandle Causer;
  // The entity being damaged.
  NHandle Target;
  // Health lost on damage, gained on heal.
  int32_t Damage = 0;
  NHashedString DamageType;
  // Horizontal knockback speed and its decay per second.
  float Knockback = 0.0f;
  float Falloff = 0.0f;
  NVec3 Direction;
  // Reached this health from a weak point.
  bool Forwarded = false;
  // The target accepted the damage while it still had health.
  bool Applied = false;
  // Whether a downward thrust may bounce its wielder off the target.
  bool CanBounce = true;
};
