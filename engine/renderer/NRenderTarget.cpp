/*
 * Keeps an off-screen target's GPU objects in step with its record of size, format and name.
 * Construction stores the description first, then initTarget has the renderer make the objects and
 * lists the colour texture with the texture manager. Freeing runs the other way: the listing goes
 * first, then the objects. Drawing and copying are passed on to the renderer, which is created on
 * demand, while freeing uses it only if it still exists.
 */
#include "engine/renderer/NRenderTarget.h"

#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NTexMgr.h"

NRenderTarget::NRenderTarget(NHashedString name_, int width_, int height_, NTextureFormat format_, bool mips_,
                             bool depthStencil_) {
  ConstructExternally(name_, width_, height_, format_, mips_, depthStencil_);
}

NRenderTarget::~NRenderTarget() { free(false); }

void NRenderTarget::ConstructExternally(NHashedString name_, int width_, int height_, NTextureFormat format_,
                                        bool mips_, bool depthStencil_) {
  width = width_;
  height = height_;
  format = format_;
  mips = mips_;
  depthStencil = depthStencil_;
  // Cleared so that initTarget decides the name: a target made with gNullStr stays unnamed and is
  // not listed with the texture manager.
  name = gNullStr;
  drawnSinceMips = false;
  initTarget(name_, false);
}

void NRenderTarget::initTarget(NHashedString name_, bool external) {
  NRenderer::GetInstance()->initRenderTarget(this, framebuffer, colourTexture, depthStencilBuffer, external);
  // Moves on resets as well as on first creation, so contents kept from before can be told apart
  // from new ones.
  ++generation;
  if (!external && name_ != gNullStr) name = name_;
  if (name != gNullStr) NTexMgr::GetInstance()->registerRenderTargetTexture(colourTexture, name, this);
}

void NRenderTarget::free(bool external) {
  // Instance is tested here and below instead of calling GetInstance, so a target destroyed late
  // in shutdown does not bring a manager or renderer back to life.
  if (NTexMgr::Instance) NTexMgr::Instance->unloadTexture(name);
  if (NRenderer::Instance) {
    NRenderer::Instance->freeRenderTarget(this, framebuffer, colourTexture, depthStencilBuffer, external);
    return;
  }
  // No renderer, so no context: the GL names are gone, only records are left.
  NGLObjMgr::ReleaseObject(static_cast<NGLObject*>(colourTexture));
  NGLObjMgr::ReleaseObject(static_cast<NGLObject*>(depthStencilBuffer));
  NGLObjMgr::ReleaseObject(static_cast<NGLObject*>(framebuffer));
  framebuffer = colourTexture = depthStencilBuffer = nullptr;
}

void NRenderTarget::setAsActiveTarget() {
  NRenderer::GetInstance()->setRenderTarget(this);
  // Set on binding, not on an actual draw, so a target that was bound and left untouched counts as
  // drawn too.
  drawnSinceMips = true;
}

void NRenderTarget::setTargetAsTexture(const char* samplerName) {
  NRenderer::GetInstance()->setTextureToTarget(samplerName, framebuffer);
}

void NRenderTarget::CopyToBuffer(NColor8* buffer, unsigned byteCount) {
  NRenderer::GetInstance()->CopySurfaceToBuffer(colourTexture, buffer, byteCount);
}

void NRenderTarget::CopyToBuffer(NColor32f* buffer, unsigned byteCount) {
  NRenderer::GetInstance()->CopySurfaceToBuffer(colourTexture, buffer, byteCount);
}

void NRenderTarget::CopyFromBuffer(NColor8* buffer, unsigned byteCount) {
  NRenderer::GetInstance()->CopyBufferToSurface(colourTexture, buffer, byteCount);
}

void NRenderTarget::CopyFromBuffer(NColor32f* buffer, unsigned byteCount) {
  NRenderer::GetInstance()->CopyBufferToSurface(colourTexture, buffer, byteCount);
}
