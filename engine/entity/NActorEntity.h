#pragma once
// Base of every entity that ticks on its own (game steps and render phases)
// and supplies shader parameters for its renderables. Only the entity chain
// counts for class names: an actor is an "NActorEntity", an "NEntity" and an
// "NRTTIBase", never a tickable or an informant by name.

#include "engine/entity/NEntity.h"
#include "engine/entity/NShaderParamInformant.h"
#include "engine/entity/NTickable.h"

class NActorEntity : public NEntity, public NTickableGameFixed, public NShaderParamInformant {
  NRTTI_DECLARE(NActorEntity, NEntity)

 public:
  // Registered with the tick manager (game and render phases) from here on.
  NActorEntity();
  NActorEntity(const NActorEntity&) = delete;
  NActorEntity& operator=(const NActorEntity&) = delete;
  // Unregisters before the entity part deletes the components, so nothing
  // ticks a half-destroyed actor.
  ~NActorEntity() override;

  void Tick_CalcUpdate(float delta, unsigned char mask) override = 0;
  void Tick_CommitUpdate(float delta, unsigned char mask) override = 0;
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName,
                NShaderParamInformant* asker) override = 0;
};
