#pragma once
// What the end-to-end scripts look for on the X screen: the game's window
// fills the 1024 x 768 display, and its 256 x 240 picture lies in the middle
// of it on the modelled tube (curved, with scanlines) inside the monitor's
// housing. Each probe measures a few regions in screen pixels and says what
// it measured.

#include <string>
#include <vector>

#include "tests/e2e/GameSession.h"

namespace e2e {

// Share (0..100) of the sampled pixels in [x0, x1) x [y0, y1) that are lit:
// luma above the threshold (bright = true) or any channel above it.
double Share(const Shot& s, int x0, int y0, int x1, int y1, int threshold, bool bright, int step = 2);
// Share of pixels that are clearly red (the hearts), or strongly coloured.
double RedShare(const Shot& s, int x0, int y0, int x1, int y1);
double ColourShare(const Shot& s, int x0, int y0, int x1, int y1);
// Share of pixels where one channel (0 red, 1 green, 2 blue) leads the others.
double HueShare(const Shot& s, int x0, int y0, int x1, int y1, int channel);
// Rows across [x0, x1) where over half the pixels are lit, rows closer than
// 16 pixels joined: the top and bottom edges of frames and boxes; only rows
// in [y0, y1) when given.
std::vector<int> Bars(const Shot& s, int x0, int x1, int y0 = 0, int y1 = 768);
// Dark scanlines in a band: rows darker than both neighbours by a fifth,
// per line of the 240-line picture. About 1 under the tube, near 0 on a
// flat picture.
double ScanlineDips(const Shot& s, int x0, int y0, int x1, int y1);
// Mean absolute difference per channel over a region, sampled.
double Difference(const Shot& a, const Shot& b, int x0, int y0, int x1, int y1);

// Every probe the scripts name.
std::vector<Probe> ScreenProbes();

}  // namespace e2e
