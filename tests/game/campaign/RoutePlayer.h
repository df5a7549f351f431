#pragma once
// Plays a route through the real game: the built program's life cycle with
// the data build, its frames at a fixed engine step (no wall clock in the
// game's time) and nothing drawn. Play starts as the "QuickStart" switch
// starts it, with the calendar clock and the C random generator fixed, and
// the input recorder plays back what the route holds: before each game
// step the route's controls for that step become recorded events, which the
// recorder writes into the game's named controls as it does for any
// recording. The player reads them through its controller as it reads keys.
//
// The program's life cycle runs once per process, so each run is a child
// process of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/campaign/RouteScript.h"

namespace route {

// Seconds of one game step; waits in a script are counted in these.
constexpr double kStepSeconds = 1.0 / 60.0;

struct Outcome {
  // Every step was done.
  bool finished = false;
  // Why not: the step's line and text, what went wrong, and where the
  // player stood. Empty when finished.
  std::string failure;
  // Game steps from the start of play.
  int gameSteps = 0;
  // Where it ended and the game's random state, one item a line: the
  // player's position and velocity as float bits, map and room, the
  // session's seed, every named random stream (owner GUID, name, seed,
  // regenerations, index and a hash of its block), the C generator's next
  // number, the checkpoints reached and a hash of the inputs played.
  std::string state;
  // Every room the player stood in, "<map> <x> <y>", sorted.
  std::vector<std::string> rooms;
};

// The calendar time every run reads unless told otherwise: the session's
// seed comes from it (2026-01-01 00:00 UTC).
constexpr int64_t kCalendarSeconds = 1767225600;

// Runs the script in a child process and reads its outcome back; a child
// that dies says so in failure.
Outcome Play(const Script& script, const char* source, int64_t calendarSeconds = kCalendarSeconds);

}  // namespace route
