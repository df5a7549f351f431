/*
 * Builds the vertex and index buffers of a mesh made of quads, then lets a caller fill those quads
 * through mapped memory. MakeBuffers has to come first, because the constructor maps the four
 * streams it creates. Write then copies in one quad at a time, and Unlock or the destructor ends
 * the mapping. The batch only borrows the mesh's vertex buffer, so that buffer must not be
 * replaced or freed before the batch is unlocked.
 */
#include "engine/present2d/NQuadBatch.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NVertBuf.h"

namespace {
// Stream order of the buffers made here.
enum { kPosition = 0, kTexCoord0 = 1, kTexCoord1 = 2, kColour = 3 };
}  // namespace

void NQuadBatch::MakeBuffers(NMesh& mesh, int quads) {
  if (quads < 1) quads = 1;
  const int vertices = 4 * quads;
  std::vector<float> zeros3(size_t(vertices) * 3, 0.0f);
  std::vector<float> zeros2(size_t(vertices) * 2, 0.0f);
  std::vector<uint8_t> black(size_t(vertices) * 4, 0);
  // Every fourth byte is the alpha; the zero fill alone would leave the quads transparent.
  for (int v = 0; v < vertices; ++v) black[size_t(v) * 4 + 3] = 255;
  NVertStr streams[4];
  streams[kPosition] = {zeros3.data(), 12, StreamUsage_Position, true};
  streams[kTexCoord0] = {zeros2.data(), 8, StreamUsage_TexCoord0, true};
  streams[kTexCoord1] = {zeros2.data(), 8, StreamUsage(StreamUsage_TexCoord0 + 1), true};
  streams[kColour] = {black.data(), 4, StreamUsage_Color, true};
  std::vector<uint16_t> indices(size_t(quads) * 6);
  for (int q = 0; q < quads; ++q) {
    // For the second quad o is 4, which gives the triangles 4, 6, 5 and 5, 6, 7, joined along the
    // edge from 5 to 6.
    const uint16_t o = uint16_t(4 * q);
    const uint16_t pattern[6] = {
        o, uint16_t(o + 2), uint16_t(o + 1), uint16_t(o + 1), uint16_t(o + 2), uint16_t(o + 3)};
    std::memcpy(&indices[size_t(q) * 6], pattern, sizeof pattern);
  }
  mesh.AdoptBuffers(std::make_unique<NVertBuf>(streams, 4, vertices, true),
                    std::make_unique<NIndBuf>(indices.data(), int32_t(indices.size()), false));
}

void NQuadBatch::FreeBuffers(NMesh& mesh) { mesh.AdoptBuffers(nullptr, nullptr); }

NQuadBatch::NQuadBatch(NMesh& mesh) : buffer(mesh.vertexBuffer) {
  if (!buffer || buffer->streamCount < 4) return;
  locked = true;
  positions = static_cast<float*>(buffer->lockStream(kPosition, true, true));
  texCoords = static_cast<float*>(buffer->lockStream(kTexCoord0, true, true));
  modCoords = static_cast<float*>(buffer->lockStream(kTexCoord1, true, true));
  colours = static_cast<uint8_t*>(buffer->lockStream(kColour, true, true));
}

NQuadBatch::~NQuadBatch() { Unlock(); }

// The flag lets an explicit call be followed by the destructor without unmapping twice, and the
// nulled pointers turn a later Write into a no-op.
void NQuadBatch::Unlock() {
  if (!locked) return;
  locked = false;
  for (int s = 0; s < 4; ++s) buffer->unlockStream(s);
  positions = texCoords = modCoords = nullptr;
  colours = nullptr;
}

void NQuadBatch::Write(int vertex, const float pos[12], const float tex[8], const float mod[8], NColor8 top,
                       NColor8 bottom) {
  if (!ok()) return;
  // Offsets count elements: vertex 8 starts at float 24 here, at float 16 of both coordinate
  // streams and at byte 32 of the colours.
  std::memcpy(positions + size_t(vertex) * 3, pos, 12 * sizeof(float));
  std::memcpy(texCoords + size_t(vertex) * 2, tex, 8 * sizeof(float));
  std::memcpy(modCoords + size_t(vertex) * 2, mod, 8 * sizeof(float));
  const NColor8 colour[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; ++i) {
    uint8_t* c = colours + (size_t(vertex) + size_t(i)) * 4;
    c[0] = colour[i].r;
    c[1] = colour[i].g;
    c[2] = colour[i].b;
    c[3] = colour[i].a;
  }
}
