#pragma once
// Sorting key of a renderer object that has no handle (shaders, techniques):
// handed out in the order the objects are made, so that the order in which a
// group draws never depends on where its objects lie in memory.

#include <cstdint>

uint32_t NextDrawOrderKey();
