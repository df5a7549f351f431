#pragma once
// A shader-parameter informant whose answers come from plain functions that
// game code registers: code outside the component classes can supply an
// entity's parameters through it. Renderables reach it by naming it as their
// deferred informant. Nothing in the engine registers a function.

#include "engine/core/NDelegate.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NShaderParamInformant.h"

class NEntity;

class NSPIComponent : public NSerialComponent, public NShaderParamInformant {
  NRTTI_DECLARE(NSPIComponent, NSerialComponent)

 public:
  NSPIComponent();
  ~NSPIComponent() override;

  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;
  // With no function registered, the request goes down the chain. Otherwise
  // every function runs in order with the owner entity and the last one's
  // answer is returned (false when every entry is empty); the chain is not
  // asked then.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  NDelegate<bool, NEntity*, NShaderParamMapping*, NHashedString, NShaderParamInformant*> SetParamDelegate;
};
