#include "tests/e2e/FloorRuns.h"

namespace e2e {

namespace {

// A flag shows 4 columns of white (pennant and pole) west of where it
// stands. The player's white is 7 to 10 columns wide.
constexpr size_t kPlayerWidth = 8;

// The hall's flag stands at x 40, and its spikes' tips lie within x 158 to
// 186.
const FloorMarks kHall{{{36, 40}}, {158, 186}, {0, 0}};
// The caves' flags stand at x 24 and 48, their blocks from x 136 to 168 and
// their spikes from x 216.
const FloorMarks kCaves{{{20, 24}, {44, 48}}, {214, 242}, {134, 170}};

}  // namespace

std::vector<WhiteRun> LoneWhiteRuns(const std::string& floor) {
  std::vector<WhiteRun> runs;
  for (size_t i = 0; i < floor.size();) {
    if (floor[i] != 'W') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < floor.size() && floor[end] == 'W') ++end;
    const bool touches = (i > 0 && floor[i - 1] == 'M') || (end < floor.size() && floor[end] == 'M');
    if (!touches && end - i >= 4 && end - i <= 20) runs.push_back({i, end});
    i = end;
  }
  return runs;
}

bool SkulkerAt(const std::string& floor, double& x) {
  const size_t first = floor.find('M'), last = floor.rfind('M');
  if (first == std::string::npos || last - first > 24) return false;
  x = 0.5 * double(first + last + 1);
  return true;
}

// A flag alone is narrower than the player and is passed over; a player
// beside or over it makes one run with it, and his middle is then taken
// from the run's end away from the flag. The hermit's face is a single
// column, too narrow to count, and the player is drawn in front of him.
bool PlayerAt(const std::string& floor, const FloorMarks& marks, double& x) {
  int found = 0;
  for (const WhiteRun& run : LoneWhiteRuns(floor)) {
    const size_t width = run.to - run.from;
    bool flag = false;
    for (const WhiteRun& f : marks.flags)
      flag = flag || (run.from + 2 >= f.from && run.to <= f.to + 2 && width <= 5);
    const bool spikes = run.from >= marks.spikes.from && run.to <= marks.spikes.to;
    const bool glint = run.from >= marks.blocks.from && run.to <= marks.blocks.to;
    if (flag || spikes || glint) continue;
    double middle = 0.5 * double(run.from + run.to);
    for (const WhiteRun& f : marks.flags) {
      const bool withFlag = run.from <= f.from + 1 && run.to + 1 >= f.to;
      if (!withFlag || width <= kPlayerWidth + 2) continue;
      if (run.to <= f.to + 1)
        middle = double(run.from) + 0.5 * double(kPlayerWidth);
      else if (run.from + 1 >= f.from)
        middle = double(run.to) - 0.5 * double(kPlayerWidth);
    }
    x = middle;
    ++found;
  }
  return found == 1;
}

bool HallPlayerAt(const std::string& floor, double& x) { return PlayerAt(floor, kHall, x); }

bool CavesPlayerAt(const std::string& floor, double& x) { return PlayerAt(floor, kCaves, x); }

}  // namespace e2e
