#pragma once
// A named render target's pixels on the current GL context: read back,
// cleared, and two pictures compared to the pixel.

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/NHashedString.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"

namespace target_pixels {

inline NRenderTarget* TargetNamed(const char* name) {
  NTexture* texture = NTexMgr::GetInstance()->get(NHashedString(name));
  return texture ? texture->renderTarget : nullptr;
}

inline const NGLObject* FramebufferOf(NRenderTarget* target) {
  return target ? static_cast<const NGLObject*>(target->framebuffer) : nullptr;
}

// A render target's texels as RGBA, bottom row first; empty when there is
// no such target.
inline std::vector<uint8_t> ReadTarget(const char* name, int& width, int& height) {
  NRenderTarget* target = TargetNamed(name);
  const NGLObject* framebuffer = FramebufferOf(target);
  if (!framebuffer) return {};
  width = target->width;
  height = target->height;
  std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer->glName);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return texels;
}

// Opaque black; false when there is no such target.
inline bool ClearTarget(const char* name) {
  NRenderTarget* target = TargetNamed(name);
  const NGLObject* framebuffer = FramebufferOf(target);
  if (!framebuffer) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->glName);
  glViewport(0, 0, target->width, target->height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

// Pixels whose colour differs, and the largest difference of a channel.
inline int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int& largest) {
  int differing = 0;
  largest = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    int most = 0;
    for (size_t k = 0; k < 3; ++k) most = std::max(most, std::abs(int(a[i + k]) - int(b[i + k])));
    differing += most > 0;
    largest = std::max(largest, most);
  }
  return differing;
}

}  // namespace target_pixels
