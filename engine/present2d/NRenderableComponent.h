#pragma once
// Owns an entity's renderables (sprites, meshes, quads) under names, switches
// their visibility together and deletes them with the entity. It draws
// nothing itself: whoever adds a renderable also puts it into render groups.
// Saves one flag, the last visibility the game gave, and restores it after
// loading; a blink or a flash the frames show is drawn only, never saved.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/entity/NSerialComponent.h"

class NRenderableInterface;

class NRenderableComponent : public NSerialComponent {
  NRTTI_DECLARE(NRenderableComponent, NSerialComponent)

 public:
  NRenderableComponent();
  // Deletes every renderable still held.
  ~NRenderableComponent() override;
  NRenderableComponent(const NRenderableComponent&) = delete;
  NRenderableComponent& operator=(const NRenderableComponent&) = delete;

  // Stores the renderable under the name (the empty name is a name too).
  // A different renderable held under that name before is taken out of every
  // render group and deleted, unless it is still held under another name.
  void AddRenderable(NRenderableInterface* renderable, NHashedString name);
  NRenderableInterface* GetRenderableByName(NHashedString name);
  // The first name in map order holding it; the empty name when none does.
  NHashedString GetNameByRenderable(NRenderableInterface* renderable);
  // Records the flag and gives it to every renderable held.
  void SetVisibility(bool visible);
  // Gives every renderable held (and the shadow) a visibility for the
  // frames only, as a blink or a flash does: what is drawn follows the frame
  // times, so it never reaches the flag that is saved.
  void SetDrawnVisibility(bool visible);
  // Whether any renderable held is visible; false when none is held.
  bool GetVisibility();
  // Each renderable's own material drops its cached parameter values.
  void FlushParams();
  // Out of every render group and forgotten, not deleted: for owners whose
  // renderables belong to someone else.
  void RemoveRenderables();
  // Out of every render group and deleted, each renderable once however many
  // names hold it.
  void DeleteRenderables();

  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings, bool fromSave) override;
  // Gives the restored flag to the renderables once the entity is complete.
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Owned; visited in the order of the names' ids.
  NUtilMap<NRenderableInterface*, NHashedString> renderables;
  // The last value given to SetVisibility, and what is saved.
  bool visibility = true;
};
