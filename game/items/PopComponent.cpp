/*
 * Makes a block that starts hidden and lets movers through until one hits it from below. PostLoad
 * sets the renderable from the stored flag and installs BlocksOtherResult on the active collision
 * primitive; that filter then decides each contact and calls Pop on the first strike from
 * underneath. The flag lives in the entity's data component, and the filter reads it through
 * IsVisible at each contact, so a change made by the logic takes effect at the next one.
 */
#include "game/items/PopComponent.h"

#include "engine/entity/NEntity.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/present2d/NRenderableComponent.h"

namespace {

const NHashedString& VisibleName() {
  static const NHashedString name("POPCOMPVIS");
  return name;
}

// Int, Float and Bool convert; a text reads as the logic reads its words;
// any other type is false.
bool Truth(const GenericData& value) {
  switch (value.type) {
    case GenDataType::Int:
    case GenDataType::Float:
    case GenDataType::Bool:
      return value.GetBool();
    case GenDataType::String:
      return value.data.string.GetBool();
    default:
      return false;
  }
}

}  // namespace

PopComponent::PopComponent() = default;
PopComponent::~PopComponent() = default;

void PopComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                       bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
}

NHashedString PopComponent::GetSerialDataTag() {
  static const NHashedString tag("Pop");
  return tag;
}

void PopComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

bool PopComponent::IsVisible() {
  NDataComponent* data = Resolve<NDataComponent>(this);
  // Without a data component there is nowhere to record a pop: the block counts as unpopped at
  // each contact, and each strike from below runs Pop again.
  if (!data) return false;
  GenericData value = GenericData::MakeBool(false);
  if (data->HasValue(VisibleName())) {
    data->GetValue(VisibleName(), value);
  } else {
    // The variable is created before it is set, here and in Pop.
    data->CreateMappedValue(VisibleName());
    data->SetValue(VisibleName(), value);
  }
  return Truth(value);
}

void PopComponent::Pop() {
  if (NDataComponent* data = Resolve<NDataComponent>(this)) {
    if (!data->HasValue(VisibleName())) data->CreateMappedValue(VisibleName());
    // Recorded before "OnPop" runs, so the event's handlers already find the block popped.
    data->SetValue(VisibleName(), GenericData::MakeBool(true));
  }
  if (NRenderableComponent* renderable = Resolve<NRenderableComponent>(this)) renderable->SetVisibility(true);
  static const NHashedString onPop("OnPop");
  RunEvent(onPop, GetHandle(), NHandle());
}

void PopComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  if (NRenderableComponent* renderable = Resolve<NRenderableComponent>(this))
    renderable->SetVisibility(IsVisible());
  NCollisionComponent* collision = Resolve<NCollisionComponent>(this);
  NCollisionInterface* primitive = collision ? collision->GetActivePrimitive() : nullptr;
  static const NHashedString instanceName("NCollisionInstance");
  // The type test guards the static_cast below; any other kind of primitive keeps its own filter.
  if (!primitive || !primitive->IsA(instanceName)) return;
  auto& filter = static_cast<NCollisionInstance*>(primitive)->BlockOtherResultDelegate();
  filter.functions.clear();
  filter.add(&PopComponent::BlocksOtherResult);
}

bool PopComponent::BlocksOtherResult(NCollisionInterface* self, NCollisionInterface* /*other*/,
                                     NCollisionResult const& result) {
  // The filter is a static function, so it finds its component through the entity that owns the
  // primitive.
  PopComponent* pop = Resolve<PopComponent>(Resolve<NEntity>(self));
  if (!pop) return false;
  // Tested before the normal, so a popped block does not run "OnPop" again when it is struck.
  if (pop->IsVisible()) return true;
  // -0.707107 is minus the cosine of 45 degrees, so with unit vectors the normal has to point
  // within 45 degrees of straight down. A flat underside gives -1 and pops; a side gives 0 and
  // lets the mover pass.
  if (NPhysicsGlobals::WorldUp.dot(result.SurfaceNormal) < -0.707107f) {
    pop->Pop();
    return true;
  }
  return false;
}
