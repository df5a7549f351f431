#pragma once
// Objects that advance with time. A tickable registers with the one tick
// manager under phase bits (1 engine, once per frame; 2 game, once per game
// step; 4 render, once per frame) for its whole life. Each tick of a mask runs
// a calculate walk over every matching phase in priority order, then a commit
// walk, then a post phase that feeds in the objects created during the tick.

#include <cstdint>

#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"

// The phase bits of a tick mask. The frame loop ticks each phase with its
// own bit; a tickable's flags, and a subroutine's, name the phases it runs in.
constexpr unsigned char kTickMaskEngine = 1;  // once per frame, engine delta, also while paused
constexpr unsigned char kTickMaskGame = 2;    // once per game step
constexpr unsigned char kTickMaskRender = 4;  // once per frame, game delta
constexpr unsigned char kTickMaskGameAndRender = kTickMaskGame | kTickMaskRender;

class NTickableBase {
 public:
  virtual ~NTickableBase() = default;

  // mask is the running tick's mask: an object in several phases tells its
  // calls apart by it.
  virtual void Tick_CalcUpdate(float delta, unsigned char mask) = 0;
  virtual void Tick_CommitUpdate(float delta, unsigned char mask) = 0;

  virtual int GetPriority() const { return Priority; }
  virtual void SetPriority(int priority) { Priority = priority; }
  virtual bool GetSuppressTick() const { return SuppressTick; }
  virtual void SetSuppressTick(bool suppress) { SuppressTick = suppress; }

  // Phases the object is registered in; fixed at construction.
  unsigned char TickFlags = 0;
  // Lower ticks first within a phase; takes effect at the next tick.
  int32_t Priority = 0;
  // Skips both calls while set; the object stays registered.
  bool SuppressTick = false;

 protected:
  explicit NTickableBase(unsigned char flags = 0) : TickFlags(flags) {}
  NTickableBase(const NTickableBase&) = default;
  NTickableBase& operator=(const NTickableBase&) = default;
};

// Ticked once per frame in the engine phase.
class NTickableEngine : public NTickableBase {
 public:
  NTickableEngine();
  // A copy registers on its own.
  NTickableEngine(const NTickableEngine& other);
  NTickableEngine& operator=(const NTickableEngine&) = default;
  ~NTickableEngine() override;
};

// Ticked in every game step (mask 2) and again in every render phase (mask 4).
class NTickableGameFixed : public NTickableBase {
 public:
  NTickableGameFixed();
  NTickableGameFixed(const NTickableGameFixed& other);
  NTickableGameFixed& operator=(const NTickableGameFixed&) = default;
  ~NTickableGameFixed() override;
};

// The registered objects of one phase bit.
struct NTickableSet {
  // Re-sorted at the start of every tick of the phase; a removal while any
  // tick runs leaves a null slot, dropped by this phase's post phase.
  NUtilVector<NTickableBase*> Tickables;
  // Registered while a tick ran; joins Tickables in this phase's post phase.
  NUtilVector<NTickableBase*> Pending;
};

class NTickableManager {
 public:
  // Created at first use; destroyed only by the ordered shut-down.
  static NTickableManager* Instance;
  static NTickableManager* GetInstance();
  // Frees the sets and lists, never the tickables; a later use starts afresh.
  static void DestroyInstance();

  NTickableManager();
  // A copy is an empty manager without sets.
  NTickableManager(const NTickableManager&);
  NTickableManager& operator=(const NTickableManager&) = delete;
  ~NTickableManager();

  // A set takes part when its key AND the mask is not zero.
  void Register(NTickableBase* t, unsigned char mask);
  void Unregister(NTickableBase* t, unsigned char mask);

  // One full tick: presort, calculate, commit, post.
  void Tick(float delta, unsigned char mask);
  void Tick_Presort(unsigned char mask);
  void Tick_CalcUpdate(float delta, unsigned char mask);
  void Tick_CommitUpdate(float delta, unsigned char mask);
  void Tick_Post(float delta, unsigned char mask);
  // Drops null slots, moves pending objects into Tickables and appends them to
  // newcomers; returns the number of newcomers.
  int MaintainList(unsigned char mask, NUtilVector<NTickableBase*>& newcomers);

  // Ascending priority; 0 when either side is null. userData is ignored.
  static int SortTickables(NTickableBase* const* a, NTickableBase* const* b, void* userData);

  // Keyed by phase bit (1, 2, 4); owned.
  NUtilMap<NTickableSet*, int> Sets;
  bool InTick = false;
  bool InPostTick = false;
  // The newcomers of the running post pass. An object unregistered meanwhile
  // leaves a null in its slots, so it is known by its registration: an object
  // made later at the address it freed is a newcomer of its own.
  NUtilVector<NTickableBase*> PostNewcomers;
};
