#pragma once
// Integer geometry: a pair of coordinates and a rectangle, as room and cell
// positions travel. Plain value types; right and bottom are whatever the user
// says they are (the world takes them as exclusive).

#include <cstdint>

struct POINT {
  int32_t x = 0;
  int32_t y = 0;

  constexpr POINT() = default;
  constexpr POINT(int32_t x_, int32_t y_) : x(x_), y(y_) {}
  constexpr bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const POINT& o) const { return !(*this == o); }
};

struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  constexpr bool operator==(const RECT& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  constexpr bool operator!=(const RECT& o) const { return !(*this == o); }
};
