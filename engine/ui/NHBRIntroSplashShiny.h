#pragma once
// The engine's default start-up splash: for 4.5 seconds the three-dimensional
// logo swings into view through a dolly-zoom camera, glowing, while the flat
// logo fades in over it and a stinger plays; the whole picture fades in and
// out through the pre-HUD fade. It answers the parameters its two materials
// leave to it, and ends through the splash base's hand-over.

#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NShaderParamInformant.h"
#include "engine/ui/NDefaultSplashCinematic.h"

class HBR_Mesh_Material;
class NMesh;
class NResSensCamera;

class NHBRIntroSplashShiny : public NDefaultSplashCinematic, public NShaderParamInformant {
 public:
  static constexpr float kDuration = 4.5f;
  // The stinger starts on the first update past this.
  static constexpr float kStingerTime = 0.2f;

  // 4.5 s (0 with any quick start), game-step ticks, blocks input,
  // skippable from the start with one press.
  NHBRIntroSplashShiny();
  // Everything the splash made is freed in Deinit.
  ~NHBRIntroSplashShiny() override = default;

  // Builds the logo quad and mesh, the camera and the stinger; the picture
  // starts faded out.
  void Init() override;
  bool Update(float time, float delta) override;
  // Fade back to 1, the hand-over, then everything freed.
  void Deinit(bool forced) override;

  // "wvpMat", "worldMat", "camPos", "MeshModColor" and "ModColor"; anything
  // else goes on down the chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The ramps at elapsed time E of a run of duration D.
  static float ProgressAt(float E, float D);
  static float ScreenFadeAt(float E, float D);
  static float MeshGlowAt(float E, float D);
  static float LogoColorAt(float E, float D);
  // The camera for an eased progress m: field of view in degrees, position
  // and the point looked at.
  static void CameraAt(float m, float& fieldOfView, NVec3& position, NVec3& target);

  NMesh* logoQuad = nullptr;
  NMesh* logoMesh = nullptr;
  NResSensCamera* camera = nullptr;
  bool stingerPlayed = false;

 private:
  HBR_Mesh_Material* meshMaterial = nullptr;  // owned by logoMesh
};
