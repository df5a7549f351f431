#pragma once
// Tells the animation what an actor throws, drops or swings: the entity that
// the next spawning attachment point builds, its velocity, what a spawn
// costs, whom it aims at and how far it leads. The actor's control code sets
// the next entity before it plays the sequence that spawns it; the informant
// puts its five functions on the actor's animation component.

#include <cstdint>

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"

class NEntity;

// Names the velocity nodes of a thrown entity's definition.
enum ThrowType : int32_t {
  ThrowType_Normal = 0,
  ThrowType_Upwards = 1,
  ThrowType_Drop = 2,
};

class AttachmentInformantComponent : public NSerialComponent {
  NRTTI_DECLARE(AttachmentInformantComponent, NSerialComponent)

 public:
  AttachmentInformantComponent();
  ~AttachmentInformantComponent() override;

  // "NextEnt" (read as a normal throw), "Cost" children ("Name" and "Cost";
  // the last complete one wins), "Target", "Leading", then the saved next
  // entity and velocity.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // Puts this informant's functions, alone, on the animation component.
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  // NextEntity and NextVelocity.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The next entity, with the velocity and inherited share that its
  // definition's "Throw"/"InitialVelocity" gives the throw type. The handle
  // is not read.
  void SetNextEntity(NString const& name, NHandle actor, ThrowType type);
  // A "Throw", "AIR_Throw" or "Drop" sequence plays.
  bool IsThrowing();

  // The animation's delegates; an actor that is null or has no informant
  // gives the stated defaults.
  // NextEntity; empty by default.
  static NString GetAttachmentEntity(NEntity* actor, NHashedString point);
  // NextVelocity leaving the way the actor faces, plus the inherited share
  // of the actor's velocity; (0, 0, 0) by default.
  static NVec3 GetAttachmentVelocity(NEntity* actor, NHashedString point);
  // The cost, when a resource is set; otherwise the outputs stay.
  static void GetAttachmentResource(NEntity* actor, NHashedString point, NHashedString& resource,
                                    int& amount);
  // The target token; null by default.
  static NHashedString GetAttachmentTarget(NEntity* actor);
  // Leading while there is a target, else 0.
  static float GetAttachmentLeading(NEntity* actor, NHandle target);

  NString NextEntity;
  NVec3 NextVelocity;
  // The entity variable a spawn uses up; the player sets it directly.
  NHashedString CostResource;
  int32_t CostAmount = 1;
  // Share of the actor's own velocity added to the spawn's.
  float Inherit = 0.0f;
  NHashedString Target;
  float Leading = 0.0f;
};
