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
// process of its own: a fork of this one, or this test program executed
// afresh, with a heap of another layout.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/campaign/RouteScript.h"

namespace route {

// Seconds of one game step; waits in a script are counted in these.
constexpr double kStepSeconds = 1.0 / 60.0;

// Slot 1's "defaultsave" file as a checkpoint left it: the checkpoint's
// kind ("death" for none), the game step it was taken in and the file's
// bytes.
struct CheckpointSave {
  std::string kind;
  int step = 0;
  std::vector<uint8_t> bytes;
};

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
  // The save after each checkpoint, in the order taken.
  std::vector<CheckpointSave> saves;
};

// The calendar time every run reads unless told otherwise: the session's
// seed comes from it (2026-01-01 00:00 UTC).
constexpr int64_t kCalendarSeconds = 1767225600;

// Runs the script in a child process and reads its outcome back; a child
// that dies says so in failure.
Outcome Play(const Script& script, const char* source, int64_t calendarSeconds = kCalendarSeconds);

// The same in a process started afresh: this test program executed again
// (nothing of this process's heap or state carries over), which allocates
// and keeps some blocks of its own before play so that its heap lies out
// otherwise, and then runs the leg of that name from the route file
// through AfreshLeg and PlayHere. The leg must be in the route file.
Outcome PlayAfresh(const Script& script, const char* source, int64_t calendarSeconds = kCalendarSeconds);
// In a program executed by PlayAfresh: the leg's name and the route file's
// name, and true; false in any other run.
bool AfreshLeg(std::string& leg, std::string& source);
// In a program executed by PlayAfresh: plays the script in this process,
// writes the outcome where PlayAfresh reads it and ends the program with
// status 0; false when there is nowhere to write it.
bool PlayHere(const Script& script, const char* source);

}  // namespace route
