#pragma once
// A route through the game written as text, one step a line, for the
// scripted player to follow. Blank lines and text after '#' are skipped.
//
//   start <campaign file> <map> <room x> <room y>   where play begins (first
//                                    line only; else the campaign's entry)
//   hold <controls> until <conditions> [within <steps>]
//   press <controls> [for <steps>]   held that many game steps (1), then let
//                                    go for one step
//   frob                             press Interact
//   wait <seconds>                   nothing held for that long
//   wait until <conditions> [within <steps>]   a hold of nothing
//   expect <conditions>              checked at once
//
// Controls are the game's own control names ("MoveRight", "Jump", "Enter",
// "MoveNorth", ...) joined by '+'. Conditions are joined by "and"; each may
// start with "not":
//   room <x> <y> | map <name> | x|y <|>|<=|>= <pixels> | grounded | climbing
//   | swimming | lifted | item <name> | checkpoint <hint>
//   | var <name> <|>|<=|>=|= <number>
// Positions are the player's, in the frame of the current room (x right,
// y down, pixels). Before a step begins the scripted player waits until the
// player is free again (no transition, intro, staging or menu).

#include <string>
#include <vector>

namespace route {

struct Condition {
  enum Kind { Room, Map, X, Y, Grounded, Climbing, Swimming, Lifted, Item, Checkpoint, Var };
  Kind kind = Room;
  bool negate = false;
  // Room: the room; X, Y, Var: the comparison ("<", ">", "<=", ">=", "=").
  int roomX = 0, roomY = 0;
  std::string compare;
  double value = 0;
  // Map, Item, Checkpoint, Var: the name.
  std::string name;
};

struct Step {
  enum Kind { Hold, Press, Wait, Expect };
  Kind kind = Hold;
  int line = 0;
  // The line as written, without its comment, for messages.
  std::string text;
  std::vector<std::string> controls;
  std::vector<Condition> conditions;
  // Hold: the most game steps it may take. Press: steps held. Wait: steps.
  int steps = 0;
};

struct Script {
  // Empty campaign: the default campaign's entry.
  std::string campaign, map;
  int roomX = 0, roomY = 0;
  std::vector<Step> steps;
};

// Game steps a hold may take unless it says otherwise (ten seconds).
constexpr int kDefaultHoldSteps = 600;

// Parses the whole text; stepSeconds turns waits into steps. False with
// "<source>:<line>: <what is wrong>" in error, and out undefined.
bool Parse(const std::string& text, const char* source, double stepSeconds, Script& out, std::string& error);

}  // namespace route
