#include "tests/e2e/FloorRuns.h"

namespace e2e {

namespace {

// The hall's flag shows 4 columns of white (pennant and pole) from x 36, and
// the spikes' tips lie within x 158 to 186. The player's white is 7 to 10
// columns wide.
constexpr size_t kFlagFrom = 36, kFlagTo = 40;
constexpr size_t kSpikesFrom = 158, kSpikesTo = 186;
constexpr size_t kPlayerWidth = 8;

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

// The flag alone is narrower than the player and is passed over; a player
// beside or over it makes one run with it, and his middle is then taken
// from the run's end away from the flag. The hermit's face is a single
// column, too narrow to count, and the player is drawn in front of him.
bool HallPlayerAt(const std::string& floor, double& x) {
  int found = 0;
  for (const WhiteRun& run : LoneWhiteRuns(floor)) {
    const size_t width = run.to - run.from;
    const bool flag = run.from + 2 >= kFlagFrom && run.to <= kFlagTo + 2 && width <= 5;
    const bool spikes = run.from >= kSpikesFrom && run.to <= kSpikesTo;
    if (flag || spikes) continue;
    double middle = 0.5 * double(run.from + run.to);
    const bool withFlag = run.from <= kFlagFrom + 1 && run.to + 1 >= kFlagTo;
    if (withFlag && width > kPlayerWidth + 2) {
      if (run.to <= kFlagTo + 1)
        middle = double(run.from) + 0.5 * double(kPlayerWidth);
      else if (run.from + 1 >= kFlagFrom)
        middle = double(run.to) - 0.5 * double(kPlayerWidth);
    }
    x = middle;
    ++found;
  }
  return found == 1;
}

}  // namespace e2e
