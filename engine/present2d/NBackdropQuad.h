#pragma once
// The quad every screen backdrop draws (the scene's depth backdrop, the
// dialog box frame, the popup panel): two triangles covering clip space at
// one depth, with texture coordinates running from the top left (0, 0) to
// the bottom right (1, 1). The quad owns its material and deletes it.

#include "engine/renderer/NMesh.h"

class NMaterialInterface;

class NBackdropQuad : public NMesh {
 public:
  // Positions (-1, 1), (1, 1), (-1, -1), (1, -1) at depth z; indices
  // 0, 2, 1, 1, 2, 3.
  explicit NBackdropQuad(float z);
  ~NBackdropQuad() override;
  NBackdropQuad(const NBackdropQuad&) = delete;
  NBackdropQuad& operator=(const NBackdropQuad&) = delete;

  // Takes the material, deleting the one held before (unless it is the same).
  void SetOwnedMaterial(NMaterialInterface* newMaterial);
};
