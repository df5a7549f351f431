// Costs of the logic's per-step paths: running an action text through the
// callback chain, a query that walks every live entity's variables, a game
// step's deferred actions, and calling a function of an entity's script.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NLogicServices.h"
#include "engine/logic/NScriptComponent.h"

namespace {

// The game's callback, behind the engine's own actions; it handles nothing
// that these benchmarks run.
bool GameActions(const NHashedString&, const NUtilVector<NString>&, NHandle, NHandle) { return false; }

// Two queries that walk every live entity, as a search by tag does:
// "anyhas <variable>" asks whether some entity has the variable,
// "anyrich <variable> <at least>" reads it on every entity that has it.
bool LiveEntityQueries(bool& answer, const NHashedString& name, const NUtilVector<NString>& tokens, NHandle,
                       NHandle) {
  static const NHashedString anyHas("anyhas");
  static const NHashedString anyRich("anyrich");
  if ((name != anyHas && name != anyRich) || tokens.size() < 2) return false;
  const NHashedString variable = tokens[1].GetHashed(false);
  const bool reads = name == anyRich;
  const int atLeast = tokens.size() > 2 ? tokens[2].GetInt() : 0;
  int found = 0;
  GenericData value;
  for (const auto& entry : NEntityFactory::AllEntities) {
    NDataComponent* data = entry.key->GetComponent<NDataComponent>();
    if (!data) continue;
    if (!reads)
      found += data->HasValue(variable);
    else if (data->GetValue(variable, value) && value.GetInt() >= atLeast)
      ++found;
  }
  answer = found > 0;
  return true;
}

// The engine's actions and queries first, then the game's, as the program
// registers them.
void RegisterCallbacks() {
  static const bool done = [] {
    NLogicServices::Install();
    NLogicApplicator::AddActionCallback(&GameActions);
    NLogicApplicator::AddQueryCallback(&LiveEntityQueries);
    return true;
  }();
  (void)done;
}

// Goal: at least 1,000,000 simple actions per second with no entities.
void BM_SimpleAction(benchmark::State& state) {
  RegisterCallbacks();
  const NString text("add Self Coins 1");
  for (auto _ : state) NLogicCore::Action(text, NHandle(), NHandle());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimpleAction);

// The same action on an entity that has the variable.
void BM_ActionOnAVariable(benchmark::State& state) {
  RegisterCallbacks();
  NEntity entity;
  NDataComponent* data = entity.AddComponent<NDataComponent>();
  data->CreateMappedValue(NHashedString("Coins"));
  data->SetValue(NHashedString("Coins"), GenericData::MakeInt(0));
  const NString text("add Self Coins 1");
  for (auto _ : state) NLogicCore::Action(text, entity.GetHandle(), NHandle());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ActionOnAVariable);

// Goal: a query over 1,000 live entities in at most 20 microseconds. Every
// entity holds four variables and no entity answers, so every walk is whole.
// range(0): live entities; range(1): 0 looks for a variable no entity has,
// 1 reads a variable of every entity (a copy of the whole tagged value each).
void BM_QueryOverLiveEntities(benchmark::State& state) {
  RegisterCallbacks();
  std::vector<std::unique_ptr<NEntity>> entities;
  const char* names[] = {"Coins", "Lives", "Speed", "Ammo"};
  for (int i = 0; i < state.range(0); ++i) {
    entities.push_back(std::make_unique<NEntity>());
    NDataComponent* data = entities.back()->AddComponent<NDataComponent>();
    for (const char* name : names) {
      data->CreateMappedValue(NHashedString(name));
      data->SetValue(NHashedString(name), GenericData::MakeInt(i % 100));
    }
    NEntityFactory::ListEntity(entities.back().get(), NEntityFactory::kNoGUID);
  }
  const NString text(state.range(1) ? "anyrich Coins 1000" : "anyhas Nothing");
  NUtilVector<NString> tokens;
  tokens.noShrink = true;
  bool answer = false;
  for (auto _ : state) {
    text.Tokenize(tokens);
    NLogicApplicator::RunQuery(answer, tokens[0].GetHashed(false), tokens, NHandle(), NHandle());
    benchmark::DoNotOptimize(answer);
  }
  for (auto& entity : entities) NEntityFactory::UnlistEntity(entity.get());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QueryOverLiveEntities)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMicrosecond);

// One game step's deferred actions on one entity.
void BM_DeferredStep(benchmark::State& state) {
  RegisterCallbacks();
  NEntity entity;
  NDataComponent* data = entity.AddComponent<NDataComponent>();
  data->CreateMappedValue(NHashedString("Coins"));
  data->SetValue(NHashedString("Coins"), GenericData::MakeInt(0));
  const NString text("add Self Coins 1");
  for (auto _ : state) {
    for (int i = 0; i < state.range(0); ++i) NLogicCore::DeferAction(text, entity.GetHandle(), NHandle());
    NLogicCore::RunDeferredActions();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeferredStep)->Arg(64);

NDefFileNode Step(const char* name, const char* text) {
  NDefFileNode step;
  step.Name = NHashedString(name);
  step.SetKeyValue(NHashedString("Text"), text);
  return step;
}

// Goal: a function of a 50-function script called in at most 5 microseconds
// when its body is small. range(0): 0 a body of one action; 1 a query
// comparing a variable, whose true branch runs the action.
void BM_ScriptFunctionCall(benchmark::State& state) {
  // Bodies reach the logic core through the entity framework's seam.
  RegisterCallbacks();
  NEntity entity;
  NDataComponent* data = entity.AddComponent<NDataComponent>();
  data->CreateMappedValue(NHashedString("Coins"));
  data->SetValue(NHashedString("Coins"), GenericData::MakeInt(0));
  NDefFileNode script;
  script.Name = NHashedString("Script");
  for (int i = 0; i < 50; ++i) {
    NDefFileNode function;
    function.Name = NHashedString("Function");
    const NString name = NString("Function") + NString(std::to_string(i).c_str());
    function.SetKeyValue(NHashedString("Name"), name);
    if (state.range(0) == 0) {
      function.AddChild(Step("Action", "add Self Coins 1"));
    } else {
      NDefFileNode query = Step("Query", "Coins ge 0");
      NDefFileNode branch;
      branch.Name = NHashedString("True");
      branch.AddChild(Step("Action", "add Self Coins 1"));
      query.AddChild(branch);
      function.AddChild(query);
    }
    script.AddChild(function);
  }
  NScriptComponent* component = entity.AddComponent<NScriptComponent>();
  component->ApplyDefinitionData(script, NUtilVector<NString>(), false);
  const NString called("function37");
  for (auto _ : state) component->RunFunction(called, entity.GetHandle(), NHandle());
  GenericData coins;
  data->GetValue(NHashedString("Coins"), coins);
  if (coins.GetInt() != int(state.iterations())) state.SkipWithError("the function's body did not run");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptFunctionCall)->Arg(0)->Arg(1)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
