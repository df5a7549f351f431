#include "engine/entity/NSubroutineMgr.h"

#include "engine/core/NLogger.h"
#include "engine/core/NQuickSort.h"
#include "engine/entity/NSubroutine.h"

NSubroutineMgr* NSubroutineMgr::Instance = nullptr;

NSubroutineMgr* NSubroutineMgr::GetInstance() {
  if (!Instance) Instance = new NSubroutineMgr();
  return Instance;
}

void NSubroutineMgr::DestroyInstance() {
  if (!Instance) return;
  Instance->Free();
  delete Instance;
  Instance = nullptr;
}

NSubroutineMgr::~NSubroutineMgr() {
  // Owned to the end, whoever deletes the manager.
  Free();
}

int NSubroutineMgr::SortSubroutines(NSubroutineRecord* const* a, NSubroutineRecord* const* b,
                                    void* /*userData*/) {
  // The sign of the difference, without overflowing for extreme priorities.
  const int32_t pa = (*a)->Priority;
  const int32_t pb = (*b)->Priority;
  return (pa > pb) - (pa < pb);
}

bool NSubroutineMgr::RunSubroutine(NSubroutine* s, NHashedString name, int priority) {
  if (!s) return false;
  if (Updating) {
    DeferSubroutine(s, name, priority);
    return true;
  }
  if (name == NHashedString()) name = s->Name;
  if (priority < 0) priority = s->Priority;
  if (name == NHashedString()) {
    NLog("NSubroutineMgr::RunSubroutine: refused a subroutine without a name");
    delete s;
    return false;
  }
  if (GetRecordWithName(name)) {
    NLog("NSubroutineMgr::RunSubroutine: refused \"%s\", a subroutine of that name is running",
         name.getString() ? name.getString() : "");
    delete s;
    return false;
  }
  s->Init();
  if (s->NeedsRecord()) {
    NSubroutineRecord* record = new NSubroutineRecord();
    record->Subroutine = s;
    record->Name = name;
    record->Priority = priority;
    Records.push(record);
    QuickSort(Records.data, Records.size(), &SortSubroutines, nullptr);
  } else {
    s->Deinit(false);
    delete s;
  }
  return true;
}

void NSubroutineMgr::DeferSubroutine(NSubroutine* s, NHashedString name, int priority) {
  NDeferredSubroutine deferred;
  deferred.Subroutine = s;
  deferred.Name = name;
  deferred.Priority = priority;
  Deferred.push(deferred);
}

void NSubroutineMgr::Update(float time, float delta, unsigned char mask) {
  const bool wasUpdating = Updating;
  Updating = true;
  ++WalkDepth;
  // Nothing is added to or removed from Records during the walk: starts are
  // held back and ended records stay in place until Sweep.
  for (unsigned i = 0; i < Records.size(); ++i) {
    NSubroutineRecord* record = Records[i];
    if (record->Ended || !(record->Subroutine->TickFlags & mask)) continue;
    record->Subroutine->Update(time, delta);
    if (!record->Ended && record->Subroutine->Finished) EndRecord(record, false);
  }
  --WalkDepth;
  Updating = wasUpdating;
  Sweep();
  RunDeferred();
}

void NSubroutineMgr::FinishSubroutine(NHashedString name) {
  const bool wasUpdating = Updating;
  Updating = true;
  ++WalkDepth;
  if (NSubroutineRecord* record = GetRecordWithName(name)) EndRecord(record, true);
  --WalkDepth;
  Updating = wasUpdating;
  Sweep();
  RunDeferred();
}

void NSubroutineMgr::FinishAllSubroutines(bool dropDeferred) {
  const bool wasUpdating = Updating;
  Updating = true;
  ++WalkDepth;
  EndAll();
  --WalkDepth;
  Updating = wasUpdating;
  Sweep();
  if (dropDeferred)
    KillDeferred();
  else
    RunDeferred();
}

void NSubroutineMgr::Free() { FinishAllSubroutines(true); }

void NSubroutineMgr::RunDeferred() {
  // Inside an update every start would only be held back again; the
  // outermost call makes them when it ends.
  if (Updating) return;
  // Taken out first, so a start made by an Init that itself ends subroutines
  // runs every held-back start once.
  while (!Deferred.empty()) {
    NUtilVector<NDeferredSubroutine> batch(Deferred);
    Deferred.clear();
    for (const NDeferredSubroutine& d : batch) RunSubroutine(d.Subroutine, d.Name, d.Priority);
  }
}

void NSubroutineMgr::KillDeferred() {
  NUtilVector<NDeferredSubroutine> batch(Deferred);
  Deferred.clear();
  for (const NDeferredSubroutine& d : batch) delete d.Subroutine;
}

bool NSubroutineMgr::IsBlockingInput() const {
  for (const NSubroutineRecord* record : Records)
    if (!record->Ended && record->Subroutine->BlockInput) return true;
  return false;
}

NSubroutineMgr::NSubroutineRecord* NSubroutineMgr::GetRecordWithName(NHashedString name) const {
  for (NSubroutineRecord* record : Records)
    if (!record->Ended && record->Name == name) return record;
  return nullptr;
}

NSubroutine* NSubroutineMgr::GetSubroutine(NHashedString name) const {
  NSubroutineRecord* record = GetRecordWithName(name);
  return record ? record->Subroutine : nullptr;
}

void NSubroutineMgr::EndRecord(NSubroutineRecord* record, bool forced) {
  // Marked first: a Deinit that asks for the same name again finds nothing,
  // and a record is ended exactly once.
  record->Ended = true;
  record->Subroutine->Deinit(forced);
}

void NSubroutineMgr::Sweep() {
  if (WalkDepth > 0) return;
  for (unsigned i = 0; i < Records.size();) {
    NSubroutineRecord* record = Records[i];
    if (!record->Ended) {
      ++i;
      continue;
    }
    Records.erase(i);
    delete record->Subroutine;
    delete record;
  }
}

void NSubroutineMgr::EndAll() {
  for (unsigned i = 0; i < Records.size(); ++i)
    if (!Records[i]->Ended) EndRecord(Records[i], true);
}
