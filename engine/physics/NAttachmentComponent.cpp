/*
 * Makes an entity follow the base named by its NBasingComponent. The work is done in Inherit,
 * which runs from the commit half of the tick: facing first, then positions, then sub-palette and
 * visibility through the presentation. The settings read from the definition choose which way the
 * sub-palette goes and whether depth has its own offset. An entity without a base is left as it
 * is.
 */
#include "engine/physics/NAttachmentComponent.h"

#include "engine/entity/NEntity.h"
#include "engine/entity/NPresentationInterface.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"

NAttachmentComponent::NAttachmentComponent() { SetPriority(kTickPriority); }
NAttachmentComponent::~NAttachmentComponent() = default;

void NAttachmentComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                               bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString transmitKey("Transmit");
  static const NHashedString relZKey("RelZ");
  static const NHashedString inheritKey("InheritSubpalette");
  // A missing key leaves the setting as it was, so a later node changes only what it names.
  if (const NString* text = node.Keys(transmitKey)) Transmit = text->GetBool();
  if (const NString* text = node.Keys(relZKey)) {
    // A separate flag is needed because 0 is a valid depth offset.
    HasRelZ = true;
    RelZ = text->GetFloat();
  }
  if (const NString* text = node.Keys(inheritKey)) InheritSubpalette = text->GetBool();
}

NHashedString NAttachmentComponent::GetSerialDataTag() {
  static const NHashedString tag("Attachment");
  return tag;
}

void NAttachmentComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

NEntity* NAttachmentComponent::GetParent() {
  NBasingComponent* basing = Resolve<NBasingComponent>(this);
  return basing ? basing->Parent : nullptr;
}

void NAttachmentComponent::Inherit(float /*dt*/, unsigned char mask) {
  NBasingComponent* basing = Resolve<NBasingComponent>(this);
  NEntity* base = basing ? basing->Parent : nullptr;
  if (!base) return;

  // The facing and positions belong to game steps; the presentation part further down runs
  // whatever the mask holds.
  if (mask & kTickMaskGame) {
    NFacingComponent* facing = Resolve<NFacingComponent>(this);
    NFacingComponent* baseFacing = Resolve<NFacingComponent>(base);
    if (facing && baseFacing) facing->Facing = baseFacing->Facing;

    NSpatialComponent* spatial = Resolve<NSpatialComponent>(this);
    NSpatialComponent* baseSpatial = Resolve<NSpatialComponent>(base);
    if (spatial && baseSpatial) {
      // Taken after the facing: the offset mirrors with the facing just copied.
      const NVec3 target = basing->GetHardAttachTarget();
      // Each state is placed from the same state of the base, so the follower's previous and
      // current positions differ exactly as the base's do. If the base went from x 10 to 12 and
      // the offset is 3, the follower gets 13 and 15.
      SpatialState NSpatialComponent::*const kStates[] = {
          &NSpatialComponent::Game_Curr, &NSpatialComponent::Game_Prev, &NSpatialComponent::Render_Curr,
          &NSpatialComponent::Render_Prev};
      for (SpatialState NSpatialComponent::*state : kStates) {
        NVec3& position = (spatial->*state).Position;
        const NVec3& basePosition = (baseSpatial->*state).Position;
        position = basePosition + target;
        // RelZ replaces the depth of the offset and is not added to it: base depth 1, offset depth
        // 0.5 and RelZ 0.25 give 1.25.
        if (HasRelZ) position.z = basePosition.z + RelZ;
      }
    }
  }

  if (NPresentationInterface* presentation = NPresentationInterface::Instance) {
    // Transmit wins over InheritSubpalette, which is on by default, so a definition need not
    // switch that off. With both false neither sub-palette is copied.
    if (Transmit)
      presentation->CopySubpalette(Owner, base);
    else if (InheritSubpalette)
      presentation->CopySubpalette(base, Owner);
    // Visibility goes from base to follower even when the sub-palette goes the other way.
    presentation->CopyRenderableVisibility(base, Owner);
  }
}

void NAttachmentComponent::Tick_CalcUpdate(float /*delta*/, unsigned char /*mask*/) {}

// Done in the commit half rather than in Tick_CalcUpdate, so positions are taken over only once
// this tick's commit reaches this component.
void NAttachmentComponent::Tick_CommitUpdate(float delta, unsigned char mask) { Inherit(delta, mask); }
