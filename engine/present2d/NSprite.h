#pragma once
// One drawn sprite: an instance of the game's shared sprite quad that carries
// its sheet as a texture. It answers the sheet's parameter itself and hands
// every other request to its deferred informant, the sprite component.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NRenderable.h"

class NImage;
class NMesh;
class NTexture;

class NSprite : public NRenderableInst {
 public:
  NSprite();
  // Drops the cached parameter values of its material's default technique,
  // lets go of the sheet and leaves its template.
  ~NSprite() override;
  NSprite(const NSprite&) = delete;
  NSprite& operator=(const NSprite&) = delete;

  // Loads the sheet through the renderer under the name (or takes another
  // reference to it); prepare edits the decoded picture before upload.
  NTexture* LoadTex(const NString& path, NHashedString name, void (*prepare)(NImage&));
  // "DiffuseMap" names the sheet; anything else goes down the chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
  // The sheet's size in pixels; (0, 0) without one.
  NVec2 GetTextureDimensions() const;

  // Makes the quad that an animation frame's matrices place: a unit square
  // centred on the origin whose texture (0, 0) lies at its (-0.5, -0.5)
  // corner, so that in a world whose y grows down the screen the frame's
  // window of the sheet stands upright. A game may share it among all its
  // sprites as their template.
  static bool CreateQuadTemplate(NMesh& mesh);

  NHashedString textureName;
  // Not owned: the texture manager counts the references by name.
  NTexture* texture = nullptr;
};
