/*
 * Ties a named shader parameter to its handle in one technique pass and forwards typed values to
 * the renderer through that handle. Textures take a second path as well: the installed hook is
 * told which texture a mapping refers to, and told again when the mapping is cleared or destroyed.
 */
#include "engine/renderer/NShaderParams.h"

#include "engine/renderer/NRenderer.h"

// Null until a hook is installed, so each use tests it first.
NShaderParamMapping::BindTextureToParamFn NShaderParamMapping::BindTextureToParam = nullptr;

NShaderParamMapping::NShaderParamMapping(const char* name_, NGLObjectTechniquePass* pass_, EShaderParamType type_,
                                         int count_)
    : name(name_), type(type_), count(count_), pass(pass_) {
  // Looked up by name once, here; the setters then work from the handle alone.
  handle = NRenderer::GetInstance()->getShaderParamHandle(pass_, name_);
}

NShaderParamMapping::~NShaderParamMapping() {
  // Drops the record before the mapping goes, so that no pointer to a deleted mapping is kept
  // there.
  if (BindTextureToParam) BindTextureToParam(this, gNullStr);
}

void NShaderParamMapping::SetBoolValue(bool v) { NRenderer::GetInstance()->setShaderBool(handle, v); }
void NShaderParamMapping::SetBoolArrayValue(bool* v, unsigned n) {
  NRenderer::GetInstance()->setShaderBoolArray(handle, v, n);
}
void NShaderParamMapping::SetIntValue(int v) { NRenderer::GetInstance()->setShaderInt(handle, v); }
void NShaderParamMapping::SetIntArrayValue(int* v, unsigned n) {
  NRenderer::GetInstance()->setShaderIntArray(handle, v, n);
}
void NShaderParamMapping::SetFloatValue(float v) { NRenderer::GetInstance()->setShaderFloat(handle, v); }
void NShaderParamMapping::SetFloatArrayValue(float* v, unsigned n) {
  NRenderer::GetInstance()->setShaderFloatArray(handle, v, n);
}
void NShaderParamMapping::SetVectorValue(const NVec4& v) { NRenderer::GetInstance()->setShaderVector(handle, v); }
void NShaderParamMapping::SetVectorArrayValue(NVec4* v, unsigned n) {
  NRenderer::GetInstance()->setShaderVectorArray(handle, v, n);
}
void NShaderParamMapping::SetMatrixValue(const NMat4& v) { NRenderer::GetInstance()->setShaderMatrix(handle, v); }
void NShaderParamMapping::SetMatrixArrayValue(NMat4* v, unsigned n) {
  NRenderer::GetInstance()->setShaderMatrixArray(handle, v, n);
}

// Records the reference first, then sets the texture on the handle.
void NShaderParamMapping::SetStringValue(NHashedString textureName) {
  if (BindTextureToParam) BindTextureToParam(this, textureName);
  NRenderer::GetInstance()->setShaderTexture(handle, textureName);
}

void NShaderParamMapping::Clear() {
  if (BindTextureToParam) BindTextureToParam(this, gNullStr);
  NRenderer::GetInstance()->clearShaderParam(handle, type);
}

// The private default constructor avoids a second handle lookup. The copy shares handle and pass
// with the original, so it too depends on the pass staying alive, and it starts without a texture
// record of its own.
NShaderParamMapping* NShaderParamMapping::Clone() {
  NShaderParamMapping* copy = new NShaderParamMapping();
  copy->handle = handle;
  copy->name = name;
  copy->type = type;
  copy->count = count;
  copy->pass = pass;
  return copy;
}
