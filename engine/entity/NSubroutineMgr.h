#pragma once
// Owns every started subroutine: updates the running ones per phase in
// ascending priority, ends them when they finish, and answers questions by
// name. Starts requested while the manager is busy (updating or ending
// subroutines) are held back and made when it is done, so an end hook may
// start the next subroutine of a chain, even under the same name.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"

class NSubroutine;

class NSubroutineMgr {
 public:
  struct NSubroutineRecord {
    NSubroutine* Subroutine = nullptr;  // owned
    NHashedString Name;
    int32_t Priority = 0;
    // Ended while a walk over the records ran; deleted when the walk is over.
    bool Ended = false;
  };

  // A held-back start, exactly as the starter asked for it.
  struct NDeferredSubroutine {
    NSubroutine* Subroutine = nullptr;  // owned
    NHashedString Name;
    int32_t Priority = -1;
  };

  static NSubroutineMgr* Instance;
  static NSubroutineMgr* GetInstance();
  // Ends everything (Free) and deletes the manager; a later use starts afresh.
  static void DestroyInstance();

  NSubroutineMgr() = default;
  NSubroutineMgr(const NSubroutineMgr&) = delete;
  NSubroutineMgr& operator=(const NSubroutineMgr&) = delete;
  ~NSubroutineMgr();

  // Takes ownership of s. The null name uses s's Name, a negative priority
  // s's Priority. True when s was started (a one-shot step included) or held
  // back; false when it was refused (null, no name, or its name is running),
  // and then s is already deleted.
  bool RunSubroutine(NSubroutine* s, NHashedString name, int priority);
  void DeferSubroutine(NSubroutine* s, NHashedString name, int priority);

  // Updates the running subroutines whose TickFlags meet the mask, ends those
  // that finished, then makes the starts held back meanwhile.
  void Update(float time, float delta, unsigned char mask);
  // Ends the first running subroutine of that name with Deinit(true).
  void FinishSubroutine(NHashedString name);
  // Ends every running subroutine; then drops (true) or makes (false) the
  // held-back starts.
  void FinishAllSubroutines(bool dropDeferred);
  // Ends every running subroutine and drops the held-back starts.
  void Free();
  void RunDeferred();
  // Deletes the held-back subroutines without Init or Deinit.
  void KillDeferred();

  bool IsBlockingInput() const;
  NSubroutineRecord* GetRecordWithName(NHashedString name) const;
  bool IsSubroutineRunning(NHashedString name) const { return GetRecordWithName(name) != nullptr; }
  NSubroutine* GetSubroutine(NHashedString name) const;

  // Ascending priority.
  static int SortSubroutines(NSubroutineRecord* const* a, NSubroutineRecord* const* b, void* userData);

  // Running subroutines in ascending priority.
  NUtilVector<NSubroutineRecord*> Records;
  NUtilVector<NDeferredSubroutine> Deferred;
  // Set while Update, FinishSubroutine, FinishAllSubroutines or Free runs;
  // starts are held back meanwhile.
  bool Updating = false;

 private:
  // Calls Deinit once and marks the record; the record and its subroutine
  // are deleted by Sweep.
  void EndRecord(NSubroutineRecord* record, bool forced);
  // Deletes ended records once no walk over Records is running.
  void Sweep();
  void EndAll();

  // Walks over Records in progress (Update and the finish calls nest).
  int WalkDepth = 0;
};
