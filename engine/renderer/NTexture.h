#pragma once
// A texture held by name: read from a ".dds" or ".bmp" file, made from a
// software image, blank, or wrapping a render target's colour buffer. The
// GPU side is an NGLObjectTexture behind an untyped handle.

#include "engine/core/NHashedString.h"
#include "engine/renderer/NTextureFormat.h"

class NImage;
class NRenderTarget;

class NTexture {
 public:
  using PrepareFn = void (*)(NImage&);

  NTexture(const char* path, NHashedString name, PrepareFn prepare);
  NTexture(const NImage& image, NHashedString name, PrepareFn prepare);
  NTexture(int width, int height, NTextureFormat format, NHashedString name, bool mips, bool usage,
           bool cubeMap);
  // Wraps a render target's colour texture; the target owns the GPU objects.
  NTexture(void* handle, NHashedString name, NRenderTarget* target);
  virtual ~NTexture();
  NTexture(const NTexture&) = delete;
  NTexture& operator=(const NTexture&) = delete;

  void Init(int width, int height, NTextureFormat format, bool mips, bool usage, bool cubeMap);
  static int GetOptimalCubeMapSize(int width, int height);

  // Pixel memory of a level, 4 bytes per pixel of level 0's size; null
  // without a GPU texture.
  unsigned char* lock(unsigned level, bool flag = false);
  void unlock(unsigned level);
  void free();

  NHashedString name;
  void* handle = nullptr;
  NRenderTarget* renderTarget = nullptr;
  bool cubeMap = false;
  int width = 0;
  int height = 0;
  int levelCount = -1;

 private:
  // Uploads an image as one RGBA level, top row first.
  void InitFromImage(NImage& image);
  void ReleaseGPU();
};
