// What an actor throws and how: the bomb's definition gives a velocity per
// kind of throw ((-60, -120) normal, (10, -200) upwards, (0, 20) dropped)
// and half of the thrower's own velocity on top.

#include "game/actors/AttachmentInformantComponent.h"

#include <gtest/gtest.h>

#include "engine/deffile/NDefMgr.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "tests/game/actors/ActorTestSupport.h"

namespace {

using anim_test::H;

// Tests how a thrower's informant decides what is thrown, how fast and at what cost, and how the
// animation component gets these answers. The fixture spawns a thrower whose definition already
// names a bomb; SetNextEntity then switches the entity and the kind of throw. The informant stores
// the velocity as the definition writes it, and the static GetAttachment calls work out the rest
// from the actor they are given. Playing the "Throw" sequence runs the whole path, down to the
// spawned bomb and the thrower's "Bombs" count.
class InformantTest : public actor_test::ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    // Both names must be mapped before the thrower is spawned, because its informant reads the
    // bomb's throw velocity while loading. "Nothing", used further down, is left unmapped on
    // purpose.
    NDefMgr::GetInstance()->MapNameToFilename(H("Bomb"), H("Bomb.ndd"));
    NDefMgr::GetInstance()->MapNameToFilename(H("Rock"), H("Ceiling.ndd"));
    thrower = Spawn("Thrower.ndd");
    ASSERT_NE(thrower, nullptr);
    informant = thrower->GetComponent<AttachmentInformantComponent>();
    ASSERT_NE(informant, nullptr);
  }
  // Asks through the static call rather than reading NextVelocity, so the result includes the
  // facing and the inherited share of the thrower's speed.
  NVec3 Velocity() { return AttachmentInformantComponent::GetAttachmentVelocity(thrower, H("Hand")); }
  int Bombs() {
    GenericData value;
    EXPECT_TRUE(thrower->GetComponent<NDataComponent>()->GetValue(H("Bombs"), value));
    return value.GetInt();
  }

  NEntity* thrower = nullptr;
  AttachmentInformantComponent* informant = nullptr;
};

TEST_F(InformantTest, TheDefinitionNamesTheNextEntityAndItsLastCompleteCost) {
  EXPECT_EQ(std::string(informant->NextEntity.text), "Bomb");
  // The stored x keeps the definition's minus sign; facing is applied only when the velocity is
  // asked for.
  EXPECT_EQ(informant->NextVelocity, NVec3(-60, -120, 0));
  EXPECT_EQ(informant->Inherit, 0.5f);
  // Of three "Cost" children only the second has both keys.
  EXPECT_EQ(informant->CostResource, H("Bombs"));
  EXPECT_EQ(informant->CostAmount, 1);
  EXPECT_EQ(informant->Leading, 0.25f);
  EXPECT_EQ(informant->Target, NHashedString());
  EXPECT_EQ(informant->GetSerialDataTag(), H("AttachmentInformant"));
}

TEST_F(InformantTest, AThrowLeavesTheWayTheActorFacesWithItsShareOfTheActorsSpeed) {
  // Half of this, (15, -4), is added to every case below. A normal throw to the right gives 60 +
  // 15 = 75 and -120 - 4 = -124; to the left, -60 + 15 = -45.
  SpatialOf(thrower)->Game_Curr.Velocity = NVec3(30, -8, 0);
  const struct Case {
    const char* name;
    const char* entity;
    int type;
    EFacing facing;
    NVec3 velocity;
  } kCases[] = {
      // The definition's x is negative; the facing decides the sign.
      {"normal, facing right", "Bomb", ThrowType_Normal, EFacing_Right, {75, -124, 0}},
      {"normal, facing left", "Bomb", ThrowType_Normal, EFacing_Left, {-45, -124, 0}},
      {"facing up: no sideways speed of its own", "Bomb", ThrowType_Normal, EFacing_Up, {15, -124, 0}},
      {"upwards", "Bomb", ThrowType_Upwards, EFacing_Right, {25, -204, 0}},
      {"dropped", "Bomb", ThrowType_Drop, EFacing_Left, {15, 16, 0}},
      // An unknown kind: no velocity of its own, the share still taken.
      {"kind 3", "Bomb", 3, EFacing_Right, {15, -4, 0}},
      // No "Throw" node: the share of the last throw read stays.
      {"a definition without a throw", "Rock", ThrowType_Normal, EFacing_Right, {15, -4, 0}},
      {"no definition at all", "Nothing", ThrowType_Normal, EFacing_Right, {15, -4, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    thrower->GetComponent<NFacingComponent>()->Facing = c.facing;
    // The cases share one informant and run in order, so the share of 0.5 read from the bomb is
    // still there when "Rock" and "Nothing" supply none.
    informant->SetNextEntity(NString(c.entity), thrower->GetHandle(), ThrowType(c.type));
    EXPECT_EQ(std::string(informant->NextEntity.text), c.entity);
    EXPECT_EQ(Velocity(), c.velocity);
  }
}

TEST_F(InformantTest, TheAnimationAsksTheInformantAndASpawnCostsABomb) {
  SpatialOf(thrower)->Game_Curr.Velocity = NVec3(30, -8, 0);
  NAnimComponent* anim = Anim(thrower);
  anim->Play(H("Throw"));
  EXPECT_TRUE(informant->IsThrowing());
  // Playing the sequence is enough to spawn the bomb, with no tick in between, and the thrower's
  // single bomb is paid at the same moment.
  ASSERT_EQ(Spawned("Bomb").size(), 1u);
  EXPECT_EQ(Bombs(), 0);
  NEntity* bomb = Spawned("Bomb")[0];
  EXPECT_EQ(SpatialOf(bomb)->Game_Curr.Velocity, NVec3(75, -124, 0));

  // Out of bombs: the next throw spawns nothing.
  anim->Stop(H("Throw"), true);
  EXPECT_FALSE(informant->IsThrowing());
  anim->Play(H("Throw"));
  EXPECT_EQ(Spawned("Bomb").size(), 1u);
  EXPECT_EQ(Bombs(), 0);

  // An attack costs nothing: the resource is cleared, the amount kept.
  anim->Stop(H("Throw"), true);
  informant->CostResource = NHashedString();
  anim->Play(H("Throw"));
  EXPECT_EQ(Spawned("Bomb").size(), 2u);
  EXPECT_EQ(informant->CostAmount, 1);
  // The out parameters start with marked values to show that a cleared resource leaves both alone:
  // the amount stays 42 although CostAmount is still 1.
  NHashedString resource("Untouched");
  int amount = 42;
  AttachmentInformantComponent::GetAttachmentResource(thrower, H("Hand"), resource, amount);
  EXPECT_EQ(resource, H("Untouched"));
  EXPECT_EQ(amount, 42);
}

TEST_F(InformantTest, EachDelegateListHoldsTheLatestInformantAlone) {
  NAnimComponent* anim = Anim(thrower);
  ASSERT_EQ(anim->AttachmentEntityDelegate.functions.size(), 1u);
  // The thrower's own informant filled the lists when it loaded. Loading a second one for the same
  // owner must replace those entries, not add to them, or each question would be put twice.
  AttachmentInformantComponent second;
  second.Owner = thrower;
  second.PostLoad(NHandle(), false);
  for (unsigned n :
       {anim->AttachmentEntityDelegate.functions.size(), anim->AttachmentVelocityDelegate.functions.size(),
        anim->AttachmentResourceDelegate.functions.size(), anim->AttachmentTargetDelegate.functions.size(),
        anim->AttachmentLeadingDelegate.functions.size()})
    EXPECT_EQ(n, 1u);
  // The lists hold plain static functions, not informants, so an entry has no tie to the life of
  // the local one above.
  EXPECT_EQ(anim->AttachmentEntityDelegate.functions[0], &AttachmentInformantComponent::GetAttachmentEntity);
  EXPECT_EQ(anim->AttachmentLeadingDelegate.functions[0],
            &AttachmentInformantComponent::GetAttachmentLeading);
}

TEST_F(InformantTest, WithoutAnInformantOrATargetTheDefaultsHold) {
  // The leading counts only with a target.
  EXPECT_EQ(AttachmentInformantComponent::GetAttachmentLeading(thrower, NHandle()), 0);
  // The definition's leading of 0.25 was there all along; naming a target is what lets it through.
  informant->Target = H("Player");
  EXPECT_EQ(AttachmentInformantComponent::GetAttachmentTarget(thrower), H("Player"));
  EXPECT_EQ(AttachmentInformantComponent::GetAttachmentLeading(thrower, NHandle()), 0.25f);

  NEntity bare;
  // The cast gives both list elements one type; a bare nullptr beside &bare would not let the
  // list's type be deduced.
  for (NEntity* actor : {static_cast<NEntity*>(nullptr), &bare}) {
    EXPECT_EQ(AttachmentInformantComponent::GetAttachmentEntity(actor, H("Hand")).length, 0);
    EXPECT_EQ(AttachmentInformantComponent::GetAttachmentVelocity(actor, H("Hand")), NVec3());
    EXPECT_EQ(AttachmentInformantComponent::GetAttachmentTarget(actor), NHashedString());
    EXPECT_EQ(AttachmentInformantComponent::GetAttachmentLeading(actor, NHandle()), 0);
    NHashedString resource;
    // With no informant to ask, the amount must come back as it went in, so it starts at something
    // other than 0.
    int amount = 3;
    AttachmentInformantComponent::GetAttachmentResource(actor, H("Hand"), resource, amount);
    EXPECT_EQ(resource, NHashedString());
    EXPECT_EQ(amount, 3);
  }
  // Without an animation component there is nothing to throw with.
  AttachmentInformantComponent alone;
  alone.Owner = &bare;
  alone.PostLoad(NHandle(), false);
  EXPECT_FALSE(alone.IsThrowing());
}

TEST_F(InformantTest, TheNextEntityAndItsVelocityAreSaved) {
  // An upward throw is saved because its (10, -200) differs from the (-60, -120) read at load,
  // which shows that the current choice is written and not the definition's first one.
  informant->SetNextEntity(NString("Bomb"), NHandle(), ThrowType_Upwards);
  NDefFileNode section;
  NUtilVector<NString> strings;
  informant->CollateSerialData(section, strings);
  // A fresh informant with no owner and no definition, so any value it ends up with must come from
  // the saved section.
  AttachmentInformantComponent loaded;
  loaded.ApplyDefinitionData(section, strings, true);
  EXPECT_EQ(std::string(loaded.NextEntity.text), "Bomb");
  EXPECT_EQ(loaded.NextVelocity, NVec3(10, -200, 0));
  EXPECT_EQ(loaded.Inherit, 0) << "not saved";
  EXPECT_EQ(loaded.CostResource, NHashedString()) << "not saved";
}

}  // namespace
