// The game's text actions as the logic core dispatches them: a cheap action
// ("killvel" of an entity that does not exist) through the whole chain, and
// a motion write on a live entity. Goal: at least a million dispatches a
// second.
#include <benchmark/benchmark.h>

#include "engine/core/NCore.h"
#include "engine/entity/NEntity.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/frame/VorlikActionCallbacks.h"

namespace {

void BM_DispatchOnMissingEntity(benchmark::State& state) {
  NUtilVector<NString> words;
  words.push(NString("killvel"));
  words.push(NString("Nobody"));
  const NHashedString name("killvel");
  for (auto _ : state) {
    benchmark::DoNotOptimize(VorlikActionCallbacks::ExtendedAction(name, words, NHandle(), NHandle()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchOnMissingEntity);

void BM_ActionTextSetVel(benchmark::State& state) {
  NLogicApplicator::AddActionCallback(&VorlikActionCallbacks::ExtendedAction);
  NEntity entity;
  entity.AddComponent<NSpatialComponent>();
  const NString text("setvel Self 0 -120");
  for (auto _ : state) NLogicCore::Action(text, entity.GetHandle(), entity.GetHandle());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ActionTextSetVel);

}  // namespace

BENCHMARK_MAIN();
