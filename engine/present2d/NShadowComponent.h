#pragma once
// Lays a drop shadow under its entity: each time the shadow is drawn it
// probes straight down (negative z, unless the definition's "Down" names
// another way, as a side view's y does) from the entity's drawn position,
// lies flat on the ground it finds, turned by the ground's normal, and hands
// the result as "wvpMat" to the shadow's renderable. A static shadow keeps
// the place it had when it was frozen. The shadow shows while its entity's
// renderables do.

#include "engine/core/math/NMat4.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NShaderParamInformant.h"

class NRenderableInterface;

class NShadowComponent : public NSerialComponent, public NShaderParamInformant {
  NRTTI_DECLARE(NShadowComponent, NSerialComponent)

 public:
  // How far below the entity the ground is looked for.
  static constexpr float kProbeDepth = 100.0f;

  NShadowComponent();
  // Takes the shadow's renderable out of every render group and deletes it.
  ~NShadowComponent() override;
  NShadowComponent(const NShadowComponent&) = delete;
  NShadowComponent& operator=(const NShadowComponent&) = delete;

  // "Down" ("Vector" X, Y, Z): the way the ground is looked for.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;
  // "wvpMat": the world matrix (frozen while static) times the view-projection
  // of the entity's camera, without its shake; anything else goes down the
  // chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // Scale x orientation on the ground x translation to the ground point,
  // lowered by the skin distance; the identity without a spatial component.
  NMat4 GetWorldMat();
  // Freezes the world matrix when it becomes static (a second freeze keeps
  // the first); returns the flag.
  bool SetStatic(bool on);
  // Freezes the world matrix again while static.
  void UpdateStatic();
  // Takes the renderable over (replacing and deleting an earlier one),
  // becomes its deferred informant and shows it while the entity's
  // renderables show. The caller puts it into a render group.
  void SetShadowRenderable(NRenderableInterface* renderable);

  float scaleFactor = 1.0f;
  // Unit length; the ground probe reaches kProbeDepth this way, and the
  // shadow sinks the skin distance further.
  NVec3 Down{0.0f, 0.0f, -1.0f};
  bool isStatic = false;
  NMat4 frozenWorld;
  // Owned.
  NRenderableInterface* shadowRenderable = nullptr;
};
