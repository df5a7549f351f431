#pragma once
// A whole-number position on a grid: a column and a row, or a pixel.

#include <cstdint>

struct POINT {
  int32_t x = 0;
  int32_t y = 0;

  constexpr POINT() = default;
  constexpr POINT(int32_t x_, int32_t y_) : x(x_), y(y_) {}
  constexpr bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const POINT& o) const { return !(*this == o); }
};
