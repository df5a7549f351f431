// The game's logic queries: "whatever" never holds, "secret" holds while the
// asking entity's secret is hidden, and names the game does not know are left
// to the rest of the chain with the answer untouched.
#include <gtest/gtest.h>

#include <memory>

#include "engine/entity/NEntity.h"
#include "engine/logic/NLogicApplicator.h"
#include "game/frame/VorlikQueryCallbacks.h"
#include "game/items/SecretComponent.h"
#include "tests/game/frame/FrameTestSupport.h"

namespace {

using frame_test::H;

NUtilVector<NString> Words(std::initializer_list<const char*> words) {
  NUtilVector<NString> out;
  for (const char* w : words) out.push(NString(w));
  return out;
}

TEST(VorlikQueries, EachQueryAnswersForTheAskingEntity) {
  auto plain = std::make_unique<NEntity>();
  auto hidden = std::make_unique<NEntity>();
  auto revealed = std::make_unique<NEntity>();
  hidden->AddComponent<SecretComponent>();
  // The other entity's secret keeps its default state, which the table below expects to count as
  // hidden.
  revealed->AddComponent<SecretComponent>()->Revealed = true;

  struct Case {
    const char* name;
    NEntity* self;
    NEntity* other;
    // The expected return value: true when the game knows the query's name, false when it leaves
    // it to others.
    bool handled;
    bool answer;  // when handled
  };
  // The rows with mixed or upper case expect the same result as the lower case ones, because names
  // are matched without regard to letter case.
  const Case kCases[] = {
      {"whatever", plain.get(), hidden.get(), true, false},
      {"whatever", hidden.get(), hidden.get(), true, false},
      {"WhatEver", nullptr, nullptr, true, false},
      {"secret", hidden.get(), plain.get(), true, true},
      {"SECRET", hidden.get(), nullptr, true, true},
      {"secret", revealed.get(), hidden.get(), true, false},
      // Only self is asked, whatever the other carries.
      {"secret", plain.get(), hidden.get(), true, false},
      {"secret", nullptr, hidden.get(), true, false},
      {"mystery", hidden.get(), hidden.get(), false, false},
      {"", hidden.get(), hidden.get(), false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A null entity in the table becomes a default handle, which stands for nobody asking.
    const NHandle self = c.self ? c.self->GetHandle() : NHandle();
    const NHandle other = c.other ? c.other->GetHandle() : NHandle();
    // Each case runs with the answer preset to false and then to true, so a written answer can be
    // told from an untouched one. For "whatever" a preset true must come back false, while for
    // "mystery" it must stay true.
    for (bool before : {false, true}) {
      bool answer = before;
      EXPECT_EQ(VorlikQueryCallbacks::ExtendedQuery(answer, H(c.name), Words({c.name, "1", "2"}), self, other),
                c.handled);
      EXPECT_EQ(answer, c.handled ? c.answer : before);
    }
  }
  // The tokens play no part: the name alone picks the query.
  bool answer = false;
  EXPECT_TRUE(VorlikQueryCallbacks::ExtendedQuery(answer, H("secret"), NUtilVector<NString>(), hidden->GetHandle(),
                                                  NHandle()));
  EXPECT_TRUE(answer);
}

TEST(VorlikQueries, OnTheChainTheGameAnswersWhatTheCallbacksBeforeItLeave) {
  // The callback list is static, so it is saved before being cleared and put back on the last
  // line; otherwise later tests in this process would run with the two callbacks added here.
  const NUtilVector<NQueryCallback> kept = NLogicApplicator::QueryCallbacks;
  NLogicApplicator::QueryCallbacks.clear();
  // Stands for the engine's queries: knows "whatever" only.
  NLogicApplicator::AddQueryCallback([](bool& answer, const NHashedString& name, const NUtilVector<NString>&, NHandle,
                                        NHandle) {
    if (name != NHashedString("whatever")) return false;
    answer = true;
    return true;
  });
  NLogicApplicator::AddQueryCallback(&VorlikQueryCallbacks::ExtendedQuery);

  auto hidden = std::make_unique<NEntity>();
  hidden->AddComponent<SecretComponent>();
  bool answer = false;
  EXPECT_TRUE(NLogicApplicator::RunQuery(answer, H("whatever"), Words({"whatever"}), NHandle(), NHandle()));
  EXPECT_TRUE(answer) << "the earlier callback answered first";
  answer = false;
  EXPECT_TRUE(NLogicApplicator::RunQuery(answer, H("secret"), Words({"secret"}), hidden->GetHandle(), NHandle()));
  EXPECT_TRUE(answer);
  // Starts from true so that a chain that reset the answer for an unknown name would show.
  answer = true;
  EXPECT_FALSE(NLogicApplicator::RunQuery(answer, H("unknown"), Words({"unknown"}), NHandle(), NHandle()));
  EXPECT_TRUE(answer);
  NLogicApplicator::QueryCallbacks = kept;
}

}  // namespace
