/*
 * Uploads the four corners and six indices once, at construction, and afterwards only manages the
 * material pointer.
 */
#include "engine/present2d/NBackdropQuad.h"

#include <memory>

#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NVertBuf.h"

NBackdropQuad::NBackdropQuad(float z) {
  const float positions[12] = {-1, 1, z, 1, 1, z, -1, -1, z, 1, -1, z};
  const float texCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  NVertStr streams[2];
  streams[0] = {positions, 12, StreamUsage_Position, false};
  streams[1] = {texCoords, 8, StreamUsage_TexCoord0, false};
  // Both triangles run counterclockwise with y upwards: top left, bottom left, top right, then top
  // right, bottom left, bottom right.
  const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
  AdoptBuffers(std::make_unique<NVertBuf>(streams, 2, 4, false),
               std::make_unique<NIndBuf>(indices, 6, false));
}

NBackdropQuad::~NBackdropQuad() {
  delete material;
  material = nullptr;
}

void NBackdropQuad::SetOwnedMaterial(NMaterialInterface* newMaterial) {
  // Passing the current material again must not free it, since the pointer is stored next.
  if (material != newMaterial) delete material;
  material = newMaterial;
}
