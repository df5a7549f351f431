/*
 * Runs action texts and gives access to entity variables through handles. Action splits a text
 * into a name and words and passes them to NLogicApplicator; DeferAction queues the text with its
 * two handles, and RunDeferredActions later feeds the queue through Action. The data functions
 * resolve a handle to its data component and forward to it, returning false when there is none.
 * DeferredActions is shared state, and actions may add to it while it is being run.
 */
#include "engine/logic/NLogicCore.h"

#include <utility>

#include "engine/core/NRTTIBase.h"
#include "engine/entity/NEntity.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicTokens.h"

NUtilVector<LogicCoreAction> NLogicCore::DeferredActions;

namespace {

// Exchanges the two vectors' storage and settings without touching elements.
template <typename T>
void SwapStorage(NUtilVector<T>& a, NUtilVector<T>& b) {
  std::swap(a.count, b.count);
  std::swap(a.capacity, b.capacity);
  std::swap(a.minCapacity, b.minCapacity);
  std::swap(a.noShrink, b.noShrink);
  std::swap(a.data, b.data);
}

}  // namespace

void NLogicCore::Action(const NString& text, NHandle self, NHandle other) {
  if (!text.text || text.length <= 0) return;
  NLogicTokens level;
  // The text is read only here, before anything runs: an action may change
  // the definition it came from.
  const KeptText& entry = level.Of(text);
  if (entry.tokens.empty()) return;
  // The result is dropped, so an action that no callback claims passes silently.
  NLogicApplicator::RunAction(entry.name, entry.tokens, self, other);
}

void NLogicCore::DeferAction(const NString& text, NHandle self, NHandle other) {
  // The text is stored unparsed: its words are split and evaluated when the queue runs, so
  // variables have their values of that moment.
  DeferredActions.push(LogicCoreAction{text, self, other});
}

void NLogicCore::RunDeferredActions() {
  // The batch takes the queue's storage, so what the batch's actions defer
  // collects in the (now empty) queue for the next call, and the batch's
  // entries stay put while their handlers run.
  NUtilVector<LogicCoreAction> batch;
  // With A and B queued and A deferring C, this call runs A and B, and C waits in the queue for
  // the next one.
  SwapStorage(batch, DeferredActions);
  for (const LogicCoreAction& entry : batch) Action(entry.text, entry.self, entry.other);
  if (DeferredActions.count != 0) return;
  // Nothing new: the storage goes back for reuse, halved once when a burst
  // left it mostly empty.
  batch.clear();
  // The clear above must come before this swap, or the actions just run would be queued again.
  SwapStorage(batch, DeferredActions);
}

NEntity* NLogicCore::GetEntityFromHandle(NHandle handle) { return Resolve<NEntity>(handle); }

NDataComponent* NLogicCore::GetDataComponentFromHandle(NHandle handle) { return Resolve<NDataComponent>(handle); }

// True means the variable exists afterwards, not that value was written: with Coins at 5,
// initialising it to 0 returns true and leaves 5.
bool NLogicCore::InitDataFromHandle(NHandle handle, NHashedString name, const GenericData& value) {
  NDataComponent* data = GetDataComponentFromHandle(handle);
  if (!data) return false;
  if (data->HasValue(name)) return true;
  data->CreateMappedValue(name);
  return data->SetValue(name, value);
}

// There is no HasValue test here, so an existing variable is overwritten where InitDataFromHandle
// would keep it.
bool NLogicCore::CreateSetDataFromHandle(NHandle handle, NHashedString name, const GenericData& value) {
  NDataComponent* data = GetDataComponentFromHandle(handle);
  if (!data) return false;
  data->CreateMappedValue(name);
  return data->SetValue(name, value);
}

bool NLogicCore::SetDataFromHandle(NHandle handle, NHashedString name, const GenericData& value) {
  NDataComponent* data = GetDataComponentFromHandle(handle);
  return data && data->SetValue(name, value);
}

bool NLogicCore::GetDataFromHandle(NHandle handle, NHashedString name, GenericData& out) {
  NDataComponent* data = GetDataComponentFromHandle(handle);
  // Without a data component out is left untouched, so callers must check the result before using
  // it.
  return data && data->GetValue(name, out);
}

bool NLogicCore::IncDataFromHandle(NHandle handle, NHashedString name, const GenericData& value) {
  NDataComponent* data = GetDataComponentFromHandle(handle);
  // The null test guards the call, and the result is the component's own; the other arithmetic
  // functions down to DivDataFromHandle work the same way.
  return data && data->IncValue(name, value);
}

bool NLogicCore::DecDataFromHandle(NHandle handle, NHashedString name, const GenericData& value) {
  NDataComponent* data = GetDataComponentFromHandle(handle);
  return data && data->DecValue(name, value);
}

bool NLogicCore::MinDataFromHandle(NHandle handle, NHashedString name, const GenericData& value) {
  NDataComponent* data = GetDataComponentFromHandle(handle);
  return data && data->MinValue(name, value);
}

bool NLogicCore::MaxDataFromHandle(NHandle handle, NHashedString name, const GenericData& value) {
  NDataComponent* data = GetDataComponentFromHandle(handle);
  return data && data->MaxValue(name, value);
}

bool NLogicCore::MulDataFromHandle(NHandle handle, NHashedString name, const GenericData& value) {
  NDataComponent* data = GetDataComponentFromHandle(handle);
  return data && data->MulValue(name, value);
}

bool NLogicCore::DivDataFromHandle(NHandle handle, NHashedString name, const GenericData& value) {
  NDataComponent* data = GetDataComponentFromHandle(handle);
  return data && data->DivValue(name, value);
}

bool NLogicCore::ClearDataFromHandle(NHandle handle) {
  NDataComponent* data = GetDataComponentFromHandle(handle);
  if (!data) return false;
  // Empties the container directly instead of going through the component's methods, and counts as
  // a success even when it was already empty.
  data->Variables.clear();
  return true;
}

bool NLogicCore::DebugDataFromHandle(NHandle handle, NHashedString name) {
  NDataComponent* data = GetDataComponentFromHandle(handle);
  if (!data) return false;
  data->DebugOut(name);
  // True only says that a data component was found, not that it has a variable of this name.
  return true;
}
