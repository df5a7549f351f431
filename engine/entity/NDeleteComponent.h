#pragma once
// Deferred deletion. Gameplay code asks the component to delete its entity;
// the entity is hidden at once and marked, and the game frame destroys it at
// the end of the step after telling its followers. A deletion for good is
// saved as "Dead" "true", which keeps the factory from building the entity
// again. The component also keeps follow links: a follower with callbacks is
// told which entity it lost.

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSerialComponent.h"

class NEntity;

class NDeleteComponent : public NSerialComponent {
  NRTTI_DECLARE(NDeleteComponent, NSerialComponent)

 public:
  NDeleteComponent();
  // Frees the lists; tells nobody.
  ~NDeleteComponent() override;

  // Marks the entity deleted (for good or not, the last call deciding) and
  // hides its renderable. Ignored when the entity is not deletable.
  void TryDelete(bool forGood);
  // Tells every follower with callbacks, in list order, that this entity is
  // going, then makes every entity this one follows forget it. The game frame
  // calls it right before it destroys the entity.
  void NotifyFollowers();
  // Makes follower follow this component's entity. Only a follower whose
  // delete component has callbacks is linked; linking twice tells it twice.
  void AddFollower(NEntity* follower);
  // Undoes one AddFollower: the first entries leading to the two entities go.
  void RemoveFollower(NEntity* follower);

  // Definition and saved data alike: "Dead", "Deletable", the follower and
  // followed lists.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Called with (this component's entity, the deleted entity) when an entity
  // this one follows is deleted. Other components fill it directly.
  NDelegate<VOID_TYPE, NEntity*, NEntity*, VOID_TYPE, VOID_TYPE, VOID_TYPE> OnFollowedDeleted;
  NUtilVector<NHandle> followers;
  NUtilVector<NHandle> followed;
  bool deleted = false;
  bool deletable = true;
  bool permanent = false;

 private:
  void Hide();
};
