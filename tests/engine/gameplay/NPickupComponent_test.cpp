// Carrying: the "pickup" action making an item its carrier's hard-attached
// child with its sound, throwing, putting items away and taking them out,
// the inventory's cycle through its stored items, its debug listing, and
// what destroying an inventory does to what it holds.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NPlainEntity.h"
#include "engine/entity/NSoundInterface.h"
#include "engine/gameplay/NInventoryComponent.h"
#include "engine/gameplay/NPickupComponent.h"
#include "engine/logic/NLogicCore.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NShadowComponent.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using gameplay_test::Node;
using physics_test::Near;

// Records what plays instead of playing it.
struct RecordedSound {
  std::string name;
  float volume;
};
// Takes over the global sound instance for its lifetime and puts the former one back at the end,
// so nested recorders have to be destroyed in the reverse order of their making.
class RecordingSounds : public NSoundInterface {
 public:
  // The member is initialised before the body runs, so it reads the former instance before
  // SetInstance replaces it.
  RecordingSounds() : previous_(Instance) { SetInstance(this); }
  ~RecordingSounds() override { SetInstance(previous_); }
  bool PlaySound(NHashedString name, bool, float volume) override {
    // A std::string must not be built from a null pointer, so a name without text is recorded as
    // empty.
    played.push_back({name.getString() ? name.getString() : "", volume});
    return true;
  }
  std::vector<RecordedSound> played;

 private:
  NSoundInterface* previous_;
};

// Gives null for an entity without the component; the tests with a missing piece branch on that.
NBasingComponent* BasingOf(NEntity* e) { return e->GetComponent<NBasingComponent>(); }
NSpatialComponent* SpatialOf(NEntity* e) { return e->GetComponent<NSpatialComponent>(); }

// Builds items and carriers from definition nodes and carries them by the same logic action the
// game uses. Entities from Item and Carrier are cleaned up with the test, while those from
// ActorItem have to be destroyed by the test or by an inventory that holds them. The sound
// recorder is a member, so it listens during the whole test.
class Carrying : public gameplay_test::GameplayTest {
 protected:
  void SetUp() override {
    GameplayTest::SetUp();
    // Item definitions name a Shadow node, which needs its component class registered before it
    // can be built.
    NDefaultCreationCallbacks::RegisterComponentClass<NShadowComponent>();
  }
  void TearDown() override {
    // Emptied before the base teardown, so that no handle a test left in the list is still there
    // when the base cleans up.
    game.dynamicEntities.clear();
    GameplayTest::TearDown();
  }

  // An item with everything carrying touches.
  NEntity* Item() {
    return Make({Node("Spatial"), Node("Basing", {{"Role", "child"}}), Node("Physics"), Node("Shadow"),
                 Node("Pickup")});
  }
  NEntity* Carrier() {
    return Make({Node("Spatial"), Node("Basing", {{"Role", "parent"}}), Node("Inventory")});
  }
  // An actor item, which the inventory's parking stops ticking; not
  // tracked, so that an inventory may destroy it.
  NEntity* ActorItem(std::initializer_list<NDefFileNode> extra = {}) {
    NDefFileNode root;
    for (const NDefFileNode& c : {Node("Spatial"), Node("Basing", {{"Role", "child"}}), Node("Pickup")})
      root.AddChild(c);
    for (const NDefFileNode& c : extra) root.AddChild(c);
    NEntity* entity = new NPlainEntity;
    NDefinitionApplicator::ApplyDefinitionRoot(entity, root);
    // Listed without a GUID; an item that needs one gets it from a GUID node in the extra
    // definitions.
    NEntityFactory::ListEntity(entity, NEntityFactory::kNoGUID);
    NEntityFactory::PostBuildEntity(entity, NHashedString(), NHandle());
    return entity;
  }
  // The item is the target of the action and the carrier its instigator. A null carrier becomes an
  // empty handle, which is how the case without a carrier is made.
  static void PickUp(NEntity* item, NEntity* carrier) {
    NLogicCore::Action(NString("pickup"), item->GetHandle(), carrier ? carrier->GetHandle() : NHandle());
  }

  RecordingSounds sounds;
};

}  // namespace

TEST_F(Carrying, PickingUpTwiceMakesOneChildCarriedOnTopWithPhysicsOff) {
  NEntity* item = Item();
  NEntity* carrier = Carrier();
  // Only the game position is set, so the render position checked below has to come from the
  // pickup itself.
  SpatialOf(item)->Game_Curr.Position = NVec3(5.0f, 0.0f, 0.0f);
  // Made static first, so that the check below proves the pickup cleared it.
  item->GetComponent<NShadowComponent>()->SetStatic(true);

  PickUp(item, carrier);
  PickUp(item, carrier);

  ASSERT_EQ(BasingOf(carrier)->Children.size(), 1u);
  EXPECT_EQ(BasingOf(carrier)->Children[0], item);
  NBasingComponent* basing = BasingOf(item);
  EXPECT_EQ(basing->Parent, carrier);
  EXPECT_TRUE(basing->HardAttached);
  EXPECT_TRUE(Near(basing->HardAttachOffset, NVec3(0.0f, 0.0f, 1.8f)));
  EXPECT_TRUE(item->GetComponent<NPhysicsComponent>()->bPhysicsDisabled);
  EXPECT_FALSE(item->GetComponent<NShadowComponent>()->isStatic);
  // Drawn where it stands, not moved in from an old place.
  EXPECT_TRUE(Near(SpatialOf(item)->Render_Prev.Position, NVec3(5.0f, 0.0f, 0.0f)));
  // The second pickup adds no second child, yet it does play its sound again.
  ASSERT_EQ(sounds.played.size(), 2u);
  for (const RecordedSound& s : sounds.played) {
    EXPECT_EQ(s.name, "Pickup");
    EXPECT_FLOAT_EQ(s.volume, 0.8f);
  }
}

// The action reports no failure, so doing nothing is shown by silence, no parent, no child and
// physics left on.
TEST_F(Carrying, PickingUpWithAPieceMissingDoesNothing) {
  struct Case {
    const char* name;
    NEntity* item;
    NEntity* carrier;
  };
  // All the entities are built here, before the first case runs, and live side by side through the
  // loop.
  const Case kCases[] = {
      {"no carrier", Item(), nullptr},
      {"a carrier without basing", Item(), Make({Node("Spatial")})},
      {"an item without basing", Make({Node("Spatial"), Node("Pickup")}), Carrier()},
      {"an item without a spatial component", Make({Node("Basing"), Node("Pickup")}), Carrier()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    sounds.played.clear();
    PickUp(c.item, c.carrier);
    EXPECT_TRUE(sounds.played.empty());
    // Some items lack the very component being checked, so each check is made only where there is
    // something to read.
    if (NBasingComponent* basing = BasingOf(c.item)) {
      EXPECT_EQ(basing->Parent, nullptr);
    }
    if (c.carrier && BasingOf(c.carrier)) {
      EXPECT_EQ(BasingOf(c.carrier)->Children.size(), 0u);
    }
    if (NPhysicsComponent* physics = c.item->GetComponent<NPhysicsComponent>()) {
      EXPECT_FALSE(physics->bPhysicsDisabled);
    }
  }
}

TEST_F(Carrying, ThrowingStoringAndTakingOutWithAPieceMissingDoNothing) {
  // Complete, so in the first loop the item alone is the reason nothing happens. The second loop
  // turns this round, with a whole item and a null or bare partner.
  NEntity* carrier = Carrier();
  NEntity* noSpatial = Make({Node("Basing"), Node("Pickup")});
  NEntity* noBasing = Make({Node("Spatial"), Node("Pickup")});
  NEntity* bare = Make({Node("Basing")});
  for (NEntity* item : {noSpatial, noBasing}) {
    NPickupComponent* pickup = item->GetComponent<NPickupComponent>();
    pickup->ThrownBy(carrier, 1.0f);
    pickup->SentToInventoryBy(carrier);
    pickup->RetrievedFromInventoryBy(carrier);
    if (NSpatialComponent* spatial = SpatialOf(item)) {
      EXPECT_TRUE(Near(spatial->Game_Curr.Position, NVec3()));
      EXPECT_TRUE(Near(spatial->Game_Curr.Velocity, NVec3()));
    }
  }
  // A whole item with a thrower or carrier that lacks what is read of it.
  NEntity* item = Item();
  NPickupComponent* pickup = item->GetComponent<NPickupComponent>();
  // The cast gives both list elements the same type; a plain nullptr beside an NEntity* would not
  // compile here.
  for (NEntity* other : {static_cast<NEntity*>(nullptr), bare}) {
    pickup->ThrownBy(other, 1.0f);
    pickup->RetrievedFromInventoryBy(other);
    EXPECT_TRUE(Near(SpatialOf(item)->Game_Curr.Position, NVec3()));
    EXPECT_EQ(BasingOf(item)->Parent, nullptr);
  }
  EXPECT_EQ(BasingOf(carrier)->Children.size(), 0u);
  EXPECT_TRUE(sounds.played.empty());
  // A failed retrieval must not list the item either, although listing is part of a successful
  // one.
  EXPECT_EQ(game.dynamicEntities.size(), 0u);
}

TEST_F(Carrying, AnItemRidingSomethingElseLeavesItWhenPickedUp) {
  NEntity* item = Item();
  NEntity* platform = Make({Node("Spatial"), Node("Basing", {{"Role", "parent"}})});
  NEntity* carrier = Carrier();
  BasingOf(item)->TryBaseOn(platform->GetHandle());
  // Makes sure the item really rides the platform, or the empty list after the pickup would prove
  // nothing.
  ASSERT_EQ(BasingOf(platform)->Children.size(), 1u);
  // The pickup has to detach the item from its old parent before it takes the new one, or the
  // platform would keep a pointer to an item it no longer carries.
  PickUp(item, carrier);
  EXPECT_EQ(BasingOf(platform)->Children.size(), 0u);
  EXPECT_EQ(BasingOf(item)->Parent, carrier);
  // Destroying the item now leaves neither side pointing at it.
  Destroy(item);
  EXPECT_EQ(BasingOf(carrier)->Children.size(), 0u);
  EXPECT_EQ(BasingOf(platform)->Children.size(), 0u);
}

TEST_F(Carrying, AThrowLeavesTheCarrierAlongItsForwardAxisAndUp) {
  NEntity* item = Item();
  NEntity* carrier = Carrier();
  SpatialOf(item)->Game_Curr.Position = NVec3(1.0f, 2.0f, 3.0f);
  PickUp(item, carrier);
  // Drops the pickup sound, so that the throw's is the only one counted below.
  sounds.played.clear();
  // A quarter turn about z takes the forward axis from +x to +y.
  SpatialOf(carrier)->Game_Curr.Rotation = NQuat(NVec3(0.0f, 0.0f, 1.0f), 1.5707964f);

  // With strength 2 the item gets 6 along the turned forward axis, now +y, and 3 upwards. No step
  // has run since the pickup, so it starts from its own (1, 2, 3) and is lifted by 0.1 to z 3.1.
  item->GetComponent<NPickupComponent>()->ThrownBy(carrier, 2.0f);

  EXPECT_TRUE(Near(SpatialOf(item)->Game_Curr.Velocity, NVec3(0.0f, 6.0f, 3.0f)));
  EXPECT_TRUE(Near(SpatialOf(item)->Game_Curr.Position, NVec3(1.0f, 2.0f, 3.1f)));
  // The render position moves with the game position, so the item is drawn at the lifted place at
  // once.
  EXPECT_TRUE(Near(SpatialOf(item)->Render_Curr.Position, NVec3(1.0f, 2.0f, 3.1f)));
  EXPECT_EQ(BasingOf(item)->Parent, nullptr);
  EXPECT_FALSE(BasingOf(item)->HardAttached);
  EXPECT_EQ(BasingOf(carrier)->Children.size(), 0u);
  // Throwing switches physics back on, which the pickup had turned off, and grants a single
  // bounce.
  EXPECT_EQ(item->GetComponent<NPhysicsComponent>()->BouncesRemaining, 1);
  EXPECT_FALSE(item->GetComponent<NPhysicsComponent>()->bPhysicsDisabled);
  ASSERT_EQ(sounds.played.size(), 1u);
  EXPECT_EQ(sounds.played[0].name, "Throw");
  EXPECT_FLOAT_EQ(sounds.played[0].volume, 0.45f);
}

TEST_F(Carrying, StoringParksTheItemAndTakingItOutListsItOnce) {
  NEntity* carrier = Carrier();
  NEntity* item = ActorItem();
  // Listed beforehand, so that its absence after storing shows it was taken out of the list.
  game.AddDynamicEntity(item);
  SpatialOf(carrier)->Game_Curr.Position = NVec3(10.0f, 20.0f, 0.0f);
  NPickupComponent* pickup = item->GetComponent<NPickupComponent>();
  PickUp(item, carrier);
  sounds.played.clear();

  pickup->SentToInventoryBy(carrier);
  EXPECT_EQ(BasingOf(item)->Parent, nullptr);
  EXPECT_EQ(BasingOf(carrier)->Children.size(), 0u);
  // Storing does not destroy the item: it is moved far up to z 10000, stops ticking and leaves the
  // dynamic list.
  EXPECT_FLOAT_EQ(SpatialOf(item)->Game_Curr.Position.z, 10000.0f);
  EXPECT_FLOAT_EQ(SpatialOf(item)->Render_Curr.Position.z, 10000.0f);
  EXPECT_TRUE(static_cast<NPlainEntity*>(item)->GetSuppressTick());
  EXPECT_EQ(game.dynamicEntities.find(item->GetHandle()), -1);

  // Taken out twice over: listed (and so destroyed) once.
  pickup->RetrievedFromInventoryBy(carrier);
  // The item is already listed and attached by now, so this call must add neither a second entry
  // nor a second child.
  pickup->RetrievedFromInventoryBy(carrier);
  unsigned listed = 0;
  for (NHandle h : game.dynamicEntities) listed += h == item->GetHandle() ? 1 : 0;
  EXPECT_EQ(listed, 1u);
  // The carrier is not turned, so one unit ahead of (10, 20, 0) is x 11, and the height comes back
  // down from 10000 to the carrier's 0.
  EXPECT_TRUE(Near(SpatialOf(item)->Game_Curr.Position, NVec3(11.0f, 20.0f, 0.0f)));
  EXPECT_EQ(BasingOf(item)->Parent, carrier);
  EXPECT_EQ(BasingOf(carrier)->Children.size(), 1u);
  EXPECT_TRUE(BasingOf(item)->HardAttached);
  EXPECT_TRUE(Near(BasingOf(item)->HardAttachOffset, NVec3(0.0f, 0.0f, 1.8f)));
  EXPECT_FALSE(static_cast<NPlainEntity*>(item)->GetSuppressTick());
  // Neither storing nor taking out makes a sound; the list was cleared after the pickup.
  EXPECT_TRUE(sounds.played.empty());

  game.dynamicEntities.clear();
  // ActorItem entities are not tracked, so the test destroys this one itself, after clearing the
  // list that still names it.
  NEntityFactory::DestroyEntity(item);
}

namespace {

// An inventory of S slots holding the named items in order, with cycling
// recorded as the name of the item in hand after each step.
class InventoryCycle : public Carrying {
 protected:
  // Makes a new carrier on each call and pushes the items straight into the store, so they are not
  // parked and the hand starts empty. Clear the store before calling it again, since teardown
  // reaches only the last inventory.
  void Fill(std::initializer_list<const char*> names, int32_t slots = 4) {
    carrier_ = Carrier();
    inventory_ = carrier_->GetComponent<NInventoryComponent>();
    inventory_->SlotCount = slots;
    for (const char* name : names) inventory_->StoredItems.push(Named(name));
  }
  NEntity* Named(const char* name) {
    NEntity* item = Item();
    names_.push_back({item, name});
    return item;
  }
  std::string NameOf(NEntity* entity) const {
    for (const auto& n : names_)
      if (n.first == entity) return n.second;
    return "?";
  }
  // What the carrier holds: the item attached to it, if any.
  NUtilVector<NEntity*> Hand() const {
    // A copy, because cycling attaches and detaches children and so changes the carrier's own
    // list.
    NUtilVector<NEntity*> hand;
    for (NEntity* child : BasingOf(carrier_)->Children) hand.push(child);
    return hand;
  }
  // One cycle step; the name in hand afterwards, "-" for an empty hand.
  std::string Step(int direction) {
    NUtilVector<NEntity*> hand = Hand();
    inventory_->Cycle(hand, direction);
    const NUtilVector<NEntity*> now = Hand();
    // Names the first child only, which is enough as long as the carrier holds one item at a time.
    return now.size() == 0 ? "-" : NameOf(now[0]);
  }
  std::string Stored() const {
    std::string out;
    for (NEntity* item : inventory_->StoredItems) out += NameOf(item);
    return out;
  }
  void TearDown() override {
    // The items belong to the test's list; the inventory lets go of them.
    if (inventory_) inventory_->StoredItems.clear();
    Carrying::TearDown();
  }

  NEntity* carrier_ = nullptr;
  NInventoryComponent* inventory_ = nullptr;
  std::vector<std::pair<NEntity*, std::string>> names_;
};

}  // namespace

TEST_F(InventoryCycle, ThroughThreeItemsAndAnEmptyHandForwardAndBack) {
  struct Case {
    const char* name;
    std::vector<int> steps;
    std::vector<std::string> held;
  };
  // Three items in four slots leave one turn of the cycle for the empty hand. Going forward it
  // comes after C, and the fifth step starts again at A; going back from it leads straight to C.
  const Case kCases[] = {
      {"forward", {1, 1, 1, 1, 1}, {"A", "B", "C", "-", "A"}},
      {"back from the empty hand", {-1}, {"C"}},
      {"back to the empty hand", {1, -1}, {"A", "-"}},
      {"forward then back", {1, 1, -1}, {"A", "B", "A"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fill({"A", "B", "C"});
    std::vector<std::string> held;
    // Each step puts the held item back and takes out its neighbour, so the store lacks exactly
    // the item in hand.
    for (int step : c.steps) held.push_back(Step(step));
    EXPECT_EQ(held, c.held);
    // Every item put back where it came from.
    if (held.back() == "-") {
      EXPECT_EQ(Stored(), "ABC");
    }
    // The next Fill points inventory_ at a new carrier, so this store has to let go of its items
    // while it can still be reached.
    inventory_->StoredItems.clear();
  }
}

TEST_F(InventoryCycle, MoreItemsThanSlotsWrapAroundWithoutAnEmptyHand) {
  Fill({"A", "B", "C", "D", "E"});
  std::vector<std::string> held;
  // Five items exceed the four slots, so the cycle runs over the items instead: the sixth step
  // goes from E directly to A.
  for (int i = 0; i < 6; ++i) held.push_back(Step(1));
  EXPECT_EQ(held, (std::vector<std::string>{"A", "B", "C", "D", "E", "A"}));
  // Going back from A wraps to E, and A returns to the front of the store, which leaves ABCD.
  EXPECT_EQ(Step(-1), "E");
  EXPECT_EQ(Stored(), "ABCD");
}

TEST_F(InventoryCycle, AfterAThrowTheNextCycleTakesTheFirstItem) {
  Fill({"A", "B", "C"});
  ASSERT_EQ(Step(1), "A");
  ASSERT_EQ(Step(1), "B");
  NEntity* thrown = Hand()[0];
  thrown->GetComponent<NPickupComponent>()->ThrownBy(carrier_, 1.0f);
  // The throw only detaches the item; this call tells the inventory that what it had out is gone.
  // B was in hand with A and C stored, and the next step starts over at A instead of going on to
  // C.
  inventory_->ThrewCarried();
  EXPECT_EQ(Step(1), "A");
  EXPECT_EQ(Stored(), "C");
}

TEST_F(InventoryCycle, AForeignItemInAFullInventoryGoesToTheEndOrTheFront) {
  struct Case {
    int direction;
    const char* taken;
    const char* stored;
  };
  // Forward: stored at the end, then the second item (index 1); back:
  // stored at the front, then the item at index 3 of the five.
  const Case kCases[] = {{1, "B", "ACDX"}, {-1, "C", "XABD"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.direction);
    Fill({"A", "B", "C", "D"});
    NEntity* foreign = Named("X");
    // X was never in the store, so the inventory has no place of its own to return it to, and the
    // store grows to five items in four slots.
    PickUp(foreign, carrier_);
    EXPECT_EQ(Step(c.direction), c.taken);
    EXPECT_EQ(Stored(), c.stored);
    inventory_->StoredItems.clear();
  }
}

TEST_F(InventoryCycle, TheListingShowsEverySlotWithTheFullAddress) {
  Fill({"A"});
  NEntity* a = inventory_->StoredItems[0];
  std::ostringstream address;
  // Streamed as a void pointer, so the expected text has the platform's own form of an address.
  address << static_cast<const void*>(a);
  const std::string expected = "\n0 [" + address.str() + "]\n1 [Empty]\n2 [Empty]\n3 [Empty]";
  // Wrapped in a std::string so that the characters are compared and not a pointer.
  EXPECT_EQ(std::string(inventory_->HACK_GetInvString().text), expected);
  // Items past the slot count are not listed.
  inventory_->SlotCount = 0;
  // The stored item is still there, but with no slots even the leading line break is gone.
  EXPECT_EQ(std::string(inventory_->HACK_GetInvString().text), "");
}

TEST_F(Carrying, DestroyingAnInventorySavesAndDeletesWhatItHolds) {
  gameplay_test::DefinitionFolder folder("inventory");
  // Untracked like the items, because the test destroys it by hand and the inventory destroys the
  // other two.
  NEntity* carrier = ActorItem({Node("Inventory")});
  // The digits are read as hexadecimal, so the checks below look for 0x1234.
  NEntity* kept = ActorItem({Node("GUID", {{"GUID", "1234"}})});
  NEntity* plain = ActorItem();
  // Taken now, since the entity pointers must not be used once the carrier is destroyed.
  const NHandle keptHandle = kept->GetHandle(), plainHandle = plain->GetHandle();
  NInventoryComponent* inventory = carrier->GetComponent<NInventoryComponent>();
  for (NEntity* item : {kept, plain}) {
    PickUp(item, carrier);
    NUtilVector<NEntity*> hand;
    hand.push(item);
    // Cycling forward with the item in hand stores it and ends on an empty hand, as slots are
    // still free. That is why both items are in the store after the loop.
    inventory->Cycle(hand, 1);
  }
  ASSERT_EQ(inventory->StoredItems.size(), 2u);

  NEntityFactory::DestroyEntity(carrier);

  EXPECT_EQ(static_cast<NRTTIBase*>(keptHandle), nullptr);
  // This item has no GUID to be saved under, but it is destroyed all the same.
  EXPECT_EQ(static_cast<NRTTIBase*>(plainHandle), nullptr);
  EXPECT_EQ(NEntityFactory::FindEntityByGUID(0x1234), nullptr);
  // Saved where it stood, and its handle kept for its rebuilding.
  EXPECT_TRUE(NSerialResource::GetInstance()->HasSerialData(0x1234));
  // The handle now resolves to null, yet its key still leads to the GUID, so an entity rebuilt
  // from the save can be matched to its old handle.
  EXPECT_EQ(NHandleTable::GetInstance()->LookUpReservationFromKey(keptHandle.GetKey()), 0x1234u);
}
