#pragma once
// The dynamic quad buffers that fonts and glyph sets draw their queues with:
// four separate streams (positions of three floats, two texture coordinates
// of two floats each, a colour of four bytes) and a fixed index list of
// o, o+2, o+1, o+1, o+2, o+3 for the quad starting at vertex o. Used inside
// this folder only.

#include <cstdint>

#include "engine/core/math/NColor.h"

class NMesh;
class NVertBuf;

class NQuadBatch {
 public:
  // Gives the mesh new buffers for quads quads (positions and coordinates 0,
  // colours opaque black), freeing the ones it had.
  static void MakeBuffers(NMesh& mesh, int quads);
  // Frees them again.
  static void FreeBuffers(NMesh& mesh);

  // The mapped streams of the mesh's vertex buffer; all null (and ok()
  // false) when it has none or a stream could not be mapped.
  explicit NQuadBatch(NMesh& mesh);
  ~NQuadBatch();
  NQuadBatch(const NQuadBatch&) = delete;
  NQuadBatch& operator=(const NQuadBatch&) = delete;

  bool ok() const { return positions && texCoords && modCoords && colours; }
  // Writes one quad at vertex index vertex (a multiple of 4).
  void Write(int vertex, const float pos[12], const float tex[8], const float mod[8], NColor8 top,
             NColor8 bottom);
  // Unmaps the streams; the destructor does it too.
  void Unlock();

  float* positions = nullptr;
  float* texCoords = nullptr;
  float* modCoords = nullptr;
  uint8_t* colours = nullptr;

 private:
  NVertBuf* buffer = nullptr;
  bool locked = false;
};
