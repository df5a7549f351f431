/*
 * Finds the entity the owner's sweep primitive overlaps and passes a use on to that entity's own
 * door component. Update stores the result of the search in FrobTarget; Render and Frob work from
 * that handle without searching again, so they act on the door of the last Update. Frob calls
 * FrobbedBy on the target's component, which tells its listeners and then runs its event. The door
 * is held by handle and resolved again where needed, because either step may destroy it.
 */
#include "game/world/DoorComponent.h"

#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NPresentationInterface.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "game/world/VorlikRoomSize.h"

namespace {

NEntity* DoorEntityOf(NHandle handle) { return Resolve<NEntity>(static_cast<NRTTIBase*>(handle)); }

}  // namespace

DoorComponent::DoorComponent() = default;
DoorComponent::~DoorComponent() = default;

NHashedString DoorComponent::GetSerialDataTag() {
  static const NHashedString tag("Door");
  return tag;
}

void DoorComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

bool DoorComponent::Ask(AskDelegate const& list, NEntity* owner, NHandle other) {
  if (list.empty()) return true;
  return list(owner, other);
}

bool DoorComponent::CanFrob(NHandle candidate) { return Ask(CanFrobDelegate, Owner, candidate); }

bool DoorComponent::CanBeFrobbedBy(NHandle user) { return Ask(CanBeFrobbedByDelegate, Owner, user); }

void DoorComponent::FrobbedBy(NHandle user) {
  // Taken while this component surely exists: once the listeners have run, only the handle can
  // tell whether it still does, so no member may be touched before it is tested.
  const NHandle self = GetHandle();
  // Called from a copy: a listener may destroy the door, and this component
  // and its list with it.
  const TellDelegate listeners = FrobbedByDelegate;
  listeners(Owner, user);
  // "OnFrobbed", step by step from a copy, stopping once the door is gone:
  // an action such as "teleport" clears the room, this door included.
  static const NHashedString kEvent("OnFrobbed");
  if (!static_cast<NRTTIBase*>(self)) return;
  const NDefFileNode* entry = Events(kEvent);
  if (!entry) return;
  // The node is copied so that the steps outlive the component they came from. The loop tests the
  // handle before each HandleFunctionTag, which is itself a member call.
  const NDefFileNode steps = *entry;
  for (unsigned i = 0; i < steps.Children.size() && static_cast<NRTTIBase*>(self); ++i)
    HandleFunctionTag(steps.Children[i], self, user);
}

NHandle DoorComponent::FindBestFrobbable() {
  if (!Owner) return NHandle();
  NCollisionComponent* collision = Owner->GetComponent<NCollisionComponent>();
  NSpatialComponent* spatial = Owner->GetComponent<NSpatialComponent>();
  // The facing component is required but not read here: an owner without one finds no door.
  if (!collision || !spatial || !Owner->GetComponent<NFacingComponent>()) return NHandle();
  NCollisionInterface* sweep = collision->GetPrimitiveByName(SweepPrimitiveName);
  if (!sweep) return NHandle();

  // Shared by every door component; kept at its size between steps.
  static NUtilVector<NCollisionResult> Results;
  Results.noShrink = true;
  Results.clear();
  const uint32_t flags = 1;
  if (!NCollisionSpace::GetInstance()->Intersects(Results, sweep, spatial->Game_Curr.Position, flags, SearchMask))
    return NHandle();

  // Only the first overlap counts, door or not: a nearer door is not looked for.
  NEntity* candidate = DoorEntityOf(Results[0].Hit);
  DoorComponent* door = candidate ? candidate->GetComponent<DoorComponent>() : nullptr;
  if (!door) return NHandle();
  // Both sides must agree: the searcher's list is asked about the door, then the door's list about
  // the searcher, each with its own Owner first. An empty list is skipped and so allows.
  if (!CanFrobDelegate.empty() && !CanFrobDelegate(Owner, candidate->GetHandle())) return NHandle();
  if (!door->CanBeFrobbedByDelegate.empty() && !door->CanBeFrobbedByDelegate(door->Owner, Owner->GetHandle()))
    return NHandle();
  return candidate->GetHandle();
}

void DoorComponent::Update() { FrobTarget = FindBestFrobbable(); }

bool DoorComponent::Frob() {
  NRTTIBase* target = static_cast<NRTTIBase*>(FrobTarget);
  if (!target) return false;
  const NHandle user = Owner ? Owner->GetHandle() : NHandle();
  // The type is checked before the cast because a handle can name other kinds of object. A target
  // without a DoorComponent is not used, yet still gives true while it exists.
  NEntity* entity = target->IsA(NEntity::StaticGetClassName()) ? static_cast<NEntity*>(target) : nullptr;
  if (DoorComponent* door = entity ? entity->GetComponent<DoorComponent>() : nullptr) door->FrobbedBy(user);
  // The event may have destroyed the door.
  return static_cast<NRTTIBase*>(FrobTarget) != nullptr;
}

void DoorComponent::Render() {
  NEntity* target = DoorEntityOf(FrobTarget);
  NCameraComponent* cameraComponent = Owner ? Owner->GetComponent<NCameraComponent>() : nullptr;
  NSpatialComponent* spatial = target ? target->GetComponent<NSpatialComponent>() : nullptr;
  if (!target || !cameraComponent || !cameraComponent->camera || !spatial) return;

  // The camera stands at the centre of the view.
  const NVec3 p = spatial->Render_Curr.Position;
  const NVec3 c = cameraComponent->camera->position;
  // Makes the position relative to the view's top-left corner: a door at the camera's x lands at
  // half of kRoomWidth. Adding 0.5 before floor rounds to whole pixels, so 99.5 gives 100 and 99.4
  // gives 99.
  const float x = std::floor(p.x - c.x + 0.5f * kRoomWidth + 0.5f);
  const float y = std::floor(p.y - c.y + 0.5f * kRoomHeight - kPromptRise + 0.5f);

  static const NHashedString kGroup("Gameplay"), kControl("Enter");
  PromptText.group = kGroup;
  PromptText.control = kControl;
  const NString& text = PromptText.GetString(nullptr);

  NPresentationInterface* presentation = NPresentationInterface::Instance;
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  NFont* font = game ? game->GetDefaultInGameFont() : nullptr;
  if (!presentation) return;
  const char* chars = text.text ? text.text : "";
  const int length = text.text ? text.length : 0;
  float w = 0.0f, h = 0.0f;
  // Fills w and h, which are halved below to centre the text; a width of 25 at x = 100 starts at
  // floor(87.5) = 87.
  presentation->MeasureText_Legacy(font, chars, length, w, h, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, false);
  const NColor8 ink(252, 252, 252, 255);
  presentation->DrawShadowedText_Legacy(font, chars, length, std::floor(x - w * 0.5f),
                                        std::floor(y - h * 0.5f) + 32.0f, 1.0f, 1.0f, ink, ink, false, 0.0f, 0.0f,
                                        1.0f, 1.0f, 1.0f);
}
