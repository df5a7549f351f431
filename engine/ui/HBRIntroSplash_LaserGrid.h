#pragma once
// A five-second logo splash of six full-screen layers, each in its own render
// group: a mottled star backdrop, a scrolling perspective laser grid, a
// horizon line, a glow behind the logo, the layered logo and a final flat
// logo. A stinger, the screen fade and every colour and zoom ramp run from one
// table of timing fractions. The splash answers what its six materials leave
// to it, and ends through the splash base's hand-over.

#include <initializer_list>

#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NShaderParamInformant.h"
#include "engine/renderer/NMaterial.h"
#include "engine/ui/NDefaultSplashCinematic.h"

class HBRIntroSplash_LaserGrid;
class NMesh;
class NResSensCamera;

// The timing table: every key is T0 + S x fraction.
struct LGITiming {
  float start = 0.2f;
  float endMargin = 0.05f;
  float span = 4.75f;
  float screenFadeIn[2] = {0.0f, 0.05f};
  float screenFadeOut[2] = {0.95f, 1.0f};
  // In from, in to, out from, out to.
  float meshGlow[4] = {0.0f, 0.4f, 0.55f, 0.85f};
  float logoColor[4] = {0.45f, 0.6f, 0.9f, 1.0f};
  float zoom[2] = {0.0f, 0.5f};
  float stinger = 0.05f;

  float Key(float fraction) const { return start + span * fraction; }
};

class HBRIntroSplash_LaserGrid : public NDefaultSplashCinematic, public NShaderParamInformant {
 public:
  static constexpr float kDuration = 5.0f;
  static constexpr int kLayerCount = 6;

  // 5 s (0 with any quick start), render-frame ticks, blocks input,
  // skippable from the start with one press.
  HBRIntroSplash_LaserGrid();
  ~HBRIntroSplash_LaserGrid() override = default;

  // The camera, the stinger, the picture faded out, and the six layers.
  void Init() override;
  bool Update(float time, float delta) override;
  // Fade back to 1, the hand-over, then everything freed.
  void Deinit(bool forced) override;

  // "wvpMat", "worldMat", "camPos", "MeshModColor", "ModColor",
  // "DeferMat_Glow" and "DeferMat_Logo"; anything else goes on down the chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The ramps at elapsed time E.
  float ScreenFadeAt(float E) const;
  // A ramp with keys (in from, in to, out from, out to).
  float RampAt(const float (&keys)[4], float E) const;
  // Scale(s) times Translation(0, 0.22 q, 0), s from `from` down by `drop`.
  NMat4 ZoomMatrixAt(float E, float from, float drop) const;
  // The materials' overall progress p (0 at T0, 1 at the duration less the
  // end margin) and the zoom progress z = p over the zoom's span.
  float OverallProgress() const;
  float ZoomProgress() const;
  // The camera's view-projection (identity without a camera).
  NMat4 ViewProjection() const;

  // The screen's shape as the layers scale by it: (x_a, y_a) keeps a square
  // square, held at 4:3 below it.
  static void AspectScale(float screenAspect, float& x, float& y);

  LGITiming timing;
  // Backdrop, grid, horizon, glow, logo, final logo.
  NMesh* layers[kLayerCount] = {};
  NResSensCamera* camera = nullptr;
  bool stingerPlayed = false;
};

// The layer materials: each loads its effect and textures when made, drops
// them when destroyed, and asks the splash for times and the camera.
class LGIMaterial : public NMaterial {
 public:
  // One texture: its file, the name it is loaded under and the shader
  // parameter that is answered with that name.
  struct Texture {
    const char* file;
    const char* name;
    const char* param;
  };
  LGIMaterial(HBRIntroSplash_LaserGrid* splash, const char* effect, const char* shaderName,
              std::initializer_list<Texture> textures);
  ~LGIMaterial() override;
  LGIMaterial(const LGIMaterial&) = delete;
  LGIMaterial& operator=(const LGIMaterial&) = delete;

  HBRIntroSplash_LaserGrid* splash = nullptr;  // not owned

 protected:
  // True when the mapping names one of the texture parameters, answered
  // with its texture's name.
  bool SetTextureParam(NShaderParamMapping* mapping) const;

 private:
  static constexpr int kMaxTextures = 5;
  NHashedString shader;
  NHashedString textureNames[kMaxTextures];
  NHashedString textureParams[kMaxTextures];
  int textureCount = 0;
};

class LGIMaterial_Backdrop : public LGIMaterial {
 public:
  explicit LGIMaterial_Backdrop(HBRIntroSplash_LaserGrid* splash);
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
  // The texture zoom about its centre for a shrink w of the view.
  static NMat4 UVZoom(float w, float xa, float ya);
};

class LGIMaterial_Grid : public LGIMaterial {
 public:
  explicit LGIMaterial_Grid(HBRIntroSplash_LaserGrid* splash);
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

class LGIMaterial_Horizon : public LGIMaterial {
 public:
  explicit LGIMaterial_Horizon(HBRIntroSplash_LaserGrid* splash);
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

class LGIMaterial_Glow : public LGIMaterial {
 public:
  explicit LGIMaterial_Glow(HBRIntroSplash_LaserGrid* splash);
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

class LGIMaterial_Logo : public LGIMaterial {
 public:
  explicit LGIMaterial_Logo(HBRIntroSplash_LaserGrid* splash);
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
  // The cross-fade from the third CRT layer through the second to the first
  // over the zoom progress z; the three always sum to 1.
  static void Weights(float z, float& w1, float& w2, float& w3);
};
