#include "engine/core/math/NVecMath.h"

#include <cstdlib>
#include <cstring>

NVec4 atov(const char* text) {
  NVec4 result;
  if (text == nullptr || text[0] == '\0') return result;
  float* components[4] = {&result.x, &result.y, &result.z, &result.w};
  const char* cursor = text;
  for (float* component : components) {
    *component = static_cast<float>(std::strtod(cursor, nullptr));
    // The next number starts after the next run of spaces, searched from the
    // start of this one; a number not followed by a space ends the text.
    const char* space = std::strchr(cursor, ' ');
    if (space == nullptr) break;
    while (*space == ' ') ++space;
    if (*space == '\0') break;
    cursor = space;
  }
  return result;
}
