#pragma once
// Marks its entity as a light: while it lives it is listed by the light
// manager, the entity registered as "Light Manager" among the game object's
// persistent entities. It keeps a range and a colour for that manager and
// reads no definition data. Without a manager it is simply not listed.

#include "engine/core/NUtilVector.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSerialComponent.h"

class NLightComponent;

// What a light manager must be for lights to find it: an entity that keeps
// the live light components. It does not own them. A game derives its own
// manager from it to light the scene.
class NLightMgr : public NEntity {
  NRTTI_DECLARE(NLightMgr, NEntity)

 public:
  NUtilVector<NLightComponent*> lights;
};

class NLightComponent : public NSerialComponent {
  NRTTI_DECLARE(NLightComponent, NSerialComponent)

 public:
  // Enters itself in the manager's list once.
  NLightComponent();
  // Leaves the list.
  ~NLightComponent() override;
  NLightComponent(const NLightComponent&) = delete;
  NLightComponent& operator=(const NLightComponent&) = delete;

  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The persistent entity "Light Manager" when it is a light manager, else null.
  static NLightMgr* FindLightManager();

  float range = 24.0f;
  float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
