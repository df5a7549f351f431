#pragma once
// A route through the game written as text, one step a line, for the
// scripted player to follow. Blank lines and text after '#' are skipped.
//
//   leg <name>                       begins a leg: a run of its own from its
//                                    start (steps before the first leg
//                                    line make the leg "route")
//   start <campaign file> <map> <room x> <room y>   where the leg's play
//                                    begins (before its steps; else the
//                                    campaign's entry)
//   hold <controls> until <conditions> [within <steps>]
//   tap <controls> [holding <controls>] until <conditions> [within <steps>]
//                                    pressed and let go on alternate steps, a
//                                    fresh press each time (dialogs, attacks,
//                                    swimming up), the others held throughout
//   press <controls> [for <steps>]   held that many game steps (1), then let
//                                    go for one step
//   frob                             press Interact
//   wait <seconds>                   nothing held for that long
//   wait until <conditions> [within <steps>]   a hold of nothing
//   expect <conditions>              checked at once
//   continue                         what a later launch does with the save:
//                                    back to the title, slot 1 read as the
//                                    slot menu reads it and chosen; the
//                                    slot's summary (map, hearts, counters,
//                                    lives, play time) and, once play goes
//                                    on, the player must show what the player
//                                    had at the last death checkpoint, health
//                                    as it was, standing at that checkpoint,
//                                    drawn; after a game over, what the
//                                    player had at the last "GameOver"
//                                    checkpoint, with full health, the
//                                    starting lives and the play time kept
//   damage                           slot 1's save file overwritten with
//                                    bytes that are no save, as a broken
//                                    disk leaves it
//   newgame                          back to the title and slot 1 chosen as
//                                    the slot menu does; the slot must show
//                                    no data (empty or damaged), so a new
//                                    game starts at the campaign's entry;
//                                    the steps after it begin once its
//                                    stagings are over
//
// Controls are the game's own control names ("MoveRight", "Jump", "Enter",
// "MoveNorth", ...) joined by '+'. Conditions are joined by "and"; each may
// start with "not":
//   room <x> <y> | map <name> | x|y <|>|<=|>= <pixels> | grounded | climbing
//   | swimming | lifted | talking | item <name> | checkpoint <hint>
//   | var <name> <|>|<=|>=|= <number> | health <|>|<=|>=|= <number>
//   | foe <name> <|>|<=|>=|= <number> | gone <name> | saved | says <word>
//   | dead | drawn | at <name> <x> <y> | popup <word>
// Positions are the player's, in the frame of the current room (x right,
// y down, pixels). "item" holds for an equipped item whose definition name
// contains the name, or a player variable of that name above 0;
// "checkpoint" once that hint's checkpoint data set exists. "health" is
// the player's; "foe" the health of the entity of that name nearest the
// player (false when there is none), "gone" true when no entity has that
// name; "saved" once the last checkpoint taken since the start or the last
// continue has written slot 1's save, holding both checkpoint sets as the
// slot menu asks; "says" while the player's dialog shows a text that
// holds the word; "dead" once the player's health has run out, while the
// death or game-over staging runs; "drawn" while the player's sprite is
// shown (not hidden by a hit's blinking); "at" when an entity of that name
// stands within a pixel of x, y; "popup" while the popup message on screen
// holds the word (quoted, it may hold spaces). Before a step
// begins the scripted player waits until the player is free again (no
// transition, intro, staging or menu); a step that does not finish within
// its steps stops the run, naming the step, the position and the room. A
// death stops the run too, unless the step waits for "dead"; the steps
// after it begin once the player is free again (a continue: once the
// stagings are over, a game over's title screen included).

#include <ostream>
#include <string>
#include <vector>

namespace route {

struct Condition {
  enum Kind {
    Room, Map, X, Y, Grounded, Climbing, Swimming, Lifted, Talking, Item, Checkpoint, Var, Health, Foe, Gone, Saved,
    Says, Dead, Drawn, At, Popup
  };
  Kind kind = Room;
  bool negate = false;
  // Room: the room; X, Y, Var, Health, Foe: the comparison ("<", ">", "<=", ">=", "=").
  int roomX = 0, roomY = 0;
  // At: the place, in pixels of the current room.
  double x = 0, y = 0;
  std::string compare;
  double value = 0;
  // Map, Item, Checkpoint, Var, Foe, Gone, Says, At, Popup: the name.
  std::string name;
};

struct Step {
  enum Kind { Hold, Tap, Press, Wait, Expect, Continue, Damage, NewGame };
  Kind kind = Hold;
  int line = 0;
  // The line as written, without its comment, for messages.
  std::string text;
  std::vector<std::string> controls;
  // Tap: the controls held all the while.
  std::vector<std::string> held;
  std::vector<Condition> conditions;
  // Hold, Tap: the most game steps it may take. Press: steps held. Wait:
  // steps.
  int steps = 0;
};

// One leg.
struct Script {
  std::string name;
  // Empty campaign: the default campaign's entry.
  std::string campaign, map;
  int roomX = 0, roomY = 0;
  std::vector<Step> steps;
};

// Game steps a hold may take unless it says otherwise (ten seconds).
constexpr int kDefaultHoldSteps = 600;

// A leg by its name, in test names and messages.
void PrintTo(const Script& leg, std::ostream* out);

// Parses the whole text into its legs, in order; stepSeconds turns waits
// into steps. False with "<source>:<line>: <what is wrong>" in error, and
// legs undefined.
bool Parse(const std::string& text, const char* source, double stepSeconds, std::vector<Script>& legs,
           std::string& error);

}  // namespace route
