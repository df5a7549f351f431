/*
 * Resolves a technique's name to its compiled handle once, during construction; a name without
 * text leaves the handle null.
 */
#include "engine/renderer/NTechnique.h"

#include "engine/renderer/NDrawOrder.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"

NTechnique::NTechnique(NShader* shader_, NHashedString name_) : shader(shader_), name(name_), drawOrder(NextDrawOrderKey()) {
  const char* text = name_.getString();
  techniqueHandle = text ? NRenderer::GetInstance()->getShaderTechniqueHandle(shader_, text) : nullptr;
}
