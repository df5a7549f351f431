#pragma once
// One class for both sides of a door. On the searching side (the player) it
// finds, once per fixed step, the door the owner stands at, draws the prompt
// of the "Enter" control over it and uses it on request. On the door's side
// it holds the lists that allow or refuse a user and are told of a use, and
// runs the door's "OnFrobbed" event, whose actions decide what the door does.

#include <cstdint>

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/input/NCachedControlString.h"
#include "engine/physics/NCollisionInterface.h"

class NEntity;

class DoorComponent : public NSerialComponent {
  NRTTI_DECLARE(DoorComponent, NSerialComponent)

 public:
  // Every filter bit but the tiles' and those of 0x10 and 0x800.
  static constexpr uint32_t kDefaultSearchMask = ~(kCollisionFilterTiles | 0x10u | 0x800u);
  // The prompt stands this far above the door's position, in pixels.
  static constexpr float kPromptRise = 24.0f;

  using AskDelegate = NDelegate<bool, NEntity*, NHandle>;
  using TellDelegate = NDelegate<VOID_TYPE, NEntity*, NHandle>;

  DoorComponent();
  ~DoorComponent() override;

  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // An empty list allows without being asked; otherwise the last non-null
  // entry's answer counts, and a list of null entries only refuses.
  static bool Ask(AskDelegate const& list, NEntity* owner, NHandle other);

  // May the owner use candidate (asked on the searching side).
  bool CanFrob(NHandle candidate);
  // May user use this door (asked on the door's side).
  bool CanBeFrobbedBy(NHandle user);
  // The door is used: the list is told, then "OnFrobbed" runs with this
  // component and the user. Whatever destroys the door on the way ends the
  // rest quietly.
  void FrobbedBy(NHandle user);

  // The door entity the owner's sweep primitive overlaps first, when both
  // sides allow it; none otherwise.
  NHandle FindBestFrobbable();
  void Update();
  // Uses FrobTarget; true when it is still there after its event ran.
  bool Frob();
  // Draws the prompt of "Gameplay"/"Enter" over FrobTarget.
  void Render();

  NHashedString SweepPrimitiveName;
  uint32_t SearchMask = kDefaultSearchMask;
  AskDelegate CanFrobDelegate;
  AskDelegate CanBeFrobbedByDelegate;
  TellDelegate FrobbedByDelegate;
  NHandle FrobTarget;
  NCachedControlString PromptText;
};
