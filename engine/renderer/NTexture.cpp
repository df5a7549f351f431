/*
 * Creates, fills and releases the GPU texture behind an NTexture. Files ending in ".dds" go
 * straight to the renderer, while ".bmp" files and software images pass through InitFromImage(),
 * which creates a one-level RGBA texture and copies the pixels in. Every release goes through
 * ReleaseGPU(), which leaves render target textures alone.
 */
#include "engine/renderer/NTexture.h"

#include <cstring>

#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NRenderer.h"

NTexture::NTexture(const char* path, NHashedString name_, PrepareFn prepare) {
  const size_t length = path ? std::strlen(path) : 0;
  // The last four characters are compared exactly, so "wall.dds" matches but "wall.DDS" does not.
  // A null path or one under four characters ends in the log line.
  const char* ending = length >= 4 ? path + length - 4 : "";
  if (std::strcmp(ending, ".dds") == 0) {
    NRenderer::GetInstance()->HandleDDSTexture(path, handle, width, height, levelCount, cubeMap);
  } else if (std::strcmp(ending, ".bmp") == 0) {
    NImage image;
    image.loadBMP(path);
    if (prepare) prepare(image);
    InitFromImage(image);
  } else {
    NLog("Texture %s: no reader for this file ending", PrintablePath(path ? path : "(null)").c_str());
  }
  name = name_;
  renderTarget = nullptr;
}

NTexture::NTexture(const NImage& image, NHashedString name_, PrepareFn prepare) {
  // Works on a copy, because prepare may change the pixels and InitFromImage() frees the image it
  // is given.
  NImage copy(image);
  if (prepare) prepare(copy);
  InitFromImage(copy);
  name = name_;
}

NTexture::NTexture(int width_, int height_, NTextureFormat format, NHashedString name_, bool mips, bool usage,
                   bool cubeMap_)
    : name(name_) {
  Init(width_, height_, format, mips, usage, cubeMap_);
}

// Size and level count are -1 because the wrapper is not told them; the target holds the real
// values.
NTexture::NTexture(void* handle_, NHashedString name_, NRenderTarget* target)
    : name(name_),
      handle(handle_),
      renderTarget(target),
      cubeMap(false),
      width(-1),
      height(-1),
      levelCount(-1) {}

NTexture::~NTexture() { ReleaseGPU(); }

void NTexture::InitFromImage(NImage& image) {
  Init(image.width, image.height, NTextureFormat_RGBA, false, false, false);
  // Without a GPU texture lock() returns null and the copy is skipped, but the image is still
  // freed below.
  if (unsigned char* pixels = lock(0)) {
    // Picture row 0 (the top) becomes the first row of texture data.
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const NColor8 c = image.getPixel(x, y);
        *pixels++ = c.r;
        *pixels++ = c.g;
        *pixels++ = c.b;
        *pixels++ = c.a;
      }
    }
    unlock(0);
  }
  image.free();
}

void NTexture::Init(int width_, int height_, NTextureFormat format, bool mips, bool usage, bool cubeMap_) {
  // Drops a texture from an earlier Init() before the handle is overwritten.
  ReleaseGPU();
  width = width_;
  height = height_;
  levelCount = -1;
  cubeMap = cubeMap_;
  const int levels = mips ? 0 : 1;
  NRenderer* renderer = NRenderer::GetInstance();
  if (cubeMap)
    renderer->CreateCubeMap(GetOptimalCubeMapSize(width, height), format, levels, usage, handle, levelCount);
  else
    renderer->CreateTexture(width, height, format, levels, usage, handle, levelCount, nullptr, 0, 0, false);
}

// Gives the largest power of two that fits the smaller side: 300 by 200 gives 128, since 64 <= 100
// doubles once more and 128 does not. Sides of zero or less give 1.
int NTexture::GetOptimalCubeMapSize(int width_, int height_) {
  const int smaller = width_ < height_ ? width_ : height_;
  int size = 1;
  while (size <= smaller / 2) size *= 2;
  return size;
}

unsigned char* NTexture::lock(unsigned level, bool flag) {
  if (!handle) return nullptr;
  return NRenderer::GetInstance()->LockTexture(handle, level, flag);
}

void NTexture::unlock(unsigned level) {
  if (handle) NRenderer::GetInstance()->UnlockTexture(handle, level);
}

void NTexture::free() {
  name = gNullStr;
  ReleaseGPU();
}

void NTexture::ReleaseGPU() {
  // A render target's texture belongs to the target. A cube-map file was
  // read as a 2D texture, which is released like any other.
  if (renderTarget || !handle) return;
  if (NRenderer::Instance) {
    NRenderer::Instance->FreeTexture(handle);
  } else {
    // The context went with the renderer; only the record is left.
    NGLObjMgr::ReleaseObject(static_cast<NGLObject*>(handle));
  }
  // Makes a second release harmless, as when the destructor runs after free().
  handle = nullptr;
}
