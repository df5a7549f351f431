#include "engine/entity/NDeleteComponent.h"

#include "engine/entity/NEntity.h"
#include "engine/entity/NPresentationInterface.h"

namespace {
const NHashedString& DeleteDeadKey() {
  static const NHashedString name("Dead");
  return name;
}
const NHashedString& DeletableKey() {
  static const NHashedString name("Deletable");
  return name;
}
const NHashedString& NumFollowersKey() {
  static const NHashedString name("NumFollowers");
  return name;
}
const NHashedString& NumFollowedKey() {
  static const NHashedString name("NumFollowed");
  return name;
}
// Removes the first entry whose handle leads to target. Entries are compared
// by the objects they lead to; a dead entry never matches.
void RemoveFirstLeadingTo(NUtilVector<NHandle>& list, NRTTIBase* target) {
  if (!target) return;
  for (unsigned i = 0; i < list.size(); ++i) {
    if (static_cast<NRTTIBase*>(list[i]) != target) continue;
    list.erase(i);
    return;
  }
}

// The follower's delete component when it has something to be told.
NDeleteComponent* ListeningDeleteComponent(NEntity* follower) {
  if (!follower) return nullptr;
  NDeleteComponent* component = follower->GetComponent<NDeleteComponent>();
  return component && !component->OnFollowedDeleted.empty() ? component : nullptr;
}
}  // namespace

NDeleteComponent::NDeleteComponent() = default;
NDeleteComponent::~NDeleteComponent() = default;

void NDeleteComponent::Hide() {
  if (NPresentationInterface* presentation = NPresentationInterface::Instance)
    presentation->SetRenderableVisibility(this, false);
}

void NDeleteComponent::TryDelete(bool forGood) {
  if (!deletable) return;
  deleted = true;
  permanent = forGood;
  // Hidden now, although the entity is destroyed only at the end of the step.
  Hide();
}

void NDeleteComponent::NotifyFollowers() {
  // A copy: a follower's callback may well unlink itself from this entity.
  const NUtilVector<NHandle> told = followers;
  for (NHandle entry : told) {
    NRTTIBase* target = entry;
    NDeleteComponent* component = Resolve<NDeleteComponent>(target);
    if (!component || component->OnFollowedDeleted.empty()) continue;
    component->OnFollowedDeleted(Resolve<NEntity>(target), Owner);
  }
  const NUtilVector<NHandle> leaders = followed;
  for (NHandle entry : leaders) {
    if (NDeleteComponent* component = Resolve<NDeleteComponent>(static_cast<NRTTIBase*>(entry)))
      RemoveFirstLeadingTo(component->followers, Owner);
  }
}

void NDeleteComponent::AddFollower(NEntity* follower) {
  NDeleteComponent* component = ListeningDeleteComponent(follower);
  if (!component) return;
  followers.push(follower->GetHandle());
  component->followed.push(NRTTIBase::GetHandle(Owner));
}

void NDeleteComponent::RemoveFollower(NEntity* follower) {
  NDeleteComponent* component = ListeningDeleteComponent(follower);
  if (!component) return;
  RemoveFirstLeadingTo(followers, follower);
  RemoveFirstLeadingTo(component->followed, Owner);
}

void NDeleteComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                           bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  // "Dead" is weighed against the deletable flag as it was before this node.
  if (const NString* dead = node.Keys(DeleteDeadKey())) {
    if ((dead->Trimmed() ^ "true") && deletable) {
      deleted = true;
      permanent = true;
      Hide();
    }
  }
  if (const NString* text = node.Keys(DeletableKey())) deletable = text->GetBool();
  DoEZLoadHandleList(node, NumFollowersKey(), "Followers[%u]", followers);
  DoEZLoadHandleList(node, NumFollowedKey(), "Followed[%u]", followed);
}

NHashedString NDeleteComponent::GetSerialDataTag() {
  static const NHashedString tag("Delete");
  return tag;
}

void NDeleteComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  // A deletion that is not for good leaves the entity free to be built again.
  if (deleted && permanent) section.SetKeyValue(DeleteDeadKey(), "true");
  DoEZSaveHandleList(section, NumFollowersKey(), "Followers[%u]", followers);
  DoEZSaveHandleList(section, NumFollowedKey(), "Followed[%u]", followed);
}
