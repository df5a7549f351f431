#include "engine/logic/NLogicCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicTokens.h"
#include "tests/engine/logic/LogicTestSupport.h"

namespace {

using logic_test::Joined;
using logic_test::LogicTest;
using logic_test::N;
using G = GenericData;

std::vector<std::string> gCalls;
std::vector<std::pair<NHandle, NHandle>> gCallHandles;

// The engine's stand-in knows "add"; the game's knows "add" and "open".
bool EngineActions(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self, NHandle other) {
  gCalls.push_back("engine:" + Joined(tokens));
  gCallHandles.emplace_back(self, other);
  return name == N("add");
}
bool GameActions(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle, NHandle) {
  gCalls.push_back("game:" + Joined(tokens));
  return name == N("add") || name == N("open");
}

class LogicCoreTest : public LogicTest {
 protected:
  void SetUp() override {
    gCalls.clear();
    gCallHandles.clear();
  }
};

TEST_F(LogicCoreTest, ActionsGoToTheFirstCallbackThatKnowsTheName) {
  NLogicApplicator::AddActionCallback(&EngineActions);
  NLogicApplicator::AddActionCallback(nullptr);
  NLogicApplicator::AddActionCallback(&GameActions);
  struct Case {
    const char* text;
    std::vector<std::string> calls;
  };
  const Case kCases[] = {
      {"add Self Coins 1", {"engine:add|Self|Coins|1"}},
      // Names match in any case; the game never sees what the engine took.
      {"ADD Self Coins 1", {"engine:ADD|Self|Coins|1"}},
      {"open Door", {"engine:open|Door", "game:open|Door"}},
      {"jump", {"engine:jump", "game:jump"}},
      {"set Self Title 'Big Bob'", {"engine:set|Self|Title|Big Bob", "game:set|Self|Title|Big Bob"}},
      {"  add\tOther  Gems -2  ", {"engine:add|Other|Gems|-2"}},
      {"", {}},
      {" \t\r\n ", {}},
  };
  NEntity self, other;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    gCalls.clear();
    gCallHandles.clear();
    NLogicCore::Action(NString(c.text), self.GetHandle(), other.GetHandle());
    EXPECT_EQ(gCalls, c.calls);
    for (const auto& handles : gCallHandles) {
      EXPECT_EQ(handles.first, self.GetHandle());
      EXPECT_EQ(handles.second, other.GetHandle());
    }
  }
}

bool gLearned = false;
// Declines, but appends the game's callback the first time it is asked.
bool Learner(const NHashedString&, const NUtilVector<NString>&, NHandle, NHandle) {
  if (!gLearned) {
    gLearned = true;
    NLogicApplicator::AddActionCallback(&GameActions);
  }
  return false;
}

TEST_F(LogicCoreTest, ACallbackAddedWhileTheChainRunsIsAskedInTheSameRun) {
  NLogicApplicator::AddActionCallback(&Learner);
  gLearned = false;
  NUtilVector<NString> tokens;
  NString("open Door").Tokenize(tokens);
  EXPECT_TRUE(NLogicApplicator::RunAction(N("open"), tokens, NHandle(), NHandle()));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"game:open|Door"}));
  EXPECT_FALSE(NLogicApplicator::RunAction(N("jump"), tokens, NHandle(), NHandle()));
}

// Declines everything, and must not touch the answer.
bool DecliningQuery(bool&, const NHashedString&, const NUtilVector<NString>&, NHandle, NHandle) { return false; }
// "grounded" answers true, "falling" answers false.
bool StateQuery(bool& answer, const NHashedString& name, const NUtilVector<NString>&, NHandle, NHandle) {
  if (name == N("grounded")) answer = true;
  else if (name == N("falling")) answer = false;
  else return false;
  return true;
}

TEST_F(LogicCoreTest, QueriesTakeTheAnswerOfTheCallbackThatHandlesThem) {
  NLogicApplicator::AddQueryCallback(&DecliningQuery);
  NLogicApplicator::AddQueryCallback(nullptr);
  NLogicApplicator::AddQueryCallback(&StateQuery);
  struct Case {
    const char* name;
    bool start;
    bool handled;
    bool answer;
  };
  const Case kCases[] = {
      {"grounded", false, true, true}, {"GROUNDED", false, true, true}, {"falling", true, true, false},
      {"swimming", true, false, true},  {"swimming", false, false, false},
  };
  const NUtilVector<NString> tokens;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    bool answer = c.start;
    EXPECT_EQ(NLogicApplicator::RunQuery(answer, N(c.name), tokens, NHandle(), NHandle()), c.handled);
    EXPECT_EQ(answer, c.answer);
  }
}

// "outer" runs a nested action, then reports the tokens it still sees.
bool Nesting(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self, NHandle other) {
  if (name == N("outer")) {
    const std::string before = Joined(tokens);
    NLogicCore::Action(NString("inner 1 2 3 4 5 6 7 8 9"), self, other);
    gCalls.push_back("outer saw " + before + ", then " + Joined(tokens));
    return true;
  }
  if (name == N("inner")) {
    gCalls.push_back("inner at depth " + std::to_string(NLogicTokens::Depth()));
    return true;
  }
  return false;
}

TEST_F(LogicCoreTest, AHandlerStillReadsItsOwnTokensAfterANestedAction) {
  NLogicApplicator::AddActionCallback(&Nesting);
  NLogicCore::Action(NString("outer Self Coins"), NHandle(), NHandle());
  EXPECT_EQ(gCalls, (std::vector<std::string>{"inner at depth 2", "outer saw outer|Self|Coins, then outer|Self|Coins"}));
  EXPECT_EQ(NLogicTokens::Depth(), 0u);
}

// "seen" records its tokens; "free" records them, drops the text it came
// from (held by gText) and records them again; "reseed" seeds other symbols
// and runs "seen" on its own text, then records its own tokens.
std::unique_ptr<NString> gText;
bool Keeping(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self, NHandle other) {
  if (name == N("seen")) {
    gCalls.push_back(Joined(tokens));
    return true;
  }
  if (name == N("free")) {
    gCalls.push_back(Joined(tokens));
    gText.reset();
    gCalls.push_back(Joined(tokens));
    return true;
  }
  if (name == N("reseed")) {
    NString::SeedSymbols(NUtilVector<NString>());
    NLogicCore::Action(NString("seen a<=b"), self, other);
    gCalls.push_back(Joined(tokens));
    return true;
  }
  return false;
}

// Runs "seen 0", "seen 1", ...: that many texts of their own, kept while
// there is room.
void RunSeenTexts(unsigned count) {
  for (unsigned i = 0; i < count; ++i)
    NLogicCore::Action(NString(("seen " + std::to_string(i)).c_str()), NHandle(), NHandle());
}

// A text is tokenized once and its tokens kept: the same text runs again
// from them, and an action may free the text it came from, kept or not.
// Other symbols give other tokens, so seeding them drops what was kept, except while a
// running action may still read kept tokens: the text is then tokenized
// afresh.
TEST_F(LogicCoreTest, ATextIsTokenizedOnceAndKeptUntilTheSymbolsChange) {
  NLogicApplicator::AddActionCallback(&Keeping);
  // Newly seeded symbols: what other tests kept goes with the first text.
  NString::SeedStandardSymbols();
  NLogicCore::Action(NString("seen a<=b 'two words'"), NHandle(), NHandle());
  NLogicCore::Action(NString("seen a<=b 'two words'"), NHandle(), NHandle());
  EXPECT_EQ(gCalls, (std::vector<std::string>{"seen|a|<=|b|two words", "seen|a|<=|b|two words"}));
  EXPECT_EQ(KeptTextCount(), 1u);
  // A query of the same text reads the same kept tokens.
  NLogicCore::Query(NString("seen a<=b 'two words'"), NHandle(), NHandle());
  EXPECT_EQ(KeptTextCount(), 1u);

  // A text that is not kept (the kept texts are full) is tokenized into the
  // action's own level, which must not lean on the freed text either.
  struct FreeCase {
    const char* what;
    unsigned othersKeptFirst;
    unsigned keptAfter;
  };
  const FreeCase kFreeCases[] = {{"kept", 0, 1}, {"not kept", kKeptTexts, kKeptTexts}};
  for (const FreeCase& c : kFreeCases) {
    SCOPED_TRACE(c.what);
    // New symbols: the next text starts the kept texts afresh.
    NString::SeedStandardSymbols();
    RunSeenTexts(c.othersKeptFirst);
    gCalls.clear();
    for (int run = 0; run < 2; ++run) {
      gText = std::make_unique<NString>("free Self Coins");
      NLogicCore::Action(*gText, NHandle(), NHandle());
    }
    EXPECT_EQ(gCalls, (std::vector<std::string>(4, "free|Self|Coins")));
    EXPECT_EQ(KeptTextCount(), c.keptAfter);
  }
  // Room again, so that "reseed" below is kept.
  NString::SeedStandardSymbols();

  // Without symbols "<=" is no token at all. The kept "reseed" list is
  // being read while the symbols change: the nested text is tokenized with
  // the new symbols and the outer list still reads as it did.
  gCalls.clear();
  NLogicCore::Action(NString("reseed x"), NHandle(), NHandle());
  NLogicCore::Action(NString("seen a<=b"), NHandle(), NHandle());
  EXPECT_EQ(gCalls, (std::vector<std::string>{"seen|a|b", "reseed|x", "seen|a|b"}));
  NString::SeedStandardSymbols();
  gCalls.clear();
  NLogicCore::Action(NString("seen a<=b"), NHandle(), NHandle());
  EXPECT_EQ(gCalls, (std::vector<std::string>{"seen|a|<=|b"}));
  EXPECT_EQ(NLogicTokens::Depth(), 0u);
}

// Texts made while the game runs could be endless: only so many are kept,
// and the rest still run, tokenized each time.
TEST_F(LogicCoreTest, OnlySoManyTextsAreKeptAndTheRestStillRun) {
  NLogicApplicator::AddActionCallback(&Keeping);
  NString::SeedStandardSymbols();
  RunSeenTexts(kKeptTexts + 1);
  EXPECT_EQ(KeptTextCount(), kKeptTexts);
  gCalls.clear();
  NLogicCore::Action(NString("seen beyond 1"), NHandle(), NHandle());
  NLogicCore::Action(NString("seen beyond 1"), NHandle(), NHandle());
  EXPECT_EQ(gCalls, (std::vector<std::string>{"seen|beyond|1", "seen|beyond|1"}));
  EXPECT_EQ(KeptTextCount(), kKeptTexts);
  // New symbols start the kept texts afresh.
  NString::SeedStandardSymbols();
  NLogicCore::Action(NString("seen 0"), NHandle(), NHandle());
  EXPECT_EQ(KeptTextCount(), 1u);
}

// "log X" records X; "log A" also defers "log C"; "again" defers itself.
bool Logging(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self, NHandle other) {
  if (name == N("again")) {
    gCalls.push_back("again");
    NLogicCore::DeferAction(NString("again"), self, other);
    return true;
  }
  if (name != N("log") || tokens.size() < 2) return false;
  gCalls.push_back(tokens[1].text);
  gCallHandles.emplace_back(self, other);
  if (tokens[1] == "A") NLogicCore::DeferAction(NString("log C"), self, other);
  return true;
}

TEST_F(LogicCoreTest, DeferredActionsRunOncePerCallInQueueOrder) {
  NLogicApplicator::AddActionCallback(&Logging);
  {
    NString text("log A");
    NLogicCore::DeferAction(text, NHandle(), NHandle());
    text = "log Z";  // the queue holds its own copy
  }
  NLogicCore::DeferAction(NString("log B"), NHandle(), NHandle());
  NLogicCore::DeferAction(NString("again"), NHandle(), NHandle());
  EXPECT_TRUE(gCalls.empty());

  // What the run defers waits for the next call, so an action that defers
  // itself runs once per call instead of keeping the call going.
  struct Run {
    std::vector<std::string> ran;
    unsigned queuedAfter;
  };
  const Run kRuns[] = {{{"A", "B", "again"}, 2}, {{"C", "again"}, 1}, {{"again"}, 1}, {{"again"}, 1}};
  for (const Run& run : kRuns) {
    SCOPED_TRACE(run.ran[0]);
    gCalls.clear();
    NLogicCore::RunDeferredActions();
    EXPECT_EQ(gCalls, run.ran);
    EXPECT_EQ(NLogicCore::DeferredActions.size(), run.queuedAfter);
  }

  // With nothing deferring again, the second of two runs in a row runs nothing.
  NLogicCore::DeferredActions.free();
  NLogicCore::DeferAction(NString("log D"), NHandle(), NHandle());
  gCalls.clear();
  NLogicCore::RunDeferredActions();
  NLogicCore::RunDeferredActions();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"D"}));
  EXPECT_TRUE(NLogicCore::DeferredActions.empty());
}

TEST_F(LogicCoreTest, ADeferredActionRunsEvenWhenItsSelfIsGone) {
  NLogicApplicator::AddActionCallback(&Logging);
  NEntity other;
  auto self = std::make_unique<NEntity>();
  NLogicCore::DeferAction(NString("log gone"), self->GetHandle(), other.GetHandle());
  self.reset();
  NLogicCore::RunDeferredActions();
  ASSERT_EQ(gCalls, (std::vector<std::string>{"gone"}));
  EXPECT_EQ(static_cast<NRTTIBase*>(gCallHandles[0].first), nullptr);
  EXPECT_EQ(NLogicCore::GetEntityFromHandle(gCallHandles[0].second), &other);
}

TEST_F(LogicCoreTest, ABurstOfDeferredActionsGivesItsStorageBackStepByStep) {
  NLogicApplicator::AddActionCallback(&Logging);
  for (int i = 0; i < 64; ++i) NLogicCore::DeferAction(NString("log x"), NHandle(), NHandle());
  EXPECT_EQ(NLogicCore::DeferredActions.capacity, 64u);
  // The storage is reused, halving once per run with nothing queued.
  const unsigned kCapacities[] = {32, 16, 8};
  for (unsigned capacity : kCapacities) {
    NLogicCore::RunDeferredActions();
    EXPECT_EQ(NLogicCore::DeferredActions.size(), 0u);
    EXPECT_EQ(NLogicCore::DeferredActions.capacity, capacity);
  }
  EXPECT_EQ(gCalls.size(), 64u);
}

TEST_F(LogicCoreTest, DataOperationsFindTheDataComponentFromAnyRelatedHandle) {
  NEntity entity;
  NDataComponent* data = entity.AddComponent<NDataComponent>();
  NGUIDComponent* sibling = entity.AddComponent<NGUIDComponent>();
  int notifications = 0;
  static int* counter = nullptr;
  counter = &notifications;
  data->WriteCallbacks += [](NEntity*, NHashedString) { ++*counter; };

  struct Step {
    const char* what;
    bool (*run)(NHandle);
    bool result;
    int coins;  // -1: absent
    bool notifies;
  };
  const Step kSteps[] = {
      {"init present", [](NHandle h) { return NLogicCore::InitDataFromHandle(h, N("Coins"), G::MakeInt(9)); }, true, 5, false},
      {"create-set", [](NHandle h) { return NLogicCore::CreateSetDataFromHandle(h, N("Coins"), G::MakeInt(9)); },
       true, 9, true},
      {"inc", [](NHandle h) { return NLogicCore::IncDataFromHandle(h, N("Coins"), G::MakeInt(1)); }, true, 10, true},
      {"dec", [](NHandle h) { return NLogicCore::DecDataFromHandle(h, N("Coins"), G::MakeInt(3)); }, true, 7, true},
      {"mul", [](NHandle h) { return NLogicCore::MulDataFromHandle(h, N("Coins"), G::MakeInt(2)); }, true, 14, true},
      {"div", [](NHandle h) { return NLogicCore::DivDataFromHandle(h, N("Coins"), G::MakeInt(4)); }, true, 3, true},
      {"max", [](NHandle h) { return NLogicCore::MaxDataFromHandle(h, N("Coins"), G::MakeInt(6)); }, true, 6, true},
      {"min", [](NHandle h) { return NLogicCore::MinDataFromHandle(h, N("Coins"), G::MakeInt(2)); }, true, 2, true},
      {"set", [](NHandle h) { return NLogicCore::SetDataFromHandle(h, N("Coins"), G::MakeInt(4)); }, true, 4, true},
      {"set absent", [](NHandle h) { return NLogicCore::SetDataFromHandle(h, N("Gems"), G::MakeInt(4)); }, false, 4, false},
      {"inc absent", [](NHandle h) { return NLogicCore::IncDataFromHandle(h, N("Gems"), G::MakeInt(4)); }, false, 4, false},
      {"debug", [](NHandle h) { return NLogicCore::DebugDataFromHandle(h, N("Coins")); }, true, 4, false},
      {"clear", [](NHandle h) { return NLogicCore::ClearDataFromHandle(h); }, true, -1, false},
  };
  const NHandle kHandles[] = {entity.GetHandle(), data->GetHandle(), sibling->GetHandle()};
  for (NHandle handle : kHandles) {
    SCOPED_TRACE(handle.GetKey());
    data->Variables.clear();
    data->CreateMappedValue(N("Coins"));
    data->SetValue(N("Coins"), G::MakeInt(5));
    EXPECT_EQ(NLogicCore::GetDataComponentFromHandle(handle), data);
    EXPECT_EQ(NLogicCore::GetEntityFromHandle(handle), &entity);
    for (const Step& step : kSteps) {
      SCOPED_TRACE(step.what);
      notifications = 0;
      EXPECT_EQ(step.run(handle), step.result);
      G coins;
      const bool present = NLogicCore::GetDataFromHandle(handle, N("Coins"), coins);
      EXPECT_EQ(present, step.coins >= 0);
      if (present) {
        EXPECT_EQ(coins.GetInt(), step.coins);
      }
      // Clearing, debugging and failed operations send no notification.
      EXPECT_EQ(notifications, step.notifies ? 1 : 0);
    }
    // Initialising an absent variable creates and sets it.
    EXPECT_TRUE(NLogicCore::InitDataFromHandle(handle, N("Gems"), G::MakeInt(2)));
    G gems;
    EXPECT_TRUE(NLogicCore::GetDataFromHandle(handle, N("Gems"), gems));
    EXPECT_EQ(gems.GetInt(), 2);
  }

  // Handles that find no data component: every operation answers false.
  NEntity bare;
  NHandle gone;
  {
    NEntity temporary;
    temporary.AddComponent<NDataComponent>();
    gone = temporary.GetHandle();
  }
  for (NHandle handle : {bare.GetHandle(), gone, NHandle()}) {
    SCOPED_TRACE(handle.GetKey());
    EXPECT_EQ(NLogicCore::GetDataComponentFromHandle(handle), nullptr);
    for (const Step& step : kSteps) {
      SCOPED_TRACE(step.what);
      EXPECT_FALSE(step.run(handle));
    }
  }
  EXPECT_EQ(NLogicCore::GetEntityFromHandle(bare.GetHandle()), &bare);
  EXPECT_EQ(NLogicCore::GetEntityFromHandle(gone), nullptr);
}

}  // namespace
