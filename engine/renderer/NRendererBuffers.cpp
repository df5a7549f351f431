// Buffers, draw calls and uniform setters of NRenderer.
#include <GL/glew.h>

#include <cstring>

#include "engine/core/NLogger.h"
#include "engine/renderer/NGLApi.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NVertBuf.h"

// Gives each vertex or index buffer a GL name wrapped in an object that goes out as an untyped
// handle, and turns such handles back into GL calls. Drawing depends on order: a pass must be
// current before setVertexBuffer, because its attributes decide where the streams go, and
// setIndexBuffer must come before a draw, which takes its limit from indexCount. Work on an index
// buffer clears that state again through bindIndexTarget. The uniform setters write to the program
// in use, so they too belong after beginPass.
void NRenderer::CreateVertexBuffer(uint32_t size, bool dynamic, bool, void*& handle) {
  const uint32_t name = gl->GenBuffer();
  gl->BindBuffer(GL_ARRAY_BUFFER, name);
  gl->BufferData(GL_ARRAY_BUFFER, intptr_t(size), nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  handle = new NGLObjectVertexBuffer(name, dynamic);
}

void* NRenderer::LockVertexBuffer(void* handle, uint32_t, uint32_t, bool writeOnly, bool) {
  if (!handle) return nullptr;
  gl->BindBuffer(GL_ARRAY_BUFFER, static_cast<NGLObject*>(handle)->glName);
  void* data = gl->MapBuffer(GL_ARRAY_BUFFER, writeOnly ? GL_WRITE_ONLY : GL_READ_WRITE);
  // The mapping belongs to the buffer and not to the binding point, so the pointer stays usable
  // after this unbind until UnlockVertexBuffer.
  gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  return data;
}

void NRenderer::UnlockVertexBuffer(void* handle) {
  if (!handle) return;
  gl->BindBuffer(GL_ARRAY_BUFFER, static_cast<NGLObject*>(handle)->glName);
  gl->UnmapBuffer(GL_ARRAY_BUFFER);
  gl->BindBuffer(GL_ARRAY_BUFFER, 0);
}

void NRenderer::FreeVertexBuffer(void* handle) {
  if (!handle) return;
  NGLObject* object = static_cast<NGLObject*>(handle);
  gl->DeleteBuffer(object->glName);
  NGLObjMgr::ReleaseObject(object);
}

void NRenderer::CreateVertexDeclaration(const NVertStr* streams, int32_t count, void*& handle) {
  NGLObjectVertexDeclaration* declaration = new NGLObjectVertexDeclaration();
  for (int32_t i = 0; streams && i < count; ++i) declaration->elements.push_back(streams[i]);
  handle = declaration;
}

void NRenderer::FreeVertexDeclaration(void* handle) {
  NGLObjMgr::ReleaseObject(static_cast<NGLObject*>(handle));
}

// Binding any index buffer for its own work leaves element buffer 0 bound, so
// the remembered current index buffer no longer is: forget it, and the next
// setIndexBuffer binds again instead of drawing from client address 0.
void NRenderer::bindIndexTarget(uint32_t buffer) {
  gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  currentIndexBuffer = nullptr;
  indexCount = 0;
}

// The two flags come in the opposite order to CreateVertexBuffer's: here dynamic is the second
// one. Both are bool, so swapped arguments compile silently and change the usage hint.
void NRenderer::CreateIndexBuffer(uint32_t size, bool, bool dynamic, void*& handle) {
  const uint32_t name = gl->GenBuffer();
  bindIndexTarget(name);
  gl->BufferData(GL_ELEMENT_ARRAY_BUFFER, intptr_t(size), nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  bindIndexTarget(0);
  handle = new NGLObjectIndexBuffer(name, dynamic);
}

void* NRenderer::LockIndexBuffer(void* handle, uint32_t, uint32_t) {
  if (!handle) return nullptr;
  bindIndexTarget(static_cast<NGLObject*>(handle)->glName);
  void* data = gl->MapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_READ_WRITE);
  bindIndexTarget(0);
  return data;
}

void NRenderer::UnlockIndexBuffer(void* handle) {
  if (!handle) return;
  bindIndexTarget(static_cast<NGLObject*>(handle)->glName);
  gl->UnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
  bindIndexTarget(0);
}

void NRenderer::FreeIndexBuffer(void* handle) {
  if (!handle) return;
  NGLObject* object = static_cast<NGLObject*>(handle);
  // The remembered buffer refers to this object through its handle, so it is forgotten before the
  // object is released; draws then do nothing until setIndexBuffer binds another.
  if (currentIndexBuffer && currentIndexBuffer->handle == object) {
    currentIndexBuffer = nullptr;
    indexCount = 0;
  }
  gl->DeleteBuffer(object->glName);
  NGLObjMgr::ReleaseObject(object);
}

void NRenderer::setVertexBuffer(NVertBuf* buffer) {
  // The same buffer is skipped even if the pass has changed since, although the attribute
  // locations are those of a pass; forgetVertexBuffer makes the next call connect the streams
  // again.
  if (!buffer || buffer->vertexCount <= 0 || buffer == currentVertexBuffer) return;
  currentVertexBuffer = buffer;
  uint32_t enabled = 0;
  NGLObjectTechniquePass* pass = currentPass;
  for (int32_t i = 0; pass && i < buffer->streamCount && i < NVertBuf::kMaxStreams; ++i) {
    const StreamUsage usage = buffer->usages[i];
    if (usage < 0 || usage > StreamUsage_BlendWeight || !buffer->streamHandles[i]) continue;
    const NHashedString* attribute = pass->attributeMap(int32_t(usage));
    if (!attribute) continue;
    gl->BindBuffer(GL_ARRAY_BUFFER, buffer->streamHandles[i]->glName);
    int32_t& location = pass->attribLocations[usage];
    // The answer is kept in the pass, so a location already found is not asked for again. GL
    // answers -1 for an attribute the program does not use, and the test below drops it.
    if (location == NGLObjectTechniquePass::kLocationUnknown)
      location = gl->GetAttribLocation(pass->program(), attribute->getString());
    if (location >= 0 && location < 32) {
      enabled |= 1u << location;
      gl->EnableVertexAttribArray(uint32_t(location));
      int32_t size = buffer->elementSizes[i];
      // Element sizes are in bytes. Colours and blend indices have one byte per component, so 4
      // bytes give 4 components; the other usages are counted in 4-byte values, so 12 bytes give
      // 3.
      int32_t components = (usage == StreamUsage_Color || usage == StreamUsage_BlendIndices) ? size : size / 4;
      gl->VertexAttribPointer(uint32_t(location), components, GetStreamElementType(usage),
                              GetStreamElementNormalization(usage), 0, nullptr);
    }
    // VertexAttribPointer has already recorded the buffer for this attribute, so unbinding does
    // not disconnect it.
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  }
  // Attributes left on by an earlier buffer or pass would still read through their old pointers,
  // so those of the first 16 not set here are switched off.
  for (uint32_t l = 0; l < 16; ++l)
    if (!(enabled & (1u << l))) gl->DisableVertexAttribArray(l);
  enabledAttribMask = enabled;
  vertexCount = buffer->vertexCount;
}

void NRenderer::setIndexBuffer(NIndBuf* buffer) {
  if (!buffer || buffer->indexCount <= 0 || !buffer->handle || buffer == currentIndexBuffer) return;
  gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer->handle->glName);
  currentIndexBuffer = buffer;
  indexCount = buffer->indexCount;
}

// Every draw reads indices from the bound index buffer, so no call may ask for
// more than it holds, nor draw without one.
void NRenderer::render(int32_t triangles) {
  if (!currentIndexBuffer || indexCount <= 0) return;
  // A negative count means the whole index buffer. The product is taken in 64 bits so a large
  // count cannot overflow before the cap: with 36 indices, 10 triangles draw 30 and 20 ask for 60
  // but draw 36.
  int64_t n = triangles < 0 ? indexCount : int64_t(triangles) * 3;
  if (n > indexCount) n = indexCount;
  if (n > 0) gl->DrawElements(GL_TRIANGLES, int32_t(n), GL_UNSIGNED_SHORT, nullptr);
}

void NRenderer::renderLines(int32_t lines) {
  if (!currentIndexBuffer || indexCount <= 0) return;
  int64_t n = lines < 0 ? indexCount : int64_t(lines) * 2;
  if (n > indexCount) n = indexCount;
  if (n > 0) gl->DrawElements(GL_LINES, int32_t(n), GL_UNSIGNED_SHORT, nullptr);
}

void NRenderer::renderPoints(int32_t points) {
  if (!currentIndexBuffer || indexCount <= 0) return;
  // A negative count takes the vertex count of the last setVertexBuffer, not the index count as
  // above; 100 vertices over 60 indices still draw only 60 points.
  int64_t n = points < 0 ? vertexCount : points;
  if (n > indexCount) n = indexCount;
  if (n > 0) gl->DrawElements(GL_POINTS, int32_t(n), GL_UNSIGNED_SHORT, nullptr);
}

// ---- Uniforms ----

namespace {
NGLObjectShaderParamHandle* Param(void* handle) { return static_cast<NGLObjectShaderParamHandle*>(handle); }
}  // namespace

void NRenderer::setShaderInt(void* handle, int32_t value) {
  if (handle) gl->Uniform1i(Param(handle)->location(), value);
}

void NRenderer::setShaderIntArray(void* handle, const int32_t* values, uint32_t count) {
  if (handle && values) gl->Uniform1iv(Param(handle)->location(), int32_t(count), values);
}

void NRenderer::setShaderFloat(void* handle, float value) {
  if (handle) gl->Uniform1f(Param(handle)->location(), value);
}

void NRenderer::setShaderFloatArray(void* handle, const float* values, uint32_t count) {
  if (handle && values) gl->Uniform1fv(Param(handle)->location(), int32_t(count), values);
}

void NRenderer::setShaderVector(void* handle, const NVec4& v) {
  if (!handle) return;
  NGLObjectShaderParamHandle* p = Param(handle);
  // The type decides the call because GL refuses one whose component count differs from the
  // uniform's and leaves the old value in place.
  if (p->type == GL_FLOAT_VEC2)
    gl->Uniform2f(p->location(), v.x, v.y);
  else if (p->type == GL_FLOAT_VEC3)
    gl->Uniform3f(p->location(), v.x, v.y, v.z);
  else
    gl->Uniform4f(p->location(), v.x, v.y, v.z, v.w);
}

void NRenderer::setShaderVectorArray(void* handle, const NVec4* values, uint32_t count) {
  if (handle && values) gl->Uniform4fv(Param(handle)->location(), int32_t(count), &values[0].x);
}

void NRenderer::setShaderMatrix(void* handle, const NMat4& value) {
  if (!handle) return;
  NGLObjectShaderParamHandle* p = Param(handle);
  const float* m = value.m;
  if (p->type == GL_FLOAT_MAT2) {
    // The groups of four in m are cut down to the upper left corner: the 2x2 case skips elements 2
    // and 3, and the 3x3 case drops elements 3 and 7.
    const float v[4] = {m[0], m[1], m[4], m[5]};
    gl->UniformMatrix2fv(p->location(), 1, v);
  } else if (p->type == GL_FLOAT_MAT3) {
    const float v[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    gl->UniformMatrix3fv(p->location(), 1, v);
  } else {
    gl->UniformMatrix4fv(p->location(), 1, m);
  }
}

void NRenderer::setShaderMatrixArray(void* handle, const NMat4* values, uint32_t count) {
  if (handle && values) gl->UniformMatrix4fv(Param(handle)->location(), int32_t(count), values[0].m);
}

void NRenderer::setShaderBool(void* handle, bool value) {
  if (handle) gl->Uniform1i(Param(handle)->location(), value ? 1 : 0);
}

void NRenderer::setShaderBoolArray(void* handle, const bool* values, uint32_t count) {
  if (!handle || !values) return;
  NUtilVector<int32_t> ints;
  ints.setSize(count);
  for (uint32_t i = 0; i < count; ++i) ints[i] = values[i] ? 1 : 0;
  gl->Uniform1iv(Param(handle)->location(), int32_t(count), count ? &ints[0] : nullptr);
}

void NRenderer::setShaderTexture(void* handle, NHashedString texture) {
  if (!handle || texture == gNullStr || !TextureLookup) return;
  NRendererTextureInfo info;
  if (!TextureLookup(texture, info)) return;
  auto* textureParam = dynamic_cast<NGLObjectShaderTextureParamHandle*>(static_cast<NGLObject*>(handle));
  if (!textureParam) return;
  for (NGLObjectShaderParamHandle* samplerUniform : textureParam->samplers) {
    if (!samplerUniform || !samplerUniform->sampler) continue;
    const int32_t unit = samplerUniform->sampler->unit;
    gl->Uniform1i(samplerUniform->location(), unit);
    // Binding, mipmap building and the sampler states all act on the active unit, so the unit is
    // chosen first and the texture bound before the rest.
    gl->ActiveTexture(GL_TEXTURE0 + uint32_t(unit));
    gl->BindTexture(GL_TEXTURE_2D, info.glName);
    // Mipmaps of a render target are brought up to date when it is sampled; clearing the mark
    // keeps the next sampler in this loop from building them again.
    if (info.targetWithMipmaps && info.mipmapsDirty && *info.mipmapsDirty) {
      gl->Hint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
      gl->GenerateMipmap(GL_TEXTURE_2D);
      *info.mipmapsDirty = false;
    }
    UpdateTextureStates(samplerUniform->sampler->name, texture);
  }
}
