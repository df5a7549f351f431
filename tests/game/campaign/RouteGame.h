#pragma once
// The game with a route at its controls, as RoutePlayer runs it in a child
// process: its start, one game step of the route, what the route looks at,
// saving and continuing, and the end state it reports. Only the route's
// sources include this.

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/NHandle.h"
#include "engine/core/math/NPointRect.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSubroutineMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/ThreeSlot.h"
#include "game/player/PlayerBase.h"
#include "tests/game/campaign/RoutePlayer.h"
#include "tests/game/campaign/RouteScript.h"

namespace route {

// The C generator's seed of every run.
constexpr unsigned kRandSeed = 8707;
// A player who cannot move for this long is stuck whatever the step says.
constexpr int kFreeWaitSteps = 900;
// A continue's title card and intro take some seconds of frames.
constexpr int kContinueSteps = 3600;

// The calendar the game reads in this process: one run per process.
inline int64_t gCalendarSeconds = kCalendarSeconds;
inline int64_t FixedCalendar() { return gCalendarSeconds; }

inline const char* Text(NHashedString name) { return name.getString() ? name.getString() : ""; }

inline bool ContainsNoCase(const char* haystack, const std::string& needle) {
  if (!haystack) return false;
  const size_t n = needle.size();
  for (const char* p = haystack; *p; ++p)
    if (strncasecmp(p, needle.c_str(), n) == 0) return true;
  return needle.empty();
}

inline bool Compare(double actual, const std::string& op, double value) {
  if (op == "<") return actual < value;
  if (op == ">") return actual > value;
  if (op == "<=") return actual <= value;
  if (op == ">=") return actual >= value;
  return actual == value;
}

inline uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// FNV-1a over 32-bit words.
inline uint64_t Hash(uint64_t h, uint32_t word) {
  for (int i = 0; i < 4; ++i) {
    h ^= (word >> (8 * i)) & 0xFF;
    h *= 1099511628211ull;
  }
  return h;
}
constexpr uint64_t kHashStart = 14695981039346656037ull;

inline bool AnyRunning(std::initializer_list<const char*> names) {
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  for (const char* name : names)
    if (subroutines->IsSubroutineRunning(NHashedString(name))) return true;
  return false;
}

// The game with the route at its controls.
class RouteGame : public VorlikGame {
 public:
  RouteGame(const Script& script, const char* source, Outcome& outcome)
      : script_(script), source_(source), outcome_(outcome) {}

  void addStreamSources() override;
  void preinit() override;
  // Straight into play: no splash, intro or title.
  NSubroutine* GetSplashCinematic() override { return nullptr; }
  // Nothing is drawn; the game's own work runs in full.
  void render() override {}

  void update_game() override;
  void update_engine() override;
  void TakeCheckpoint(NHandle checkpoint, NString const& hint) override;

 private:
  void Start();
  void FailAtStart(const std::string& why);

  // The recorder's channel of a control of the game's own groups; -1 when
  // there is none.
  int ChannelOf(const std::string& control);

  // ---- One game step ----

  void BeforeStep();
  void Decide(std::vector<bool>& want);
  void Press(const std::vector<std::string>& controls, std::vector<bool>& want);
  void Next();
  void Fail(const Step& step, const std::string& why);

  // ---- What the route looks at ----

  PlayerBase* Hero() { return Cast<PlayerBase>(PlayerEntity); }

  bool Free();
  NVec3 Position();
  std::string Where();

  // Named entities within 48 pixels of the player, for the trace.
  std::string Near();
  bool Holds(const std::vector<Condition>& conditions, std::string& why);
  bool Holds(const Condition& c) { return Evaluate(c) != c.negate; }

  bool Evaluate(const Condition& c);

  // The entity of that name nearest the player, or null.
  NEntity* Nearest(const std::string& name);
  // Some entity of that name stands within a pixel of x, y.
  bool StandsAt(const std::string& name, float x, float y);

  // ---- Saving and continuing ----

  // What the player has, as the save and the slot's summary keep it.
  struct Held {
    bool taken = false;
    std::string map;
    POINT room;
    NVec3 at;
    int health = 0, maxHealth = 0, coins = 0, bombs = 0, ammo = 0, keys = 0;
    // The player's spare lives; the slot's summary shows one more. A game
    // over's slot shows the lives a game starts with.
    int lives = 0, startingLives = 0;
    float playTime = 0.0f;
    bool shown = false;  // the player's sprite is drawn
  };
  Held Snapshot();
  static std::string Describe(const Held& h);

  // Back to the title and into slot 1 as the slot menu does: its summary
  // read from the disk, then the slot chosen.
  SnoopedData ChooseSlot();
  bool ContinueSlot(std::string& why);
  // The same into a slot that shows no data: a new game.
  bool NewGameInSlot(std::string& why);
  // Slot 1's save file overwritten with bytes that are no save.
  bool DamageSlot(std::string& why);

  // What a slot's summary shows, in the terms of what the player held; the
  // place and the lives are the caller's to fill.
  static Held Shown(const SnoopedData& summary);
  // The same once the slot shows a game over.
  bool ContinueFromGameOver(const SnoopedData& summary, std::string& why);

  // The player put back where the last death checkpoint stands, with what
  // the player had then, and drawn; play time goes on from there.
  bool Restored(std::string& why);
  static bool SameHolding(const Held& a, const Held& b, float playTimeSlack);

  // Equipped anywhere, or counted above 0 in one of the player's variables.
  static bool HasItem(PlayerBase* player, const std::string& name);
  static std::string Describe(const Condition& c);

  // ---- The end state ----

  void Capture();
  const Script& script_;
  const char* source_;
  Outcome& outcome_;
  bool started_ = false, active_ = false, done_ = false, closing_ = false;
  // The step running, whether it has begun (the player was free), the steps
  // it has taken and the steps spent waiting to begin.
  size_t current_ = 0;
  bool begun_ = false;
  int count_ = 0, waited_ = 0;
  // Each recorder channel's value in the last step: held or not.
  std::vector<bool> held_;
  // The checkpoints taken, in the order taken, with the game step each was
  // taken in.
  std::vector<std::pair<int, std::string>> checkpoints_;
  // The step running waits for the player's death, or began after one it
  // waited for: the death stagings do not stop the run.
  bool deathAllowed_ = false;
  // The player's play time while the game-over card shows, which the card
  // saves and a continue keeps.
  float gameOverPlayTime_ = -1.0f;
  // The last checkpoint's save reached slot 1's file with both sets.
  bool checkpointSaved_ = false;
  // Every room the player stood in, "<map> <x> <y>".
  std::set<std::string> rooms_;
  // The player at the last death checkpoint and at the last "GameOver" one.
  Held saved_, savedGameOver_;
  // What a continue must restore.
  Held expected_;
};

}  // namespace route
