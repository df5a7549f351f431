#include "engine/entity/NTickable.h"

#include "engine/core/NLogger.h"

NTickableManager* NTickableManager::Instance = nullptr;

namespace {

// Nulls are skipped: they compare equal to everything, so they say nothing
// about order.
bool IsSorted(const NUtilVector<NTickableBase*>& list) {
  const NTickableBase* previous = nullptr;
  for (const NTickableBase* t : list) {
    if (!t) continue;
    if (previous && previous->Priority > t->Priority) return false;
    previous = t;
  }
  return true;
}

// By priority alone, and stable: objects of equal priority keep the order
// they registered in, so the same history ticks in the same order in every
// run, wherever the objects lie in memory. An insertion sort: from one tick
// to the next the list is in order but for the newcomers at its end, and it
// takes no storage. Nulls, which the post phase drops, move to the end.
void SortByPriority(NUtilVector<NTickableBase*>& list) {
  if (list.size() <= 1 || IsSorted(list)) return;
  unsigned count = 0;
  for (unsigned i = 0; i < list.size(); ++i)
    if (list[i]) list[count++] = list[i];
  for (unsigned i = count; i < list.size(); ++i) list[i] = nullptr;
  for (unsigned i = 1; i < count; ++i) {
    NTickableBase* t = list[i];
    unsigned j = i;
    for (; j > 0 && NTickableManager::SortTickables(&list[j - 1], &t, nullptr) > 0; --j) list[j] = list[j - 1];
    list[j] = t;
  }
}

void RemoveFirst(NUtilVector<NTickableBase*>& list, NTickableBase* t, bool leaveNull) {
  const int i = list.find(t);
  if (i < 0) return;
  if (leaveNull)
    list[unsigned(i)] = nullptr;
  else
    list.erase(unsigned(i));
}
}  // namespace

NTickableEngine::NTickableEngine() : NTickableBase(kTickMaskEngine) {
  NTickableManager::GetInstance()->Register(this, TickFlags);
}

NTickableEngine::NTickableEngine(const NTickableEngine& other) : NTickableBase(other) {
  NTickableManager::GetInstance()->Register(this, TickFlags);
}

NTickableEngine::~NTickableEngine() { NTickableManager::GetInstance()->Unregister(this, TickFlags); }

NTickableGameFixed::NTickableGameFixed() : NTickableBase(kTickMaskGameAndRender) {
  NTickableManager::GetInstance()->Register(this, TickFlags);
}

NTickableGameFixed::NTickableGameFixed(const NTickableGameFixed& other) : NTickableBase(other) {
  NTickableManager::GetInstance()->Register(this, TickFlags);
}

NTickableGameFixed::~NTickableGameFixed() { NTickableManager::GetInstance()->Unregister(this, TickFlags); }

NTickableManager* NTickableManager::GetInstance() {
  if (!Instance) Instance = new NTickableManager;
  return Instance;
}

void NTickableManager::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

NTickableManager::NTickableManager() {
  for (int key : {1, 2, 4}) Sets.insert(new NTickableSet, key);
}

NTickableManager::NTickableManager(const NTickableManager&) {}

NTickableManager::~NTickableManager() {
  for (auto& entry : Sets) delete entry.value;
  Sets.clear();
}

void NTickableManager::Register(NTickableBase* t, unsigned char mask) {
  if (InPostTick) NLog("Creating tickable %p mid-post-tick!", static_cast<void*>(t));
  for (auto& entry : Sets) {
    if (!(entry.key & mask)) continue;
    (InTick ? entry.value->Pending : entry.value->Tickables).push(t);
  }
}

void NTickableManager::Unregister(NTickableBase* t, unsigned char mask) {
  if (InPostTick) {
    NLog("Destroying tickable %p mid-post-tick!", static_cast<void*>(t));
    for (NTickableBase*& newcomer : PostNewcomers)
      if (newcomer == t) newcomer = nullptr;
  }
  for (auto& entry : Sets) {
    if (!(entry.key & mask)) continue;
    // While a tick runs the lists keep their length so running walks stay valid.
    RemoveFirst(entry.value->Tickables, t, InTick);
    RemoveFirst(entry.value->Pending, t, InTick);
  }
}

void NTickableManager::Tick(float delta, unsigned char mask) {
  InTick = true;
  Tick_Presort(mask);
  Tick_CalcUpdate(delta, mask);
  Tick_CommitUpdate(delta, mask);
  Tick_Post(delta, mask);
  InTick = false;
}

void NTickableManager::Tick_Presort(unsigned char mask) {
  for (auto& entry : Sets)
    if (entry.key & mask) SortByPriority(entry.value->Tickables);
}

void NTickableManager::Tick_CalcUpdate(float delta, unsigned char mask) {
  for (auto& entry : Sets) {
    if (!(entry.key & mask)) continue;
    NUtilVector<NTickableBase*>& list = entry.value->Tickables;
    for (unsigned i = 0; i < list.size(); ++i) {
      NTickableBase* t = list[i];
      if (t && !t->GetSuppressTick()) t->Tick_CalcUpdate(delta, mask);
    }
  }
}

void NTickableManager::Tick_CommitUpdate(float delta, unsigned char mask) {
  for (auto& entry : Sets) {
    if (!(entry.key & mask)) continue;
    NUtilVector<NTickableBase*>& list = entry.value->Tickables;
    for (unsigned i = 0; i < list.size(); ++i) {
      NTickableBase* t = list[i];
      if (t && !t->GetSuppressTick()) t->Tick_CommitUpdate(delta, mask);
    }
  }
}

void NTickableManager::Tick_Post(float /*delta*/, unsigned char mask) {
  InPostTick = true;
  NUtilVector<NTickableBase*>& newcomers = PostNewcomers;
  for (;;) {
    newcomers.clear();
    if (MaintainList(mask, newcomers) == 0) break;
    SortByPriority(newcomers);
    // A newcomer destroyed by an earlier one in this pass has left a null
    // here and is never called; read by index, as the slots change under us.
    for (unsigned i = 0; i < newcomers.size(); ++i)
      if (NTickableBase* t = newcomers[i]; t && !t->GetSuppressTick()) t->Tick_CalcUpdate(0.0f, mask);
    for (unsigned i = 0; i < newcomers.size(); ++i)
      if (NTickableBase* t = newcomers[i]; t && !t->GetSuppressTick()) t->Tick_CommitUpdate(0.0f, mask);
  }
  InPostTick = false;
  newcomers.clear();
}

int NTickableManager::MaintainList(unsigned char mask, NUtilVector<NTickableBase*>& newcomers) {
  int count = 0;
  for (auto& entry : Sets) {
    if (!(entry.key & mask)) continue;
    NTickableSet& set = *entry.value;
    unsigned kept = 0;
    for (unsigned i = 0; i < set.Tickables.size(); ++i)
      if (set.Tickables[i]) set.Tickables[kept++] = set.Tickables[i];
    set.Tickables.setSize(kept);
    for (NTickableBase* t : set.Pending) {
      if (!t) continue;
      set.Tickables.push(t);
      newcomers.push(t);
      ++count;
    }
    set.Pending.clear();
  }
  return count;
}

int NTickableManager::SortTickables(NTickableBase* const* a, NTickableBase* const* b, void* /*userData*/) {
  if (!a || !b || !*a || !*b) return 0;
  // Compared rather than subtracted: extreme priorities cannot overflow.
  const int pa = (*a)->GetPriority();
  const int pb = (*b)->GetPriority();
  return (pa > pb) - (pa < pb);
}
