#include "tests/e2e/ScreenProbes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tests/e2e/FloorRuns.h"

namespace e2e {

namespace {

// The probes' regions are laid out on a 1024 x 768 screen.
int X(const Shot& s, int x) { return x * s.width / 1024; }
int Y(const Shot& s, int y) { return y * s.height / 768; }

// Where a point of the 256 x 240 game frame shows on that screen: the whole
// tube stands in the middle inside its housing, a game pixel 2.93 screen
// pixels across and 2.58 down (8/7 as wide as high). The menus, the console
// and the notice are drawn over it at the screen's own size.
int PX(double x) { return int(136.0 + 2.93 * x + 0.5); }
int PY(double y) { return int(75.0 + 2.576 * y + 0.5); }

template <typename Test>
double ShareOf(const Shot& s, int x0, int y0, int x1, int y1, int step, Test test) {
  x0 = std::clamp(X(s, x0), 0, s.width);
  x1 = std::clamp(X(s, x1), 0, s.width);
  y0 = std::clamp(Y(s, y0), 0, s.height);
  y1 = std::clamp(Y(s, y1), 0, s.height);
  long hits = 0, total = 0;
  for (int y = y0; y < y1; y += step)
    for (int x = x0; x < x1; x += step) {
      ++total;
      hits += test(x, y);
    }
  return total ? 100.0 * double(hits) / double(total) : 0.0;
}

// The measurements of one look, printed with a probe's verdict.
struct Measure {
  std::string text;
  double operator()(const char* name, double value) {
    char line[64];
    std::snprintf(line, sizeof line, "%s%s %.1f", text.empty() ? "" : ", ", name, value);
    text += line;
    return value;
  }
};

// The press-start line and the logo above it; the logo through scanlines.
bool TitlePress(const Shot& s, std::string& detail) {
  Measure m;
  const bool logo = m("logo", Share(s, PX(70), PY(84), PX(182), PY(116), 150, true, 4)) >= 15;
  const bool line = m("press line", Share(s, PX(75), PY(169), PX(180), PY(180), 150, true)) >= 4;
  const bool noMenu = m("menu", Share(s, 440, 500, 580, 550, 200, true)) < 5;
  const bool scan = m("scanlines", ScanlineDips(s, PX(70), PY(87), PX(182), PY(113))) >= 0.7;
  detail = m.text;
  return logo && line && noMenu && scan;
}

// The title's main menu with the given row highlighted: 0 Play, 1 Options,
// 2 Exit; the lower screen dark around it.
bool TitleMenu(const Shot& s, int row, std::string& detail) {
  Measure m;
  const double rows[3] = {m("play", Share(s, 470, 510, 555, 544, 200, true)),
                          m("options", Share(s, 445, 555, 580, 590, 200, true)),
                          m("exit", Share(s, 470, 600, 555, 634, 200, true))};
  const bool low = m("lower screen", Share(s, 0, 600, 1024, 760, 60, false, 4)) < 10;
  detail = m.text;
  bool ok = low && rows[row] >= 12;
  for (int i = 0; i < 3; ++i) ok = ok && (i == row || rows[i] < 3);
  return ok;
}

// A box across the middle of the screen: its top and bottom edges; the top
// may stand higher (down to highestTop) for a box that grows upwards.
bool MiddleBox(const Shot& s, Measure& m, int highestTop = 215) {
  const std::vector<int> bars = Bars(s, 400, 620);
  m("edges", double(bars.size()));
  if (bars.size() < 2) return false;
  m("top", bars.front() * 768.0 / s.height);
  return bars.front() >= Y(s, highestTop) && bars.front() <= Y(s, 265) && bars.back() >= Y(s, 505) &&
         bars.back() <= Y(s, 550);
}

// The pause menu with the given row highlighted: 0 Resume, 1 Options, 2 Quit.
bool PauseMenu(const Shot& s, int row, std::string& detail) {
  Measure m;
  const bool box = MiddleBox(s, m);
  const double rows[3] = {m("resume", Share(s, 440, 310, 585, 344, 200, true)),
                          m("options", Share(s, 430, 366, 595, 400, 200, true)),
                          m("quit", Share(s, 380, 422, 645, 456, 200, true))};
  detail = m.text;
  bool ok = box && rows[row] >= 10;
  for (int i = 0; i < 3; ++i) ok = ok && (i == row || rows[i] < 3);
  return ok;
}

// A Yes/No confirmation with the given answer highlighted. A question of
// up to three lines raises the panel's top by two lines of 42.
bool Confirm(const Shot& s, bool yes, std::string& detail) {
  Measure m;
  const bool box = MiddleBox(s, m, 215 - 2 * 42);
  const double y = m("yes", Share(s, 280, 420, 360, 456, 200, true));
  const double n = m("no", Share(s, 676, 420, 732, 456, 200, true));
  const double between = m("between", Share(s, 430, 415, 600, 460, 200, true));
  detail = m.text;
  return box && between < 3 && (yes ? y >= 10 && n < 5 : n >= 10 && y < 5);
}

// The three slot frames, one above the other down the screen: their bottom
// edges (the top edges are open for each slot's first line), two slots'
// pitch apart from the first to the last.
bool Slots(const Shot& s, std::string& detail) {
  const std::vector<int> bars = Bars(s, 200, 960);
  Measure m;
  m("edges", double(bars.size()));
  detail = m.text;
  return bars.size() >= 3 && bars.back() - bars.front() > Y(s, PY(100) - PY(0));
}

// The first slot's summary: its name and "no data" on the first row, or,
// for a saved game, the map's name on the second row and the counters
// (coins, keys, ammunition, bombs) below it and the saved player's hearts
// beside them.
bool SlotOne(const Shot& s, bool saved, std::string& detail) {
  std::string frames;
  const bool slots = Slots(s, frames);
  Measure m;
  const double time = m("name and time", Share(s, PX(60), PY(30), PX(235), PY(40), 150, true));
  const double map = m("map name", Share(s, PX(60), PY(40), PX(150), PY(47), 150, true));
  const double counters = m("counters", Share(s, PX(135), PY(51), PX(235), PY(70), 150, true));
  const double hearts = m("hearts", RedShare(s, PX(55), PY(51), PX(130), PY(70)));
  detail = frames + ", " + m.text;
  // A single heart left (a Skulker's blows on the way to a coin) shows about 2.
  return slots && time >= 3 &&
         (saved ? map >= 3 && counters >= 3 && hearts >= 1 : map < 1 && counters < 1 && hearts < 1);
}

// The level title card: its centred lines (the map's titles from y 72 to
// 111, the lives at 136) over a screen that is dark above them.
bool Card(const Shot& s, Measure& m) {
  const bool text = m("card text", Share(s, PX(95), PY(132), PX(160), PY(147), 150, true)) >= 1.5;
  const bool dark = m("upper screen", Share(s, PX(25), PY(22), PX(225), PY(68), 60, false, 4)) < 3;
  return text && dark;
}

// A room in play: the lower screen lit with tiles, the room drawn through
// scanlines, with no box and no title card over it.
bool Play(const Shot& s, std::string& detail) {
  Measure m;
  if (Card(s, m)) {
    detail = m.text;
    return false;
  }
  const bool tiles = m("lower screen", Share(s, PX(0), PY(182), PX(256), PY(227), 60, false, 4)) >= 30;
  const bool scan = m("scanlines", ScanlineDips(s, PX(0), PY(100), PX(256), PY(180))) >= 0.7;
  // A box keeps 16 room pixels from the picture's top and bottom; the room's
  // own top and bottom rows, lit or not, are left out.
  const std::vector<int> bars = Bars(s, 200, 960, PY(16), PY(226));
  const bool noBox = m("edges", double(bars.size())) <= 1;
  detail = m.text;
  return tiles && scan && noBox;
}

// Pixels of the Skulker's magenta.
double MagentaShare(const Shot& s, int x0, int y0, int x1, int y1) {
  return ShareOf(s, x0, y0, x1, y1, 2, [&](int x, int y) {
    const int r = s.R(x, y), g = s.G(x, y), b = s.B(x, y);
    return r > 120 && b > 120 && g < r - 60 && g < b - 60;
  });
}

// The deep blue of the sword lying at its place in the grotto's hall.
double SwordShare(const Shot& s) {
  return ShareOf(s, PX(95), PY(191), PX(113), PY(207), 2,
                 [&](int x, int y) { return s.B(x, y) > 150 && s.R(x, y) < 100 && s.G(x, y) < 100; });
}

// The caves' first room: blue brick floor under a dark cave (the flooded
// cellar below is lit by its water), no green, the floor running on under
// the lower right (the cellar below has its pit there).
bool Caves(const Shot& s, std::string& detail) {
  std::string room;
  const bool play = Play(s, room);
  Measure m;
  const bool floor = m("blue floor", HueShare(s, PX(0), PY(207), PX(256), PY(227), 2)) >= 25;
  const bool dark = m("lit cave", Share(s, PX(100), PY(40), PX(240), PY(120), 60, false)) < 40;
  const bool noGreen = m("green", HueShare(s, PX(0), PY(39), PX(256), PY(210), 1)) < 5;
  const bool openTop = m("blue ceiling", HueShare(s, PX(25), PY(13), PX(256), PY(27), 2)) < 10;
  const bool noPit = m("floor at the right", Share(s, PX(200), PY(210), PX(245), PY(227), 60, false)) >= 60;
  detail = room + ", " + m.text;
  return play && floor && dark && noGreen && openTop && noPit;
}

// The grotto's entry hall in play. Its brick ceiling and floor span the
// screen, so it is told from a box by its colours, not by its edges.
bool Grotto(const Shot& s, std::string& detail) {
  Measure m;
  if (Card(s, m)) {
    detail = m.text;
    return false;
  }
  const bool tiles = m("lower screen", Share(s, PX(0), PY(182), PX(256), PY(227), 60, false, 4)) >= 30;
  const bool scan = m("scanlines", ScanlineDips(s, PX(0), PY(100), PX(256), PY(180))) >= 0.7;
  const bool play = tiles && scan;
  const bool floor = m("blue floor", HueShare(s, PX(0), PY(207), PX(256), PY(227), 2)) >= 25;
  const bool ceiling = m("blue ceiling", HueShare(s, PX(20), PY(33), PX(250), PY(39), 2)) >= 30;
  const bool noGreen = m("green", HueShare(s, PX(0), PY(39), PX(256), PY(210), 1)) < 5;
  // No box over the hall: the status box's edges lie in its dark middle.
  const bool noBox = m("edges", double(Bars(s, 200, 560, 185, 420).size())) == 0;
  detail = m.text;
  return play && floor && ceiling && noGreen && noBox;
}

// A pixel the probes count as white: bright in every channel and nearly
// grey (the player, a skull, a flag, a spike's tip).
bool White(int r, int g, int b) {
  const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
  return lo > 150 && hi - lo < 50;
}

// What stands on the grotto hall's floor (room rows 156 to 175), one game
// column at a time: 'W' white (the player, the Skulker's skull, the flag,
// a spike's tip), 'M' the Skulker's magenta, 'G' the hermit's green, 'B'
// blue, '.' nothing; a column takes the first of these that at least four of
// its pixels show.
std::string HallFloor(const Shot& s) {
  std::string columns(256, '.');
  const int y0 = std::clamp(Y(s, PY(188)), 0, s.height), y1 = std::clamp(Y(s, PY(208)), 0, s.height);
  for (int gx = 0; gx < 256; ++gx) {
    const int x0 = std::clamp(X(s, PX(gx)), 0, s.width), x1 = std::clamp(X(s, PX(gx + 1)), 0, s.width);
    int white = 0, magenta = 0, green = 0, blue = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const int r = s.R(x, y), g = s.G(x, y), b = s.B(x, y);
        white += White(r, g, b);
        magenta += r > 120 && b > 120 && g < r - 60 && g < b - 60;
        green += g > 120 && g > r + 40 && g > b + 40;
        blue += b > 120 && b > r + 40;
      }
    columns[size_t(gx)] = white >= 4 ? 'W' : magenta >= 4 ? 'M' : green >= 4 ? 'G' : blue >= 4 ? 'B' : '.';
  }
  return columns;
}

// Within this of the Skulker's middle the player's does not step on towards
// it: their bodies touch at 10 apart, and a step (up to 7) and the
// Skulker's walk while the screen is read and the key goes out (up to 6 at
// 20 a second, in game time, which a slow frame rate slows) come before the
// next look. The coin, at the Skulker's west turn, is reached at 25 to 26
// while the Skulker walks the east end of its beat.
constexpr double kCavesSkulkerGap = 25.5;

// The rows of the room (0 at its top) from the highest to the lowest where
// the player's white shows in the caves' ladder, between its rails (room x
// 34 to 44, clear of the flag's pennant at 44): the longest run of such rows,
// gaps of up to 3 rows joined, so that the glint along the floor's top edge
// is passed over. False when none shows.
bool PlayerOnCavesLadder(const Shot& s, int& top, int& bottom) {
  top = bottom = -1;
  const int x0 = std::clamp(X(s, PX(34)), 0, s.width), x1 = std::clamp(X(s, PX(44)), 0, s.width);
  int runTop = -1, last = -100;
  for (int row = 0; row < 208; ++row) {
    const int y0 = std::clamp(Y(s, PY(row + 32)), 0, s.height),
              y1 = std::clamp(Y(s, PY(row + 33)), 0, s.height);
    int white = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) white += White(s.R(x, y), s.G(x, y), s.B(x, y));
    if (white < 3) continue;
    if (row - last > 4) runTop = row;
    last = row;
    if (top < 0 || last - runTop > bottom - top) {
      top = runTop;
      bottom = last;
    }
  }
  return top >= 0;
}

// A room in play, as its probe says, with both the Skulker and the player
// found on its floor: their places in x, and detail saying what was measured.
bool SkulkerAndPlayerOnFloor(const Shot& s, bool (*room)(const Shot&, std::string&),
                             bool (*playerAt)(const std::string&, double&), double& skulker, double& player,
                             std::string& detail) {
  std::string seen;
  const bool inRoom = room(s, seen);
  const std::string floor = HallFloor(s);
  const bool both = SkulkerAt(floor, skulker) && playerAt(floor, player);
  Measure m;
  m("skulker at", skulker);
  m("player at", player);
  detail = seen + ", " + m.text;
  return inRoom && both;
}

// The grotto's hall with both the Skulker and the player found on its floor.
bool SkulkerAndPlayerInHall(const Shot& s, double& skulker, double& player, std::string& detail) {
  return SkulkerAndPlayerOnFloor(s, Grotto, HallPlayerAt, skulker, player, detail);
}

// The caves' first room with both found on its floor, the player west of
// the Skulker.
bool PlayerWestOfCavesSkulker(const Shot& s, double& skulker, double& player, std::string& detail) {
  return SkulkerAndPlayerOnFloor(s, Caves, CavesPlayerAt, skulker, player, detail) && player < skulker;
}

// The caves' first room with the player found on its floor: his middle in
// x, and detail saying what was measured.
bool PlayerInCaves(const Shot& s, double& player, std::string& detail) {
  std::string room;
  const bool caves = Caves(s, room);
  const bool found = CavesPlayerAt(HallFloor(s), player);
  Measure m;
  m("player at", player);
  detail = room + ", " + m.text;
  return caves && found;
}

// The HUD's enemy bar at its upper right: the share of it that is red.
double EnemyBar(const Shot& s) { return RedShare(s, PX(184), PY(23), PX(250), PY(30)); }

// The grotto's hall with the Skulker (magenta) still on its floor; bar is
// the HUD's enemy bar, whole at about 57.
bool SkulkerThere(const Shot& s, double& bar, std::string& detail) {
  std::string hall;
  const bool grotto = Grotto(s, hall);
  Measure m;
  bar = m("enemy bar", EnemyBar(s));
  const bool there = m("skulker", MagentaShare(s, PX(0), PY(186), PX(220), PY(207))) >= 0.05;
  detail = hall + ", " + m.text;
  return grotto && there;
}

// The grotto's hall with no Skulker (magenta) on its floor and no enemy's
// health bar in the HUD.
bool SkulkerGone(const Shot& s, std::string& detail) {
  std::string hall;
  const bool grotto = Grotto(s, hall);
  Measure m;
  const bool gone = m("skulker", MagentaShare(s, PX(0), PY(186), PX(220), PY(207))) < 0.05;
  const bool noBar = m("enemy bar", EnemyBar(s)) < 1;
  detail = hall + ", " + m.text;
  return grotto && gone && noBar;
}

}  // namespace

double Share(const Shot& s, int x0, int y0, int x1, int y1, int threshold, bool bright, int step) {
  return ShareOf(s, x0, y0, x1, y1, step, [&](int x, int y) {
    return bright ? s.Luma(x, y) > threshold : std::max({s.R(x, y), s.G(x, y), s.B(x, y)}) > threshold;
  });
}

double RedShare(const Shot& s, int x0, int y0, int x1, int y1) {
  return ShareOf(s, x0, y0, x1, y1, 2, [&](int x, int y) { return s.R(x, y) > 150 && s.R(x, y) > s.G(x, y) + 60; });
}

double HueShare(const Shot& s, int x0, int y0, int x1, int y1, int channel) {
  return ShareOf(s, x0, y0, x1, y1, 4, [&](int x, int y) {
    const int c[3] = {s.R(x, y), s.G(x, y), s.B(x, y)};
    const int other = std::max(c[(channel + 1) % 3], c[(channel + 2) % 3]);
    return c[channel] > 100 && c[channel] > other + 40;
  });
}

double ColourShare(const Shot& s, int x0, int y0, int x1, int y1) {
  return ShareOf(s, x0, y0, x1, y1, 8, [&](int x, int y) {
    const int hi = std::max({s.R(x, y), s.G(x, y), s.B(x, y)}), lo = std::min({s.R(x, y), s.G(x, y), s.B(x, y)});
    return hi - lo > 80;
  });
}

std::vector<int> Bars(const Shot& s, int x0, int x1, int y0, int y1) {
  std::vector<int> bars;
  x0 = std::clamp(X(s, x0), 0, s.width);
  x1 = std::clamp(X(s, x1), 0, s.width);
  y0 = std::clamp(Y(s, y0), 0, s.height);
  y1 = std::clamp(Y(s, y1), 0, s.height);
  int last = -100;
  for (int y = y0; y < y1; ++y) {
    int lit = 0, total = 0;
    for (int x = x0; x < x1; x += 4) {
      ++total;
      lit += std::max({s.R(x, y), s.G(x, y), s.B(x, y)}) > 150;
    }
    if (total && lit * 2 > total) {
      if (y - last > 15) bars.push_back(y);
      last = y;
    }
  }
  return bars;
}

double ScanlineDips(const Shot& s, int x0, int y0, int x1, int y1) {
  x0 = std::clamp(X(s, x0), 0, s.width);
  x1 = std::clamp(X(s, x1), 0, s.width);
  y0 = std::clamp(Y(s, y0), 0, s.height);
  y1 = std::clamp(Y(s, y1), 0, s.height);
  std::vector<double> rows;
  for (int y = y0; y < y1; ++y) {
    double sum = 0;
    for (int x = x0; x < x1; x += 4) sum += s.Luma(x, y);
    rows.push_back(sum);
  }
  int dips = 0;
  for (size_t i = 2; i + 2 < rows.size(); ++i) {
    const double before = std::max(rows[i - 2], rows[i - 1]), after = std::max(rows[i + 1], rows[i + 2]);
    dips += rows[i] < 0.8 * std::min(before, after);
  }
  const double lines = double(y1 - y0) * 240.0 / double(s.height);
  return lines > 0 ? double(dips) / lines : 0.0;
}

double Difference(const Shot& a, const Shot& b, int x0, int y0, int x1, int y1) {
  if (a.width != b.width || a.height != b.height) return 255.0;
  x0 = std::clamp(X(a, x0), 0, a.width);
  x1 = std::clamp(X(a, x1), 0, a.width);
  y0 = std::clamp(Y(a, y0), 0, a.height);
  y1 = std::clamp(Y(a, y1), 0, a.height);
  double sum = 0;
  long count = 0;
  for (int y = y0; y < y1; y += 2)
    for (int x = x0; x < x1; x += 2) {
      sum += std::abs(a.R(x, y) - b.R(x, y)) + std::abs(a.G(x, y) - b.G(x, y)) + std::abs(a.B(x, y) - b.B(x, y));
      count += 3;
    }
  return count ? sum / double(count) : 0.0;
}

std::vector<Probe> ScreenProbes() {
  return {
      // The start-up notice: lines of text at the top, nothing below them.
      {"notice",
       [](const Shot& s, std::string& detail) {
         Measure m;
         const bool text = m("text", Share(s, 20, 15, 1000, 60, 120, true)) >= 8;
         const bool empty = m("below", Share(s, PX(0), PY(130), PX(256), PY(205), 60, false, 4)) < 1;
         const bool plain = m("colour", ColourShare(s, 0, 0, 1024, 480)) < 1;
         detail = m.text;
         return text && empty && plain;
       }},
      // The notice's skip prompt at the lower right: the band of its letters
      // on a line ending at (984, 736).
      {"notice_prompt",
       [](const Shot& s, std::string& detail) {
         Measure m;
         const bool text = m("text", Share(s, 20, 15, 1000, 60, 120, true)) >= 8;
         const bool prompt = m("prompt", Share(s, 700, 704, 990, 726, 150, true)) >= 12;
         detail = m.text;
         return text && prompt;
       }},
      // The notice ended: its text gone, and neither the title nor a box there.
      {"notice_gone",
       [](const Shot& s, std::string& detail) {
         Measure m;
         const bool noText = m("notice text", Share(s, 20, 15, 1000, 60, 120, true)) < 3;
         const bool noLogo = m("logo", Share(s, PX(70), PY(84), PX(182), PY(116), 150, true, 4)) < 5;
         const bool noBox = m("edges", double(Bars(s, 200, 960).size())) == 0;
         detail = m.text;
         return noText && noLogo && noBox;
       }},
      // An intro card's picture: colour over the upper screen (the notice
      // and the title have none).
      {"intro",
       [](const Shot& s, std::string& detail) {
         Measure m;
         const bool colour = m("colour", ColourShare(s, PX(0), PY(0), PX(256), PY(147))) >= 2;
         const bool noNotice = m("notice text", Share(s, 20, 15, 1000, 60, 120, true)) < 3;
         detail = m.text;
         return colour && noNotice;
       }},
      {"title_press", TitlePress},
      {"title_play", [](const Shot& s, std::string& d) { return TitleMenu(s, 0, d); }},
      {"title_options", [](const Shot& s, std::string& d) { return TitleMenu(s, 1, d); }},
      {"title_exit", [](const Shot& s, std::string& d) { return TitleMenu(s, 2, d); }},
      {"pause_resume", [](const Shot& s, std::string& d) { return PauseMenu(s, 0, d); }},
      {"pause_options", [](const Shot& s, std::string& d) { return PauseMenu(s, 1, d); }},
      {"pause_title", [](const Shot& s, std::string& d) { return PauseMenu(s, 2, d); }},
      {"confirm_no", [](const Shot& s, std::string& d) { return Confirm(s, false, d); }},
      {"confirm_yes", [](const Shot& s, std::string& d) { return Confirm(s, true, d); }},
      {"slots", Slots},
      // Slot 1's summary of a saved game whose hearts are three and full: a
      // red heart in each of the first three cells of its hearts row (eight
      // pixels a heart from x 64, at y 62) and none in the fourth.
      {"slot1_three_hearts",
       [](const Shot& s, std::string& detail) {
         std::string summary;
         const bool saved = SlotOne(s, true, summary);
         Measure m;
         bool ok = saved;
         for (int i = 0; i < 4; ++i) {
           const double red = m(i == 3 ? "fourth heart" : "heart",
                                RedShare(s, PX(64 + 8 * i), PY(62), PX(71 + 8 * i), PY(69)));
           ok = ok && (i < 3 ? red >= 20 : red < 3);
         }
         detail = summary + ", " + m.text;
         return ok;
       }},
      {"slot1_empty", [](const Shot& s, std::string& d) { return SlotOne(s, false, d); }},
      {"slot1_saved", [](const Shot& s, std::string& d) { return SlotOne(s, true, d); }},
      {"play", Play},
      // The overworld: fields of green around the avatar's path.
      {"overworld",
       [](const Shot& s, std::string& detail) {
         std::string room;
         const bool play = Play(s, room);
         Measure m;
         const bool green = m("green", HueShare(s, PX(0), PY(39), PX(256), PY(210), 1)) >= 25;
         detail = room + ", " + m.text;
         return play && green;
       }},
      {"caves", Caves},
      // The overworld with the grotto's cave mouth at the east end of the
      // path: its dark doorway where the path meets the trees at the right.
      {"grotto_mouth",
       [](const Shot& s, std::string& detail) {
         std::string room;
         const bool play = Play(s, room);
         Measure m;
         const bool green = m("green", HueShare(s, PX(0), PY(39), PX(256), PY(210), 1)) >= 25;
         const double lit = Share(s, PX(240), PY(130), PX(254), PY(142), 70, false);
         const bool mouth = m("doorway", 100.0 - lit) >= 50;
         detail = room + ", " + m.text;
         return play && green && mouth;
       }},
      // The overworld's fields have left the screen: hardly any of their
      // green is left (the fade into a cave mouth, or the room beyond it).
      {"fields_gone",
       [](const Shot& s, std::string& detail) {
         Measure m;
         const bool gone = m("green", HueShare(s, PX(0), PY(39), PX(256), PY(210), 1)) < 10;
         detail = m.text;
         return gone;
       }},
      // The grotto's entry hall: blue brick floor and ceiling, the cave dark
      // red between them, no green.
      {"grotto", Grotto},
      // The sword no longer lies on the hall's floor. The Skulker pacing over
      // its place hides it as well as taking it does: while its magenta
      // stands there, only the popup that tells how to strike, in the
      // window's foot, says it was taken.
      {"sword_taken",
       [](const Shot& s, std::string& detail) {
         std::string hall;
         const bool grotto = Grotto(s, hall);
         Measure m;
         const bool gone = m("sword", SwordShare(s)) < 1;
         const bool bare = m("skulker over it", MagentaShare(s, PX(95), PY(186), PX(113), PY(207))) < 0.05;
         const bool told = m("popup", Share(s, 16, 724, 400, 748, 150, true)) >= 3;
         detail = hall + ", " + m.text;
         return grotto && gone && (bare || told);
       }},
      // The status box open over the hall, listing the sword under its
      // heading: the fourth line of text in the box, its lines a line and a
      // quarter apart from row 64.
      {"status_sword",
       [](const Shot& s, std::string& detail) {
         Measure m;
         const bool floor = m("blue floor", HueShare(s, PX(0), PY(207), PX(256), PY(227), 2)) >= 25;
         const std::vector<int> bars = Bars(s, 200, 560, 185, 420);
         m("edges", double(bars.size()));
         const bool box = bars.size() >= 2 && bars.front() >= Y(s, 190) && bars.front() <= Y(s, 225);
         const bool item = m("item line", Share(s, 228, PY(94), 350, PY(102), 150, true)) >= 6;
         detail = m.text;
         return floor && box && item;
       }},
      // No Skulker (magenta) walks the hall's floor any more, and the HUD
      // shows no enemy's health bar at its upper right.
      {"skulker_gone", SkulkerGone},
      // The sword has struck the Skulker: its health bar in the HUD is no
      // longer whole (and not yet gone) while it still stands on the floor,
      // or the strikes have already taken it and its bar off the screen. On a
      // slow machine a hit's blink can hide the Skulker at every look between
      // the strikes that empty its bar; it was seen whole before the first.
      {"skulker_struck",
       [](const Shot& s, std::string& detail) {
         double bar = 0;
         if (SkulkerThere(s, bar, detail) && bar > 3 && bar < 45) return true;
         if (!SkulkerGone(s, detail)) return false;
         detail = "struck down already: " + detail;
         return true;
       }},
      // The Skulker, wherever it walks between the hall's hint walls, stands
      // east of the player further than the sword reaches: a step closer,
      // which also turns the player to face it, and the strikes that follow
      // it at once meet it on its walk up. The blade meets its body while
      // their centres are under 25 px apart, which this reading puts about
      // 2 px nearer; 22 leaves no gap where the script neither steps nor
      // lands a blow.
      // Not while either cannot be found (a hit's blink hides the player).
      {"skulker_out_of_reach",
       [](const Shot& s, std::string& detail) {
         double skulker = -1, player = -1;
         if (!SkulkerAndPlayerInHall(s, skulker, player, detail)) return false;
         return skulker <= 142 && player < skulker && skulker - player > 22;
       }},
      // A knock back has left the player by the hermit at the hall's west
      // door, where a strike would talk to him instead ("Interact" frobs
      // what lies 20 px ahead before it swings): his box reaches x 14, so
      // a player under 34 facing west talks, and under 40 leaves room for
      // this reading and for a touch's knock back between two strikes. A
      // step east, back towards the Skulker's walk, which never comes this
      // far (its middle stays east of 60, in the sword's reach from 40).
      // Not while either cannot be found.
      {"at_hermit",
       [](const Shot& s, std::string& detail) {
         double skulker = -1, player = -1;
         return SkulkerAndPlayerInHall(s, skulker, player, detail) && player < 40;
       }},
      // East of the Skulker's turn the player is out of its way: its body
      // stops at the hint wall at x 112, short of a player's box from x 118
      // on, and up to x 128 the sword still reaches it there. The fight is
      // best waited out there, facing west, striking as it walks up.
      // A touch from the west has knocked the player east past that stand,
      // towards the spikes (from x 158): a short step west, back to it,
      // which also turns the player to face the Skulker's walk back. Not
      // while either cannot be found.
      {"near_spikes",
       [](const Shot& s, std::string& detail) {
         double skulker = -1, player = -1;
         return SkulkerAndPlayerInHall(s, skulker, player, detail) && player > 128;
       }},
      // The player stands east of the Skulker's turn while it walks the far
      // west of its beat, and may be facing east (a knock back leaves him
      // facing as he was): a step east, past the stand, for the step back
      // west above to turn him; there is time for both before it walks back.
      {"skulker_far_west",
       [](const Shot& s, std::string& detail) {
         double skulker = -1, player = -1;
         return SkulkerAndPlayerInHall(s, skulker, player, detail) && player >= 118 && player <= 128 &&
                skulker < player - 36;
       }},
      // The Skulker has got past the player to the west on its beat (a knock
      // back or a walk through the player's blink): a step west turns the
      // player to face it. Not east of its turn, where a step would take him
      // back into its way, nor while either cannot be found.
      {"skulker_behind",
       [](const Shot& s, std::string& detail) {
         double skulker = -1, player = -1;
         return SkulkerAndPlayerInHall(s, skulker, player, detail) && skulker < player && player < 118;
       }},
      // The grotto's hall with the player standing at its flag, as a continue
      // from the game over or from the death checkpoint there puts it: the
      // player's white fills the flag's place on the floor, where the flag
      // alone shows its blue pole between the white of its pennant and of
      // the stone beside it.
      {"at_hall_flag",
       [](const Shot& s, std::string& detail) {
         std::string hall;
         const bool grotto = Grotto(s, hall);
         const std::string floor = HallFloor(s);
         Measure m;
         // The flag alone: 4 columns of white; with the player over it, 8.
         const double white = m("white at the flag", double(std::count(floor.begin() + 34, floor.begin() + 50, 'W')));
         detail = hall + ", " + m.text;
         return grotto && white >= 7;
       }},
      // The game-over card: its one line in the middle of a black screen, no
      // map titles above it and no lives line below.
      {"game_over",
       [](const Shot& s, std::string& detail) {
         Measure m;
         const bool text = m("game over", Share(s, PX(95), PY(118), PX(161), PY(129), 150, true)) >= 3;
         const bool upper = m("upper screen", Share(s, PX(25), PY(22), PX(225), PY(113), 60, false, 4)) < 1;
         const bool lower = m("lives line", Share(s, PX(60), PY(132), PX(196), PY(147), 60, false)) < 1;
         detail = m.text;
         return text && upper && lower;
       }},
      // The room under it, reached down the ladder: the ladder from the top
      // of the screen (its green rails over the flooded room's water), the
      // blue floor running on to the east wall.
      {"cellar",
       [](const Shot& s, std::string& detail) {
         Measure m;
         const bool ladder = m("ladder", HueShare(s, PX(32), PY(13), PX(46), PY(67), 1)) >= 10;
         const bool floor = m("blue floor", HueShare(s, PX(0), PY(210), PX(175), PY(227), 2)) >= 25;
         const bool east = m("floor to the east wall", HueShare(s, PX(200), PY(210), PX(245), PY(227), 2)) >= 25;
         detail = m.text;
         return ladder && floor && east;
       }},
      // In the caves with fewer hearts than the new game's three: the HUD's
      // hearts run from the top left, eight pixels apart from x 8, the first
      // still red, the third no longer whole. A heart's half is lost from its
      // right: the right of the third is dark at the first touch already,
      // while its left (a share of 17 over the whole heart's place) stays.
      {"hurt",
       [](const Shot& s, std::string& detail) {
         std::string room;
         const bool play = Play(s, room);
         Measure m;
         const bool floor = m("blue floor", HueShare(s, PX(0), PY(207), PX(256), PY(227), 2)) >= 25;
         const bool alive = m("first heart", RedShare(s, PX(4), PY(23), PX(12), PY(33))) >= 15;
         const bool lost = m("third heart's right", RedShare(s, PX(28), PY(23), PX(31), PY(33))) < 15;
         detail = room + ", " + m.text;
         return play && floor && alive && lost;
       }},
      // The player on the caves' ladder, climbing up from the cellar, wholly
      // above the floor (its top at room row 176) and below the ledge east
      // of the ladder (rows 128 to 136), where a step east leaves the ladder
      // for the floor. Held up, the climb goes on while the screen is read
      // and, on a slow machine, on to the ladder's top (row 112), from where
      // a step west leads onto the lintel over the way out and a walk east
      // along the ledge and off its end past the Skulker; taps end short of
      // that.
      {"caves_ladder_above_floor",
       [](const Shot& s, std::string& detail) {
         std::string room;
         const bool caves = Caves(s, room);
         int top = -1, bottom = -1;
         const bool seen = PlayerOnCavesLadder(s, top, bottom);
         Measure m;
         m("player's top", top);
         m("bottom", bottom);
         detail = room + ", " + m.text;
         return caves && seen && top >= 140 && bottom <= 173;
       }},
      // In the caves' first room, the player on the floor west of the
      // Skulker, where the walk to the coin and on to the Skulker starts.
      {"caves_player_west",
       [](const Shot& s, std::string& detail) {
         double skulker = -1, player = -1;
         return PlayerWestOfCavesSkulker(s, skulker, player, detail);
       }},
      // The player on the caves' floor over the ladder's shaft (room x 32
      // to 47), where Down takes him onto it: his body (10 wide) must
      // overlap the shaft, so his middle lies within x 27 to 52; these
      // bounds keep clear of both ends, and of the flag at x 24, which this
      // visit leaves untouched.
      {"caves_player_over_ladder",
       [](const Shot& s, std::string& detail) {
         double player = -1;
         return PlayerInCaves(s, player, detail) && player >= 31 && player <= 50;
       }},
      // Anything but the player found west of the shaft, where a step east
      // brings him over it: over it already, east of it (where nothing
      // should have taken him) or not to be found. A step east is taken
      // only on sight of him west of the shaft.
      {"caves_player_not_west_of_ladder",
       [](const Shot& s, std::string& detail) {
         double player = -1;
         return !(PlayerInCaves(s, player, detail) && player < 31);
       }},
      // The player back on the caves' floor by the sill of the way out,
      // west of the checkpoint a death returns to.
      {"caves_player_by_sill",
       [](const Shot& s, std::string& detail) {
         double player = -1;
         return PlayerInCaves(s, player, detail) && player < 20;
       }},
      // The Skulker is nearer the player than a step may take him: a step
      // back west, out of its way.
      {"caves_skulker_close",
       [](const Shot& s, std::string& detail) {
         double skulker = -1, player = -1;
         return PlayerWestOfCavesSkulker(s, skulker, player, detail) && skulker - player < kCavesSkulkerGap;
       }},
      // The walk east is not known to be clear: the player or the Skulker
      // cannot be found, or the player does not stand west of it, out of its
      // reach. The walk waits and looks again; it never steps into the
      // Skulker's reach on a guess.
      {"caves_walk_unclear",
       [](const Shot& s, std::string& detail) {
         double skulker = -1, player = -1;
         return !PlayerWestOfCavesSkulker(s, skulker, player, detail) || skulker - player < kCavesSkulkerGap;
       }},
      // The HUD counts a coin: the last digit of its coin count no longer
      // looks like the last digit of the key count beside it, which stays
      // at 0 (a mean luma difference of about 10 between two like digits,
      // above 60 between a 0 and a 3).
      {"coin_counted",
       [](const Shot& s, std::string& detail) {
         Measure m;
         const int x0 = X(s, 417), x1 = X(s, 436), y0 = Y(s, 107), y1 = Y(s, 121), dx = X(s, 94);
         double sum = 0;
         long count = 0;
         for (int y = std::max(y0, 0); y < std::min(y1, s.height); ++y)
           for (int x = std::max(x0, 0); x < x1 && x + dx < s.width; ++x, ++count)
             sum += std::abs(s.Luma(x, y) - s.Luma(x + dx, y));
         const double apart = m("coin digit against key digit", count ? sum / double(count) : 0.0);
         std::string room;
         const bool play = Play(s, room);
         detail = room + ", " + m.text;
         return play && apart > 35;
       }},
      {"card",
       [](const Shot& s, std::string& detail) {
         Measure m;
         const bool card = Card(s, m);
         detail = m.text;
         return card;
       }},
      // Play with the HUD's hearts at the upper left.
      {"hearts",
       [](const Shot& s, std::string& detail) {
         std::string room;
         const bool play = Play(s, room);
         Measure m;
         const bool hearts = m("hearts", RedShare(s, PX(4), PY(19), PX(80), PY(45))) >= 2;
         detail = room + ", " + m.text;
         return play && hearts;
       }},
      // Play has faded out (a death's fade to black, or a card after it):
      // the lower screen, where a room's tiles lie, is dark.
      {"faded",
       [](const Shot& s, std::string& detail) {
         Measure m;
         const bool dark = m("lower screen", Share(s, PX(0), PY(182), PX(256), PY(227), 60, false, 4)) < 5;
         detail = m.text;
         return dark;
       }},
      // A faded-out screen.
      {"dark",
       [](const Shot& s, std::string& detail) {
         Measure m;
         const bool dark = m("lit", Share(s, PX(0), PY(0), PX(256), PY(240), 60, false, 8)) < 2;
         detail = m.text;
         return dark;
       }},
  };
}

}  // namespace e2e
