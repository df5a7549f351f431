#pragma once
// Small helpers the game frame's tests share.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NRTTIBase.h"

namespace frame_test {

inline NHashedString H(const char* text) { return NHashedString(text); }

// Whether the object behind the handle still lives.
inline bool Alive(NHandle handle) { return static_cast<NRTTIBase*>(handle) != nullptr; }

}  // namespace frame_test
