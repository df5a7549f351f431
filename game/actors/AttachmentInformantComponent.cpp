/*
 * Answers the animation's questions about the next attachment to spawn. SetNextEntity looks up the
 * entity's definition and stores its name, throw velocity and inherited share; PostLoad hooks the
 * static answer functions to the owner's animation component. Those functions receive an actor,
 * find its informant again and read the stored values. Control code therefore has to set the next
 * entity before the spawning sequence asks for it.
 */
#include "game/actors/AttachmentInformantComponent.h"

#include <cmath>

#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"

namespace {

// The text "Throw" and the text "Drop" each appear twice, once as a definition node and once as a
// sequence, so either use can be renamed alone.
struct InformantNames {
  NHashedString nextEnt{"NextEnt"}, cost{"Cost"}, name{"Name"}, target{"Target"}, leading{"Leading"};
  NHashedString nextEntity{"NextEntity"}, nextVelocity{"NextVelocity"};
  NHashedString throwNode{"Throw"}, initialVelocity{"InitialVelocity"}, inherit{"Inherit"}, vector{"Vector"};
  NHashedString normal{"Normal"}, upwards{"Upwards"}, drop{"Drop"};
  NHashedString throwSequence{"Throw"}, airThrow{"AIR_Throw"}, dropSequence{"Drop"};
};
// Built on the first call and shared by all informants, so the names are hashed once.
const InformantNames& InformantNameSet() {
  static const InformantNames names;
  return names;
}

// Takes the null check for the delegate functions, which may be handed no actor.
AttachmentInformantComponent* InformantOf(NEntity* actor) {
  return actor ? actor->GetComponent<AttachmentInformantComponent>() : nullptr;
}

}  // namespace

AttachmentInformantComponent::AttachmentInformantComponent() = default;
AttachmentInformantComponent::~AttachmentInformantComponent() = default;

void AttachmentInformantComponent::ApplyDefinitionData(NDefFileNode const& node,
                                                       NUtilVector<NString> const& strings, bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  const InformantNames& n = InformantNameSet();
  // SetNextEntity also derives NextVelocity and Inherit, so the definition of the named entity is
  // looked up at this point.
  if (const NString* next = node.Keys(n.nextEnt)) SetNextEntity(*next, NHandle(), ThrowType_Normal);
  for (NDefFileNodeIterator cost = node.IterBegin(n.cost); cost(); cost.Advance()) {
    const NString* name = cost.Get().Keys(n.name);
    const NString* amount = cost.Get().Keys(n.cost);
    // An incomplete child is skipped whole: after a child with Name A and Cost 2, one with only
    // Name B leaves A and 2 in place.
    if (!name || !amount) continue;
    CostResource = name->GetHashed();
    CostAmount = amount->GetInt();
  }
  if (const NString* target = node.Keys(n.target)) Target = target->GetHashed();
  if (const NString* leading = node.Keys(n.leading)) Leading = leading->GetFloat();
  // Has to follow the "NextEnt" step, or the velocity derived there would overwrite the saved one.
  DoEZLoad(node, n.nextEntity, NextEntity);
  DoEZLoad(node, n.nextVelocity, NextVelocity);
}

void AttachmentInformantComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  NAnimComponent* anim = Resolve<NAnimComponent>(Owner);
  if (!anim) return;
  // Emptied before adding, so that a repeated PostLoad does not hook the same function twice and
  // no other function answers beside this one. The four delegates below follow the same pattern.
  anim->AttachmentEntityDelegate.functions.clear();
  anim->AttachmentEntityDelegate.add(&GetAttachmentEntity);
  anim->AttachmentVelocityDelegate.functions.clear();
  anim->AttachmentVelocityDelegate.add(&GetAttachmentVelocity);
  anim->AttachmentResourceDelegate.functions.clear();
  anim->AttachmentResourceDelegate.add(&GetAttachmentResource);
  anim->AttachmentTargetDelegate.functions.clear();
  anim->AttachmentTargetDelegate.add(&GetAttachmentTarget);
  anim->AttachmentLeadingDelegate.functions.clear();
  anim->AttachmentLeadingDelegate.add(&GetAttachmentLeading);
}

NHashedString AttachmentInformantComponent::GetSerialDataTag() {
  static const NHashedString tag("AttachmentInformant");
  return tag;
}

void AttachmentInformantComponent::CollateSerialData(NDefFileNode& section,
                                                     NUtilVector<NString>& /*strings*/) {
  DoEZSave(section, InformantNameSet().nextEntity, NextEntity);
  DoEZSave(section, InformantNameSet().nextVelocity, NextVelocity);
}

void AttachmentInformantComponent::SetNextEntity(NString const& name, NHandle /*actor*/, ThrowType type) {
  const InformantNames& n = InformantNameSet();
  NextEntity = name;
  // The lookups are chained without checks between them; the one Null test below covers a
  // definition that lacks the throw data.
  const NDefFileNode& initial = NDefMgr::GetInstance()
                                    ->GetDefByName(name.GetHashed())
                                    .GetChildByName(n.throwNode)
                                    .GetChildByName(n.initialVelocity);
  if (initial.Null) {
    NextVelocity = NVec3();
    return;
  }
  // Read from the parent node, so one share serves all three throw types.
  Inherit = initial.GetKeyValue(n.inherit).GetFloat();
  NHashedString velocityNode;
  switch (type) {
    case ThrowType_Normal:
      velocityNode = n.normal;
      break;
    case ThrowType_Upwards:
      velocityNode = n.upwards;
      break;
    case ThrowType_Drop:
      velocityNode = n.drop;
      break;
    default:
      // A value outside the enum throws with no velocity of its own.
      NextVelocity = NVec3();
      return;
  }
  // For a normal throw this reads Throw/InitialVelocity/Normal/Vector of the entity's definition.
  NextVelocity = GetVector(initial.GetChildByName(velocityNode).GetChildByName(n.vector));
}

bool AttachmentInformantComponent::IsThrowing() {
  NAnimComponent* anim = Resolve<NAnimComponent>(Owner);
  if (!anim) return false;
  const InformantNames& n = InformantNameSet();
  // Ground throw, air throw and drop are separate sequences; any one of them is enough.
  return anim->IsPlayingSequence(n.throwSequence, false) || anim->IsPlayingSequence(n.airThrow, false) ||
         anim->IsPlayingSequence(n.dropSequence, false);
}

NString AttachmentInformantComponent::GetAttachmentEntity(NEntity* actor, NHashedString /*point*/) {
  AttachmentInformantComponent* informant = InformantOf(actor);
  return informant ? informant->NextEntity : NString();
}

// The actor's own motion is added after the facing step, so it keeps its own direction. With
// NextVelocity.x 200, facing x -1, actor velocity x 100 and Inherit 0.5, x becomes -200 and then
// -150.
NVec3 AttachmentInformantComponent::GetAttachmentVelocity(NEntity* actor, NHashedString /*point*/) {
  AttachmentInformantComponent* informant = InformantOf(actor);
  if (!informant) return NVec3();
  // A copy, so that facing and inherited speed do not build up in the stored value from one spawn
  // to the next.
  NVec3 velocity = informant->NextVelocity;
  // A throw always leaves the way the actor faces.
  if (NFacingComponent* facing = actor->GetComponent<NFacingComponent>())
    velocity.x = std::fabs(velocity.x) * facing->GetFacingVector().x;
  // Without a spatial component the spawn gets the throw velocity alone.
  if (NSpatialComponent* spatial = actor->GetComponent<NSpatialComponent>())
    velocity += spatial->Game_Curr.Velocity * informant->Inherit;
  return velocity;
}

void AttachmentInformantComponent::GetAttachmentResource(NEntity* actor, NHashedString /*point*/,
                                                         NHashedString& resource, int& amount) {
  AttachmentInformantComponent* informant = InformantOf(actor);
  // A null resource name means the spawn is free, whatever CostAmount holds.
  if (!informant || informant->CostResource == NHashedString()) return;
  resource = informant->CostResource;
  amount = informant->CostAmount;
}

NHashedString AttachmentInformantComponent::GetAttachmentTarget(NEntity* actor) {
  AttachmentInformantComponent* informant = InformantOf(actor);
  return informant ? informant->Target : NHashedString();
}

float AttachmentInformantComponent::GetAttachmentLeading(NEntity* actor, NHandle /*target*/) {
  AttachmentInformantComponent* informant = InformantOf(actor);
  // Leading without a target has no meaning, so a definition that sets only "Leading" still
  // answers 0.
  return informant && informant->Target != NHashedString() ? informant->Leading : 0.0f;
}
