#pragma once
// Tangent space of triangle meshes: a tangent and a binormal per vertex from
// positions, normals and texture coordinates.

#include "engine/core/math/NVecMath.h"

// For every vertex, the first triangle of the index list that holds it gives
// its tangent and binormal, made orthogonal to its normal and normalised; the
// normal is normalised in place. A vertex no triangle holds keeps its tangent,
// binormal and normal. Only whole triangles count, and a triangle with a
// corner past the vertex count is passed over. A triangle whose texture
// coordinates span no area gives a zero tangent and binormal.
void FillTangentStreams(int vertexCount, int indexCount, unsigned short* indices, NVec3* positions,
                        NVec3* normals, NVec2* texcoords, NVec3* tangents, NVec3* binormals);
