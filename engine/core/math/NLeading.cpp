/*
 * Computes launch velocities to meet a target moving at constant velocity, solving a quadratic for
 * the meeting time and using a simpler launch when no positive time is found.
 */
#include "engine/core/math/NLeading.h"

#include <cmath>

#include "engine/core/math/NMathFtns.h"

NVec2 NLeading::Lead(NVec2 shooter, NVec2 /*extra*/, NVec2 target, NVec2 targetVelocity,
                     float speed) {
  const NVec2& v = targetVelocity;
  // Squared form of |target + v * t - shooter| = speed * t. From (0,0) at speed 5, a target at
  // (10,0) moving (0,3) gives -16, 0 and 100, so t = 2.5 and the result is (4,3).
  const float a = v.dot(v) - speed * speed;
  const float b = 2.0f * (target.dot(v) - v.dot(shooter));
  const float k = target.dot(target) - 2.0f * target.dot(shooter) + shooter.dot(shooter);
  float root1 = 0.0f, root2 = 0.0f;
  if (QuadraticFormula(a, b, k, root1, root2)) {
    const float t = std::fmax(root1, root2);
    if (t > 0.0f) {
      const NVec2 aim = target + v * t;
      return (aim - shooter).getNormalized() * speed;
    }
  }
  return (target - shooter).getNormalized() * speed;
}

NVec2 NLeading::LeadWithGravity(NVec2 shooter, NVec2 defaultVelocity, NVec2 target,
                                NVec2 targetVelocity, float gravity, float launchSpeedY) {
  NVec2 result(defaultVelocity.x, launchSpeedY);
  const float limit = std::fabs(defaultVelocity.x);
  float root1 = 0.0f, root2 = 0.0f;
  if (QuadraticFormula(0.5f * gravity, launchSpeedY - targetVelocity.y, shooter.y - target.y,
                       root1, root2)) {
    // The larger root is the later time at which both heights match; requiring it to be positive
    // also keeps the division below from dividing by zero.
    const float t = std::fmax(root1, root2);
    if (t > 0.0f) {
      float vx = (target.x - shooter.x) / t + targetVelocity.x;
      if (vx < -limit) vx = -limit;
      if (vx > limit) vx = limit;
      result.x = vx;
    }
  }
  return result;
}
