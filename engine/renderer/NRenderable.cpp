#include "engine/renderer/NRenderable.h"

#include "engine/renderer/NRenderer.h"

NRenderableInterface::~NRenderableInterface() {
  if (NRenderer::Instance) NRenderer::Instance->RemoveRenderableFromAll(this);
}
