/*
 * Update stores what FindBestFrobbable returns in FrobTarget, and Frob and Render work from that
 * handle alone, resolving it again at each use so that a target removed in between reads as none.
 * A search needs the owner's collision, spatial and facing components and goes through one static
 * result list, which it empties first. Both vetoes are asked during the search and not again in
 * Frob, so a press acts on the verdict of the last Update.
 */
#include "engine/gameplay/NFrobComponent.h"

#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NFont.h"

namespace {

const NHashedString& OffsetKey() {
  static const NHashedString key("Offset");
  return key;
}

const NColor8 kPromptColour(252, 252, 252, 255);

}  // namespace

NFrobComponent::NFrobComponent() {
  PromptText.group = NHashedString("Gameplay");
  PromptText.control = NHashedString("Interact");
}

NFrobComponent::~NFrobComponent() = default;

void NFrobComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  if (const NString* offset = node.Keys(OffsetKey())) Offset = offset->GetFloat();
}

NHashedString NFrobComponent::GetSerialDataTag() {
  static const NHashedString tag("Frob");
  return tag;
}

void NFrobComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

NUtilVector<NCollisionResult>& NFrobComponent::SharedResults() {
  // Allocated on the first call and never deleted, so the reference stays valid even while other
  // statics are destroyed at exit.
  static NUtilVector<NCollisionResult>* results = [] {
    auto* list = new NUtilVector<NCollisionResult>();
    list->noShrink = true;
    return list;
  }();
  return *results;
}

NHandle NFrobComponent::FindBestFrobbable() {
  NCollisionComponent* collision = Resolve<NCollisionComponent>(Owner);
  NSpatialComponent* spatial = Resolve<NSpatialComponent>(Owner);
  NFacingComponent* facing = Resolve<NFacingComponent>(Owner);
  if (!collision || !spatial || !facing) return NHandle();
  NCollisionInterface* primitive = collision->GetPrimitiveByName(SweepPrimitive);
  if (!primitive) return NHandle();

  // A facing other than left or right gives 0, which makes the sweep start and end at the same
  // point. From x = 50 with a distance of 1, left ends at 49 and right at 51.
  const float direction = facing->Facing == EFacing_Left ? -1.0f : facing->Facing == EFacing_Right ? 1.0f : 0.0f;
  const NVec3 start = spatial->GetPosition();
  const NVec3 end(start.x + SweepDistance * direction, start.y, start.z);
  NUtilVector<NCollisionResult>& results = SharedResults();
  results.clear();
  NCollisionSpace* space = NCollisionSpace::GetInstance();
  const uint32_t flags = 1;
  // Sweep returns true when the way is clear, so this branch is the fallback to what already
  // overlaps the owner. The list is emptied again so that results[0] below can only come from the
  // overlap test.
  if (space->Sweep(results, primitive, start, end, flags, FrobMask)) {
    results.clear();
    if (!space->Intersects(results, primitive, start, flags, FrobMask)) return NHandle();
  }
  if (results.empty()) return NHandle();

  // Only the first thing met counts, frobbable or not.
  NEntity* candidate = Resolve<NEntity>(static_cast<NRTTIBase*>(results[0].Hit));
  NFrobComponent* target = candidate ? candidate->GetComponent<NFrobComponent>() : nullptr;
  if (!target) return NHandle();
  const NHandle candidateHandle = candidate->GetHandle();
  // The frobber's own veto comes first; when it refuses, the target's delegates are not called.
  if (!CanFrob(candidateHandle)) return NHandle();
  if (!target->CanBeFrobbedBy(Owner ? Owner->GetHandle() : NHandle())) return NHandle();
  return candidateHandle;
}

bool NFrobComponent::CanFrob(NHandle candidate) {
  // With no delegate bound the answer is yes; otherwise the delegates' result decides.
  return CanFrobDelegates.empty() || CanFrobDelegates(Owner, candidate);
}

bool NFrobComponent::CanBeFrobbedBy(NHandle frobber) {
  return CanBeFrobbedByDelegates.empty() || CanBeFrobbedByDelegates(Owner, frobber);
}

bool NFrobComponent::Frob() {
  // The answer is whether FrobTarget is still alive afterwards, so a frob whose event deletes the
  // target returns false although it ran.
  NEntity* target = Resolve<NEntity>(static_cast<NRTTIBase*>(FrobTarget));
  if (!target) return false;
  if (NFrobComponent* frobbable = target->GetComponent<NFrobComponent>())
    frobbable->FrobbedBy(Owner ? Owner->GetHandle() : NHandle());
  // The event may have removed the target.
  return static_cast<NRTTIBase*>(FrobTarget) != nullptr;
}

void NFrobComponent::FrobbedBy(NHandle frobber) {
  FrobbedByDelegates(Owner, frobber);
  static const NHashedString onFrobbed("OnFrobbed");
  RunEvent(onFrobbed, GetHandle(), frobber);
}

void NFrobComponent::Render() {
  NEntity* target = Resolve<NEntity>(static_cast<NRTTIBase*>(FrobTarget));
  NFrobComponent* frobbable = target ? target->GetComponent<NFrobComponent>() : nullptr;
  NSpatialComponent* spatial = target ? target->GetComponent<NSpatialComponent>() : nullptr;
  // The view comes from this component's owner, not from the target, so an owner without a camera
  // draws no prompt.
  NCameraComponent* cameraComponent = Resolve<NCameraComponent>(Owner);
  NCamera* camera = cameraComponent ? cameraComponent->camera : nullptr;
  if (!frobbable || !spatial || !camera) return;
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  NFont* font = game ? game->GetDefaultInGameFont() : nullptr;
  if (!font) return;

  const NVec3 at = spatial->Render_Curr.Position;
  const NVec3 eye = camera->position;
  // The camera's position lands at 128 across and 104 down, and adding 0.5 before the floor rounds
  // to the nearest pixel. A target at x = 300 seen from 250.25 gives 178.25, so 178.
  const float X = std::floor(at.x - eye.x + 128.0f + 0.0f + 0.5f);
  const float Y = std::floor(at.y - eye.y + 104.0f + (frobbable->Offset - 16.0f) + 0.5f);

  PromptText.group = NHashedString("Gameplay");
  PromptText.control = NHashedString("Interact");
  const NString& text = PromptText.GetString(nullptr);
  float w = 0.0f, h = 0.0f;
  font->MeasureText_Legacy(text.text, -1, w, h, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, false);
  // Half the measured size centres the text, and the floor keeps it on whole pixels: X = 178 with
  // a width of 57 starts at 149.
  font->DrawShadowedText_Legacy(text.text, text.length, std::floor(X - w * 0.5f), std::floor(Y - h * 0.5f) + 32.0f,
                                1.0f, 1.0f, kPromptColour, kPromptColour, false, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
}
