#pragma once
// The four-corner quads the game builds in code: two streams (positions as
// three floats, texture coordinates as two), 4 vertices and the indices
// 0, 1, 2, 0, 2, 3. The corners go counterclockwise from the one at texture
// coordinate (0, 1), so the picture stands upright when the first corner is
// the bottom left.

#include "engine/core/math/NVecMath.h"

class NMesh;

namespace crt {

// Gives the mesh new buffers of that quad; false (mesh unchanged) when the
// renderer refuses them.
bool FillQuadMesh(NMesh& mesh, const NVec3 (&corners)[4]);

// (0, 0, 0) to (1, 1, 0): placed and sized by its material.
bool FillUnitQuad(NMesh& mesh);

// The unit square with the rectangle (left, bottom) to (right, top) cut out
// of it: four quads of the frame around the hole, each corner's texture
// coordinates its (x, y). A hole that does not lie inside the square leaves
// the whole square. False (mesh unchanged) when the renderer refuses the
// buffers.
bool FillFrameMesh(NMesh& mesh, float left, float bottom, float right, float top);

}  // namespace crt
