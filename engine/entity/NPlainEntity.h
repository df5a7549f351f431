#pragma once
// The engine's ready-made actor: an entity with a renderable, a camera and a
// spatial component that shows arbitrary renderables (screen meshes, say) at
// its position, supplies their "wvpMat" and "worldMat", and moves by
// integrating its spatial component once per game step.

#include <cstdint>

#include "engine/entity/NActorEntity.h"

class NMaterialInterface;
class NRenderableInterface;

class NPlainEntity : public NActorEntity {
  NRTTI_DECLARE(NPlainEntity, NActorEntity)

 public:
  // Adds the renderable, camera and spatial components, in that order, the
  // camera pointing at the game's main camera.
  NPlainEntity();
  // Takes the renderables out of every render group before the components go.
  ~NPlainEntity() override;

  // Shows the renderable in the render group: it asks this entity for the
  // parameters it cannot supply, takes the material unless that is null, and
  // is registered under the next "__PLAIN_%d" name of the run.
  void AddRenderable(NRenderableInterface* renderable, NMaterialInterface* material, NHashedString group);

  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
  void Tick_CalcUpdate(float delta, unsigned char mask) override;
  // Integrates the spatial component in the game phase only.
  void Tick_CommitUpdate(float delta, unsigned char mask) override;

  // Numbers the renderables of all plain entities of the run; never reset.
  static int32_t PlainEntityRenderableNum;

  // The group of the most recent AddRenderable; null until then.
  NHashedString RenderGroupName;
};
