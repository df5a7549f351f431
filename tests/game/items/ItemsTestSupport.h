#pragma once
// Shared by the item tests: the game's creation chain with the item and
// player classes registered, the game's logic callbacks on the chains, a
// logic action "note <word>" that records what ran it, and streams whose
// next outputs a test writes down.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/math/NMersenne.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikQueryCallbacks.h"
#include "game/items/ItemComponents.h"
#include "game/player/PlayerComponents.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"

namespace items_test {

using entity_test::Action;
using entity_test::Node;
using gameplay_test::Event;
using gameplay_test::H;

struct Note {
  std::string word;
  NHandle self;
  NHandle other;
};

inline std::vector<Note>& Notes() {
  static std::vector<Note> notes;
  return notes;
}

inline bool NoteAction(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self,
                       NHandle other) {
  if (name != NHashedString("note")) return false;
  Notes().push_back({tokens.size() > 1 ? tokens[1].text : "", self, other});
  return true;
}

inline std::vector<std::string> NoteWords() {
  std::vector<std::string> words;
  for (const Note& note : Notes()) words.push_back(note.word);
  return words;
}

// The next outputs of the stream are exactly these 32-bit draws: each is
// stored untempered in the generator's state, read from index 1 on so that
// no regeneration intervenes.
inline void ScriptStream(NRNGComponent* rng, NHashedString stream, std::vector<uint32_t> draws) {
  NMersenne* twister = rng->GetRNG(stream)->Twister;
  ASSERT_LT(draws.size(), size_t(NMersenne::kStateSize - 1));
  auto undoRight = [](uint32_t y, int shift) {
    uint32_t x = y;
    for (int i = 0; i < 32; ++i) x = y ^ (x >> shift);
    return x;
  };
  auto undoLeft = [](uint32_t y, int shift, uint32_t mask) {
    uint32_t x = y;
    for (int i = 0; i < 32; ++i) x = y ^ ((x << shift) & mask);
    return x;
  };
  twister->Index = 1;
  for (size_t i = 0; i < draws.size(); ++i) {
    uint32_t y = undoRight(draws[i], 18);
    y = undoLeft(y, 15, 0xEFC60000u);
    y = undoLeft(y, 7, 0x9D2C5680u);
    y = undoRight(y, 11);
    twister->State[1 + i] = y;
  }
}

class ItemsTest : public gameplay_test::GameplayTest {
 protected:
  void SetUp() override {
    GameplayTest::SetUp();
    static const bool chain = [] {
      NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
      return true;
    }();
    (void)chain;
    PlayerComponents::Register();
    ItemComponents::Register();
    NLogicApplicator::AddActionCallback(&NoteAction);
    NLogicApplicator::AddActionCallback(&VorlikActionCallbacks::ExtendedAction);
    NLogicApplicator::AddQueryCallback(&VorlikQueryCallbacks::ExtendedQuery);
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
    Notes().clear();
  }
  void TearDown() override {
    NPhysicsGlobals::WorldUp = NVec3(0, 0, 1);
    GameplayTest::TearDown();
    ItemComponents::Withdraw();
    PlayerComponents::Withdraw();
  }

  static bool Query(const char* text, NHandle self, NHandle other = NHandle()) {
    NUtilVector<NString> words;
    words.push(NString(text));
    bool answer = false;
    EXPECT_TRUE(NLogicApplicator::RunQuery(answer, NHashedString(text), words, self, other));
    return answer;
  }
  static void RunAction(std::initializer_list<const char*> text, NHandle self, NHandle other = NHandle()) {
    NUtilVector<NString> words;
    for (const char* word : text) words.push(NString(word));
    NLogicApplicator::RunAction(words[0].GetHashed(), words, self, other);
  }
};

}  // namespace items_test
