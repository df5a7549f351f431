/*
 * Exercises how an entity stores, finds and deletes its components, and how Resolve gets from one
 * object to a related one. Components sit in a map keyed by class name, and a lookup by base class
 * adds a second entry for the same pointer, so many checks compare entry counts with deletion
 * counts. The component classes report their constructions and destructions to a shared counter,
 * which the fixture zeroes before each test. Resolve also has to pass through collision shapes,
 * which needs a registered owner lookup; a fake one registers itself for as long as it lives.
 */
#include "engine/entity/NEntity.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts constructions and destructions so deletions can be checked.
struct Counts {
  // Raised by BaseComponent's constructor, so a DerivedComponent counts too, while OtherComponent
  // and the probes do not.
  int made = 0;
  // Raised by BaseComponent and by the probes, so it can exceed made.
  int destroyed = 0;
};
Counts gCounts;

// Records what its owner does to it: how often it was adopted, which owner it saw, and whether it
// was still listed when deleted.
class BaseComponent : public NComponent {
  NRTTI_DECLARE(BaseComponent, NComponent)
 public:
  BaseComponent() { ++gCounts.made; }
  // Compares the map's values rather than its keys, so an alias entry left under another class
  // name is caught as well. A component without an owner skips the check.
  ~BaseComponent() override {
    ++gCounts.destroyed;
    // Must never find itself still listed by its owner while dying.
    if (Owner)
      for (const auto& entry : Owner->Components)
        if (entry.value == this) ++listedWhileDying;
  }
  // Copies Owner at the moment of the call, which proves that the owner was set before the
  // callback ran.
  void OnSetOwner() override {
    ++setOwnerCalls;
    ownerSeen = Owner;
  }
  int setOwnerCalls = 0;
  NEntity* ownerSeen = nullptr;
  // Static because the instance is already gone when a test reads the result.
  static int listedWhileDying;
};
int BaseComponent::listedWhileDying = 0;

// Adds nothing but its class name. It can be asked for as a BaseComponent, which makes alias
// entries appear.
class DerivedComponent : public BaseComponent {
  NRTTI_DECLARE(DerivedComponent, BaseComponent)
};

// Unrelated to BaseComponent and not counted, so it fills a place in the map without changing
// gCounts.
class OtherComponent : public NComponent {
  NRTTI_DECLARE(OtherComponent, NComponent)
};

// An entity class that a plain NEntity must not be mistaken for when resolving.
class SpecialEntity : public NEntity {
  NRTTI_DECLARE(SpecialEntity, NEntity)
};

class NEntityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCounts = Counts{};
    BaseComponent::listedWhileDying = 0;
  }
};

TEST_F(NEntityTest, ClassIdentity) {
  NEntity entity;
  EXPECT_STREQ(entity.GetClassName().getString(), "NEntity");
  EXPECT_TRUE(entity.IsA(NHashedString("NRTTIBase")));
  EXPECT_FALSE(entity.IsA(NHashedString("NComponent")));
  EXPECT_EQ(entity.DefinitionName, NHashedString());
}

TEST_F(NEntityTest, AnEmptyEntityFindsNothingAndListsNothing) {
  NEntity entity;
  EXPECT_EQ(entity.GetComponent<BaseComponent>(), nullptr);
  EXPECT_EQ(Resolve<BaseComponent>(&entity), nullptr);
  // Checked after two failed lookups, so a miss must not leave an entry behind.
  EXPECT_TRUE(entity.Components.empty());
  NUtilVector<NComponent*> list;
  // The null placed beforehand shows that filling neither clears the list nor adds to it: the size
  // stays 1.
  list.push(nullptr);
  entity.FillOutComponentList(list);
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(NEntityTest, AddComponentAdoptsANewComponentOnceAndReturnsItAgain) {
  NEntity entity;
  BaseComponent* first = entity.AddComponent<BaseComponent>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Owner, &entity);
  EXPECT_EQ(first->ownerSeen, &entity);
  EXPECT_EQ(first->setOwnerCalls, 1);
  // The second call must find the first component instead of making another, so both the adoption
  // count and the construction count stay at 1.
  EXPECT_EQ(entity.AddComponent<BaseComponent>(), first);
  EXPECT_EQ(first->setOwnerCalls, 1);
  EXPECT_EQ(gCounts.made, 1);
  EXPECT_EQ(entity.Components.size(), 1u);
}

TEST_F(NEntityTest, AliasEntryIsListedTwiceButItsComponentDestroyedOnce) {
  DerivedComponent* derived = nullptr;
  {
    // The inner block ends the entity's life, so its destructor has run before the counts are
    // read.
    NEntity entity;
    derived = entity.AddComponent<DerivedComponent>();
    entity.AddComponent<OtherComponent>();
    EXPECT_EQ(entity.Components.size(), 2u);

    // Found by walking, then remembered under the base's name.
    EXPECT_EQ(entity.GetComponent<BaseComponent>(), derived);
    EXPECT_EQ(entity.Components.size(), 3u);
    // The call operator yields a pointer to the stored value, so it is checked for null before
    // being dereferenced below.
    ASSERT_NE(entity.Components(BaseComponent::StaticGetClassName()), nullptr);
    EXPECT_EQ(*entity.Components(BaseComponent::StaticGetClassName()), derived);
    EXPECT_EQ(entity.GetComponent<BaseComponent>(), derived);
    EXPECT_EQ(entity.Components.size(), 3u);

    NUtilVector<NComponent*> list;
    entity.FillOutComponentList(list);
    // The list is not freed of duplicates: the derived component appears under its own name and
    // under the base's, and OtherComponent makes three.
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.find(derived) >= 0, true);
    int timesListed = 0;
    for (NComponent* c : list) timesListed += c == derived;
    EXPECT_EQ(timesListed, 2);
  }
  EXPECT_EQ(gCounts.made, 1);
  // Two entries point at the component, so deleting once per entry would give 2 here.
  EXPECT_EQ(gCounts.destroyed, 1);
  EXPECT_EQ(BaseComponent::listedWhileDying, 0);
}

TEST_F(NEntityTest, AddComponentOfABaseReusesTheDerivedComponent) {
  NEntity entity;
  DerivedComponent* derived = entity.AddComponent<DerivedComponent>();
  // The search for an existing component accepts derived classes, so nothing new is made and
  // OnSetOwner does not run again.
  EXPECT_EQ(entity.AddComponent<BaseComponent>(), derived);
  EXPECT_EQ(gCounts.made, 1);
  EXPECT_EQ(derived->setOwnerCalls, 1);
}

TEST_F(NEntityTest, AnExactKeyHoldingAnotherClassAnswersNullWithoutWalking) {
  NEntity entity;
  entity.AddComponent<DerivedComponent>();
  OtherComponent* misfiled = entity.AddComponent<OtherComponent>();
  // Filed by hand under the base's name, as no real caller does.
  entity.Components.insert(misfiled, BaseComponent::StaticGetClassName());
  // A walk would have found the DerivedComponent. The entry under the exact name is met first and
  // holds an unrelated class, so the answer is null.
  EXPECT_EQ(entity.GetComponent<BaseComponent>(), nullptr);
  EXPECT_EQ(entity.Components.size(), 3u);
  // Takes the hand-made entry out again, leaving each component listed under its own name when the
  // entity is destroyed.
  entity.Components.remove(BaseComponent::StaticGetClassName());
}

TEST_F(NEntityTest, RemoveAllComponentsEmptiesTheEntityForReuse) {
  NEntity entity;
  entity.AddComponent<DerivedComponent>();
  entity.GetComponent<BaseComponent>();
  // Each lookup by a base name adds one alias: the component's own entry, BaseComponent and
  // NComponent make 3, all for one object.
  entity.GetComponent<NComponent>();
  EXPECT_EQ(entity.Components.size(), 3u);
  entity.RemoveAllComponents();
  EXPECT_TRUE(entity.Components.empty());
  EXPECT_EQ(gCounts.destroyed, 1);
  EXPECT_EQ(BaseComponent::listedWhileDying, 0);
  // The emptied map must hold no stale alias, or this would return the deleted component instead
  // of making a second one.
  EXPECT_NE(entity.AddComponent<BaseComponent>(), nullptr);
  EXPECT_EQ(gCounts.made, 2);
}

// Looks up siblings by base class while dying, adding alias entries to the
// map that is being emptied.
template <int N>
class ProbingComponent : public NComponent {
 public:
  // Runs while the owner is deleting its components. Either lookup may insert an alias, so the
  // owner cannot rely on the map staying unchanged between deletions.
  ~ProbingComponent() override {
    ++gCounts.destroyed;
    if (Owner) {
      Owner->GetComponent<BaseComponent>();
      Owner->GetComponent<NComponent>();
    }
  }
  // Each N gives its own name and so its own map key, which lets several probes live in one
  // entity. The name is built at run time, so the class identity methods are written out by hand.
  static NHashedString StaticGetClassName() {
    static const NHashedString name(("ProbingComponent" + std::to_string(N)).c_str());
    return name;
  }
  // Passes other names on to NComponent, so a probe matches a lookup for NComponent but not one
  // for BaseComponent.
  static bool StaticIsA(NHashedString name) {
    return name == StaticGetClassName() || NComponent::StaticIsA(name);
  }
  NHashedString GetClassName() const override { return StaticGetClassName(); }
  bool IsA(NHashedString name) const override { return StaticIsA(name); }
};

TEST_F(NEntityTest, ComponentsLookingUpSiblingsWhileDyingAreAllDeletedOnce) {
  {
    NEntity entity;
    // Four separate probe classes are needed, because adding the same class twice would return the
    // first component.
    entity.AddComponent<ProbingComponent<1>>();
    entity.AddComponent<DerivedComponent>();
    entity.AddComponent<ProbingComponent<2>>();
    entity.AddComponent<OtherComponent>();
    entity.AddComponent<ProbingComponent<3>>();
    entity.AddComponent<ProbingComponent<4>>();
  }
  EXPECT_EQ(gCounts.destroyed, 5);  // four probes and the one base-counted component
  EXPECT_EQ(BaseComponent::listedWhileDying, 0);
}

TEST_F(NEntityTest, ACopyIsANewEmptyEntity) {
  NEntity original;
  original.AddComponent<BaseComponent>();
  original.DefinitionName = NHashedString("Barrel");
  NEntity copy(original);
  EXPECT_NE(copy.GetHandle(), original.GetHandle());
  // The copy's handle must lead to the copy itself, not to the original.
  EXPECT_EQ(static_cast<NRTTIBase*>(copy.GetHandle()), &copy);
  EXPECT_TRUE(copy.Components.empty());
  EXPECT_EQ(copy.DefinitionName, NHashedString());

  // Assignment must leave the target's identity alone and must not share components, since two
  // entities would then delete the same object.
  NEntity target;
  const NHandle handle = target.GetHandle();
  target = original;
  EXPECT_EQ(target.GetHandle(), handle);
  EXPECT_TRUE(target.Components.empty());
  EXPECT_EQ(original.Components.size(), 1u);
}

// Stand-ins for the collision subsystem: a shape by class name, a controller
// that names an owner, and the owner lookup the physics folder will register.
class FakeController {
 public:
  // May be an entity, a component or even a shape, as the cases below use it.
  NRTTIBase* owner = nullptr;
};

class FakeShape : public NRTTIBase {
  // Declared under the name NCollisionInterface, because a shape is recognised by that class name
  // and not by its C++ type.
  NRTTI_DECLARE(NCollisionInterface, NRTTIBase)
 public:
  FakeController* controller = nullptr;
};

// Registers itself on construction and clears the registration on destruction, so the lookup
// exists only within the test that declares one.
class FakeCollision : public NCollisionOwnerInterface {
 public:
  FakeCollision() { SetInstance(this); }
  ~FakeCollision() override { SetInstance(nullptr); }
  // The cast is unchecked, so the object passed in must be a FakeShape. A shape without a
  // controller has no owner and gives null.
  NRTTIBase* GetCollisionOwner(NRTTIBase* shape) override {
    FakeController* controller = static_cast<FakeShape*>(shape)->controller;
    return controller ? controller->owner : nullptr;
  }
};

TEST_F(NEntityTest, ResolveHopsBetweenEntitiesComponentsAndShapes) {
  FakeCollision collision;
  NEntity entity;
  DerivedComponent* derived = entity.AddComponent<DerivedComponent>();
  OtherComponent* spatial = entity.AddComponent<OtherComponent>();
  NEntity bare;
  SpecialEntity special;
  OtherComponent unowned;
  NRTTIBase plain;
  FakeController controller;
  // The owner is a component, so reaching the entity from the shape takes two hops: shape to
  // spatial, then spatial to its owner.
  controller.owner = spatial;
  FakeShape shape;
  shape.controller = &controller;
  FakeShape noController;
  FakeController looping;
  FakeShape loop;
  // The shape's owner is the shape itself. Resolve must give up with null here rather than follow
  // the loop forever.
  looping.owner = &loop;
  loop.controller = &looping;

  struct Case {
    const char* name;
    NRTTIBase* got;
    NRTTIBase* expected;
  };
  // The Resolve calls run from top to bottom while the array is filled, before the loop starts. An
  // alias added by one row, such as BaseComponent on the entity, is therefore present for later
  // rows.
  const Case cases[] = {
      {"null object", Resolve<NEntity>(nullptr), nullptr},
      {"entity to itself", Resolve<NEntity>(&entity), &entity},
      {"component to owner", Resolve<NEntity>(derived), &entity},
      {"unowned component to entity", Resolve<NEntity>(&unowned), nullptr},
      {"entity to component", Resolve<DerivedComponent>(&entity), derived},
      {"entity to base class of component", Resolve<BaseComponent>(&entity), derived},
      {"component to sibling", Resolve<BaseComponent>(spatial), derived},
      {"component to itself", Resolve<OtherComponent>(spatial), spatial},
      {"entity without the component", Resolve<OtherComponent>(&bare), nullptr},
      {"entity that is not the entity class", Resolve<SpecialEntity>(&entity), nullptr},
      {"derived entity to itself", Resolve<NEntity>(&special), &special},
      {"plain object to entity", Resolve<NEntity>(&plain), nullptr},
      {"plain object to component", Resolve<OtherComponent>(&plain), nullptr},
      {"plain object to its own class", Resolve<NRTTIBase>(&plain), &plain},
      {"shape to entity", Resolve<NEntity>(&shape), &entity},
      {"shape to component", Resolve<DerivedComponent>(&shape), derived},
      {"shape to controller component", Resolve<OtherComponent>(&shape), spatial},
      {"shape without controller", Resolve<NEntity>(&noController), nullptr},
      {"shape without controller to component", Resolve<DerivedComponent>(&noController), nullptr},
      {"shape owned by itself", Resolve<NEntity>(&loop), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
}

TEST_F(NEntityTest, ResolveThroughAShapeFindsNothingWithoutACollisionSubsystem) {
  // Guards the premise: with a lookup still registered, the null expected below would prove
  // nothing.
  ASSERT_EQ(NCollisionOwnerInterface::Instance, nullptr);
  NEntity entity;
  FakeController controller;
  // The controller has a valid owner, so the missing lookup is the only reason for the null
  // result.
  controller.owner = entity.AddComponent<OtherComponent>();
  FakeShape shape;
  shape.controller = &controller;
  EXPECT_EQ(Resolve<NEntity>(&shape), nullptr);
}

}  // namespace
