#pragma once
// One drawn sprite: an instance of the game's shared sprite quad that carries
// its sheet as a texture. It answers the sheet's parameter itself and hands
// every other request to its deferred informant, the sprite component.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NRenderable.h"

class NImage;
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

  NHashedString textureName;
  // Not owned: the texture manager counts the references by name.
  NTexture* texture = nullptr;
};
