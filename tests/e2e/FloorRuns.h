#pragma once
// Where things stand on a row of floor read off the screen, one game column
// a character: 'W' white, 'M' the Skulker's magenta, 'G' green, 'B' blue,
// '.' nothing.

#include <cstddef>
#include <string>
#include <vector>

namespace e2e {

// A run of white, [from, to).
struct WhiteRun {
  size_t from, to;
};

// The runs of white 4 to 20 columns wide that do not touch magenta (the
// Skulker's skull does): the player, or what stands still on the floor.
std::vector<WhiteRun> LoneWhiteRuns(const std::string& floor);

// The Skulker's x: the middle of its magenta, if there is one body of it.
bool SkulkerAt(const std::string& floor, double& x);

// What stands still on a room's floor and shows white: the flags (pennant
// and pole, [from, to) each), the spikes' tips and the glints of blocks
// ([from, to) each, {0, 0} for none).
struct FloorMarks {
  std::vector<WhiteRun> flags;
  WhiteRun spikes;
  WhiteRun blocks;
};

// The player's x on a floor with those marks, if exactly one run of white is
// his. A hit's blink hides him now and then: then nothing is found.
bool PlayerAt(const std::string& floor, const FloorMarks& marks, double& x);

// The grotto hall's marks: its flag by the arrival point and its spikes.
bool HallPlayerAt(const std::string& floor, double& x);
// The caves' first room's, while the room shows from its west wall: the
// flags of the checkpoints by the sill and by the ladder.
bool CavesPlayerAt(const std::string& floor, double& x);

}  // namespace e2e
