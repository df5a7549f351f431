#pragma once
// Shared by the tests that draw sprites on a real GL context: a game that
// hands out the sprite quad and material its test made, and the shipped
// sprite effect's material with the sprite group's pass under the root.

#include "engine/core/NHashedString.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderer.h"

namespace present_test {

inline NHashedString SpriteGroupName() { return NHashedString("World Sprites Group"); }

// Game is the test's game object class; the test owns quad and material.
template <class Game>
class SpriteQuadGame : public Game {
 public:
  NRenderable* GetSpriteRenderableTemplate() override { return quad; }
  NMaterial* GetSpriteRenderableMaterial() override { return material; }
  NHashedString GetSpriteRenderableGroupName() override { return SpriteGroupName(); }
  NMesh* quad = nullptr;
  NMaterial* material = nullptr;
};

// The sprite effect's material, the caller's to delete, and the sprite
// group drawn by a "Sprites" pass. The effect comes from the runtime data
// folder, which must be searched.
inline NMaterial* StartSpritePass(NRenderer* r) {
  NMaterial* material = new NMaterial;
  material->SetDefaultTechnique(r->loadShader("Effects/Sprite.fxo", NHashedString("Sprite")),
                                NHashedString("SpriteTech"));
  r->CreateRenderGroup(SpriteGroupName());
  r->rootPass->children.push(r->CreateRenderPass<NRenderPass_DrawGroups>(NHashedString("Sprites")));
  r->AddGroupToRenderPass(SpriteGroupName(), NHashedString("Sprites"));
  return material;
}

}  // namespace present_test
