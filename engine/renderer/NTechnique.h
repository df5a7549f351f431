#pragma once
// A named technique of a shader and the compiled technique behind it.

#include <cstdint>

#include "engine/core/NHashedString.h"

class NShader;

class NTechnique {
 public:
  // Finds the compiled technique of that name; null handle when the effect
  // has none.
  NTechnique(NShader* shader, NHashedString name);

  NShader* shader = nullptr;
  NHashedString name;
  void* techniqueHandle = nullptr;
  // Where it sorts among techniques when a group is drawn.
  const uint32_t drawOrder;
};
