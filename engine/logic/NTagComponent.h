#pragma once
// Names an entity answers to in logic texts: an action or query naming a tag
// acts on an entity that carries it, so a switch can open a door placed
// elsewhere without knowing the door entity. Tags come from the definition
// every time the entity is built and are never saved.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NSerialComponent.h"

class NEntity;

class NTagComponent : public NSerialComponent {
  NRTTI_DECLARE(NTagComponent, NSerialComponent)

 public:
  NTagComponent();
  ~NTagComponent() override;

  // Every "Tag" child's "Name", interned without case, added unless already
  // listed; a child without "Name" is passed over. Events are read as for
  // every defined component. Saved data adds no tags.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Writes nothing: the definition gives the tags back.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  bool HasTag(NHashedString tag) const;

  // The live entity carrying the tag that was made first, or null. Every
  // listed entity is visited; creation order, not memory order, decides,
  // so the same entity answers on every run.
  static NEntity* FindFirstWithTag(NHashedString tag);
  // The handles of every live entity carrying the tag, in creation order.
  // Clears out first.
  static void FindAllWithTag(NHashedString tag, NUtilVector<NHandle>& out);

  // In order of first appearance, without repeats.
  NUtilVector<NHashedString> Tags;
};
