#pragma once
// The renderable face that groups list and the render walk draws. Templates
// and instances of renderables build on it.

#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NShaderParamInformant.h"

class NMaterialInterface;
class NRenderable;
class NRenderableInst;
class NRenderer;

class NRenderableInterface : public NRenderPathAsset, public NShaderParamInformant {
  NRTTI_DECLARE(NRenderableInterface, NRenderPathAsset)
 public:
  NRenderableInterface() = default;
  // Leaves every group of the renderer, so no group keeps a dead pointer.
  ~NRenderableInterface() override;

  virtual NMaterialInterface* GetMaterial() const { return material; }
  virtual NRenderableInst* GetInstance() { return nullptr; }
  virtual NRenderable* GetTemplate() { return nullptr; }
  virtual void RenderWith(NRenderer* renderer, NRenderableInst* instance) {
    (void)renderer;
    (void)instance;
  }

  bool visible = true;
  NMaterialInterface* material = nullptr;
};
