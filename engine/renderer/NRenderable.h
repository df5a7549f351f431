#pragma once
// Renderables: what groups list and the render walk draws. A template
// (NRenderable) holds what is common, such as a mesh's buffers; instances
// (NRenderableInst) point at one template and differ only in their shader
// parameters. The walk sees both through NRenderableInterface.

#include <memory>

#include "engine/entity/NShaderParamInformant.h"
#include "engine/renderer/NRenderData.h"
#include "engine/renderer/NRenderPass.h"

class NMaterialInterface;
class NRenderable;
class NRenderableInst;
class NRenderer;

class NRenderableInterface : public NRenderPathAsset, public NShaderParamInformant {
  NRTTI_DECLARE(NRenderableInterface, NRenderPathAsset)
 public:
  NRenderableInterface() = default;
  NRenderableInterface(const NRenderableInterface& other) = default;
  NRenderableInterface& operator=(const NRenderableInterface& other);
  // Leaves every group of the renderer, so no group keeps a dead pointer.
  ~NRenderableInterface() override;

  virtual NMaterialInterface* GetMaterial() const { return material; }
  virtual NRenderableInst* GetInstance() { return nullptr; }
  virtual NRenderable* GetTemplate() { return nullptr; }
  // Issues the draw calls; the instance being drawn, or null.
  virtual void RenderWith(NRenderer* renderer, NRenderableInst* instance) {
    (void)renderer;
    (void)instance;
  }
  // True while drawing it now would put nothing on screen (a batch with
  // nothing queued this frame).
  virtual bool DrawsNothing() const { return false; }
  // Drawn by the walk: it, its template and its instance all visible.
  bool Shown();

  void CopyFrom(const NRenderableInterface& other);
  // Drops the material's texture records.
  void FlushParams();
  // Visible again, without a material.
  void Deinitialize();

  bool visible = true;
  NMaterialInterface* material = nullptr;  // not owned
};

class NRenderable : public NRenderableInterface, public NResource {
 public:
  NRenderable() = default;
  // A copy is a new visible template without material or instances.
  NRenderable(const NRenderable&) : NRenderableInterface(), NResource() {}
  NRenderable& operator=(const NRenderable&) { return *this; }
  ~NRenderable() override = default;

  NRenderable* GetTemplate() override { return this; }
  virtual void OnFirstInstanceAdded() {}
  virtual void OnLastInstanceReleased() {}
  // GPU data of its own that a reset loses is the business of derived classes.
  void ReleaseDynamic() override {}
  void RenewDynamic() override {}

  void CopyFrom(const NRenderable&) {}
  // The caller owns the instance and must let it go before this template.
  std::unique_ptr<NRenderableInst> CreateInstance();
  void AddInstance(NRenderableInst* instance);
  void ReleaseInstance(NRenderableInst* instance);

  int instanceCount = 0;
};

class NRenderableInst : public NRenderableInterface {
 public:
  NRenderableInst() = default;
  // A copy is another instance of the same template; visibility and material
  // are not copied.
  NRenderableInst(const NRenderableInst& other);
  NRenderableInst& operator=(const NRenderableInst& other);
  ~NRenderableInst() override;

  // Its own material when set, else its template's; null without either.
  NMaterialInterface* GetMaterial() const override;
  NRenderableInst* GetInstance() override { return this; }
  NRenderable* GetTemplate() override { return templ; }

  void SetTemplate(NRenderable* newTemplate);
  void CopyFrom(const NRenderableInst& other);
  void Deinitialize();

  NRenderable* templ = nullptr;  // not owned
};
