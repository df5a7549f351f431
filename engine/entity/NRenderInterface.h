#pragma once
// What the entity framework needs of the renderer: render groups, a
// renderable's own informant and material, and a shader parameter's name and
// matrix setter. The renderer folder registers itself here when it starts;
// until then renderables go nowhere and no parameter is set.

#include "engine/core/NHashedString.h"
#include "engine/core/math/NMat4.h"

class NMaterialInterface;
class NRenderableInterface;
class NShaderParamInformant;
class NShaderParamMapping;

class NRenderInterface {
 public:
  virtual ~NRenderInterface() = default;

  // Adds the renderable to the named group; nothing when no group has that name.
  virtual void AddRenderableToRenderGroup(NRenderableInterface* renderable, NHashedString group) = 0;
  // The renderable's own shader-parameter informant part.
  virtual NShaderParamInformant* GetInformant(NRenderableInterface* renderable) = 0;
  virtual void SetMaterial(NRenderableInterface* renderable, NMaterialInterface* material) = 0;

  // The parameter name the effect declares.
  virtual NHashedString GetParamName(NShaderParamMapping* mapping) = 0;
  virtual void SetMatrixValue(NShaderParamMapping* mapping, NMat4 const& value) = 0;

  // The registered renderer, or null. Not owned: whoever registers it clears
  // it (SetInstance(nullptr)) before it dies.
  static NRenderInterface* Instance;
  static void SetInstance(NRenderInterface* renderer) { Instance = renderer; }
};
