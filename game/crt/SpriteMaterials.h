#pragma once
// What every sprite of the game world is drawn with: one shared unit quad
// and one shared material. Each sprite is an instance of the quad whose
// sprite component answers its own transform, frame window, mirroring and
// sub-palette colours; the material adds only the see-through colour.

#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"

class SpriteMaterial : public NMaterial {
 public:
  // Loads "sprites.fxo" as "Sprites Shader", technique "SpriteTech".
  SpriteMaterial();
  ~SpriteMaterial() override;
  SpriteMaterial(const SpriteMaterial&) = delete;
  SpriteMaterial& operator=(const SpriteMaterial&) = delete;

  // "MaskColor": magenta (1, 0, 1, 1), the palette's see-through entry,
  // for every sprite; every other name goes to the sprite's informant.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

// A unit square centred on the origin, texture (0, 0) at its (-0.5, -0.5)
// corner: positions and texture coordinates in two static streams, two
// triangles of 16-bit indices.
class VorlikSprite : public NMesh {
 public:
  VorlikSprite();
  ~VorlikSprite() override;
  VorlikSprite(const VorlikSprite&) = delete;
  VorlikSprite& operator=(const VorlikSprite&) = delete;

  // Nothing of its own: every name goes down the informant chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

// What the drop shadows under the actors are drawn with: a dark, dithered
// half ellipse sunk into the floor below the feet.
class ShadowMaterial : public NMaterial {
 public:
  // Loads "shadows.fxo" as "Shadows Shader", technique "ShadowTech".
  ShadowMaterial();
  ~ShadowMaterial() override;
  ShadowMaterial(const ShadowMaterial&) = delete;
  ShadowMaterial& operator=(const ShadowMaterial&) = delete;

  // "FramePixels" and "GamePixelGrid": where the target being drawn lies on
  // the game frame's pixels; "ShadowExtent": the ellipse's half width and
  // depth. Every other name goes to the shadow's informant.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

// The shadow's own quad around an ellipse 12 pixels wide and 3 deep. It
// stands on the ground plane's normal (local z), so a side view sees it
// whole once the shadow has turned local z to the ground's up: the ellipse's
// half from x -6 to 6, z from 0 (the ground) down to -3, and the quad
// kMargin beyond it on every side.
class VorlikShadow : public NMesh {
 public:
  static constexpr float kHalfWidth = 6.0f;
  static constexpr float kDepth = 3.0f;
  static constexpr float kMargin = 2.0f;

  VorlikShadow();
  ~VorlikShadow() override;
  VorlikShadow(const VorlikShadow&) = delete;
  VorlikShadow& operator=(const VorlikShadow&) = delete;
};
