#pragma once
// Starts the physics and collision folder inside the program: its component
// classes join the creation chain, the entity framework's collision-owner,
// spatial and body seams are filled, the physics hooks reach the folder's own
// physics, basing and attachment components, and the collision space gets
// its place in the ordered shut-down, which also clears the seams and hooks
// again.

class NPhysicsServices {
 public:
  // Safe to call more than once.
  static void Install();
  // The shut-down step: destroys the collision space and clears the seams.
  static void Shutdown();
};
