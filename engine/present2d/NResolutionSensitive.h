#pragma once
// Objects that follow the size of the screen. Each registers with the game
// object while it lives and is told the new game screen size whenever the
// frame sets the screen resolution: full-screen quads, render targets sized
// as a share of the screen, and cameras whose aspect ratio follows it.

#include "engine/core/NHashedString.h"
#include "engine/present2d/NCamera.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NTextureFormat.h"

class NResolutionSensitive {
 public:
  // Enters the game object's registry once.
  NResolutionSensitive();
  // Leaves it; with no game object left there is nothing to leave.
  virtual ~NResolutionSensitive();
  NResolutionSensitive(const NResolutionSensitive&) = delete;
  NResolutionSensitive& operator=(const NResolutionSensitive&) = delete;

  // The new game screen size in game pixels.
  virtual void ResolutionChanged(int width, int height) = 0;

  // The game screen size and the window size of the game object now; the
  // renderer's back buffer when there is no game object, else 0.
  static void GetScreenSize(int& width, int& height);
  static void GetWindowSize(int& width, int& height);
};

// A quad over the whole screen, rebuilt when the screen size changes. The
// scales are shares of the size handed to the quad generator; the quad spans
// clip space whatever its size.
class NResSensQuad : public NMesh, public NResolutionSensitive {
 public:
  NResSensQuad();
  NResSensQuad(float scaleX, float scaleY, bool useWindowSize);
  ~NResSensQuad() override;

  void CreateBuffers(int width, int height);
  void DestroyBuffers();
  void SetScale(float scaleX, float scaleY);
  // value x scale, cut toward zero.
  int ScaleX(int value) const;
  int ScaleY(int value) const;
  void ResolutionChanged(int width, int height) override;

  float scaleX = 1.0f;
  float scaleY = 1.0f;
  // Sized to the window in real pixels instead of the game screen.
  bool useWindowSize = false;
};

// A render target whose size is a share of the screen. A change of screen
// only stores the new size; the renderer re-creates its targets at their
// stored sizes when it is next reset.
class NResSensTarget : public NRenderTarget, public NResolutionSensitive {
  NRTTI_DECLARE(NResSensTarget, NRenderTarget)

 public:
  // Neither side is ever below one pixel or above this.
  static constexpr int kMaxSide = 8192;

  NResSensTarget(NHashedString name, NTextureFormat format, bool mips, bool depthStencil);
  NResSensTarget(float scaleX, float scaleY, NHashedString name, NTextureFormat format, bool mips,
                 bool depthStencil);
  ~NResSensTarget() override;

  int ScaleX(int value) const;
  int ScaleY(int value) const;
  void ResolutionChanged(int width, int height) override;

  float scaleX = 1.0f;
  float scaleY = 1.0f;
};

// A camera whose aspect ratio follows the screen.
class NResSensCamera : public NCamera, public NResolutionSensitive {
 public:
  NResSensCamera(float fieldOfView, float aspectRatio, float nearClip, float farClip);
  ~NResSensCamera() override;

  void ResolutionChanged(int width, int height) override;
};
