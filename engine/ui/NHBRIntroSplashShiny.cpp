/*
 * Drives a camera move, a mesh and a flat logo from one elapsed time, through static ramps that
 * depend only on E and D. Update pushes the mesh material's progress, the camera and the screen
 * fade, while SetParam supplies matrices and colours when the materials ask. The camera and both
 * meshes exist from Init to Deinit, so the code between tolerates a null camera or mesh material.
 */
#include "engine/ui/NHBRIntroSplashShiny.h"

#include <algorithm>
#include <cmath>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/present2d/NResolutionSensitive.h"
#include "engine/renderer/NM3D.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/ui/NHBRMaterial.h"
#include "engine/ui/NLogoSplashParts.h"

namespace {
const NHashedString& ShinyStinger() {
  static const NHashedString name("HBR Stinger");
  return name;
}
// Distance at which the final view is as high as the first one at 90 degrees.
constexpr float kFrameDistance = 2.3576908f;
}  // namespace

NHBRIntroSplashShiny::NHBRIntroSplashShiny() { logo_splash::SetUpTiming(*this, kDuration, kTickMaskGame); }

void NHBRIntroSplashShiny::Init() {
  NDefaultSplashCinematic::Init();
  logoQuad = logo_splash::NewLogoQuad();
  logo_splash::Show(logoQuad, new NHBRMaterial(), this, logo_splash::TitleScreenGroup());

  logoMesh = new NMesh();
  LoadM3D("hbr.m3d", *logoMesh);
  meshMaterial = new HBR_Mesh_Material();
  logo_splash::Show(logoMesh, meshMaterial, this, logo_splash::DefaultGroup());

  // This view lasts until the first Update, which replaces it with the one from CameraAt.
  camera = logo_splash::NewCamera(kHalfPi, NVec3(-0.425f, -0.0875f, kFrameDistance));

  if (NAppServices::LoadSound)
    NAppServices::LoadSound("hbr3.wav", ShinyStinger(), logo_splash::SoundEffectsGroup());
  logo_splash::SetScreenFade(0.0f);
}

bool NHBRIntroSplashShiny::Update(float time, float delta) {
  const bool running = NDefaultSplashCinematic::Update(time, delta);
  const float E = Elapsed, D = Duration;
  if (!stingerPlayed && E > kStingerTime) {
    // Set even when no sound service is present, so the start is tried once per splash.
    stingerPlayed = true;
    if (NAppServices::PlaySound) NAppServices::PlaySound(ShinyStinger());
  }
  const float h = ProgressAt(E, D);
  if (meshMaterial) meshMaterial->progress = h;
  if (camera) {
    float fov;
    NVec3 position, target;
    CameraAt(SmoothRamp(h), fov, position, target);
    camera->setFOV(fov);
    camera->setPos(position);
    camera->lookAt(target);
  }
  logo_splash::SetScreenFade(ScreenFadeAt(E, D));
  return running;
}

void NHBRIntroSplashShiny::Deinit(bool forced) {
  // By the end of a full run the fade has reached 0, and whatever the hand-over brings up would
  // start out black.
  logo_splash::SetScreenFade(1.0f);
  NDefaultSplashCinematic::Deinit(forced);
  if (NAppServices::UnloadSound) NAppServices::UnloadSound(ShinyStinger());
  // Cleared rather than deleted, since logoMesh owns the material and is freed just below.
  meshMaterial = nullptr;
  logo_splash::Free(logoQuad);
  logo_splash::Free(logoMesh);
  delete camera;
  camera = nullptr;
}

float NHBRIntroSplashShiny::ProgressAt(float E, float D) {
  // The camera move takes 40% of the run less a quarter second. For D = 4.5, g is 1.9, so progress
  // is 0.5 at 1.05.
  const float g = 0.2f + 0.4f * (D - 0.25f);
  if (E > g) return 1.0f;
  return std::clamp((E - 0.2f) / (g - 0.2f), 0.0f, 1.0f);
}

float NHBRIntroSplashShiny::ScreenFadeAt(float E, float D) {
  const float g = 0.2f + 0.4f * (D - 0.25f);
  float G;
  if (E <= g) {
    G = std::clamp((E - 0.2f) / (g - 0.2f), 0.0f, 1.0f);
  } else {
    // For D = 4.5 the picture rises from 0.2 to 1.9, holds until I = 3.175 and is gone at H =
    // 4.45, shortly before the run ends.
    const float H = D - 0.05f;
    const float I = H - 0.3f * (D - 0.25f);
    G = E < I ? 1.0f : std::clamp((E - H) / (I - H), 0.0f, 1.0f);
  }
  return SmoothRamp(G);
}

float NHBRIntroSplashShiny::MeshGlowAt(float E, float D) {
  // For D = 4.5 the glow peaks at 1.475 and is back to 0 at 2.75. Outside that span f is negative
  // when it goes to Ease.
  const float k = 0.3f * (D - 0.25f);
  const float a = 0.2f + k;
  const float f = E <= a ? (E - 0.2f) / (a - 0.2f) : ((a + k) - E) / k;
  return logo_splash::Ease(f);
}

float NHBRIntroSplashShiny::LogoColorAt(float E, float D) {
  const float k = 0.3f * (D - 0.25f);
  // For D = 4.5 the flat logo starts at about 1.16, while the mesh still brightens, and is full at
  // about 2.43, so the two cross over. It fades from 3.175 to 4.45, together with the screen.
  const float u = 0.2f + 0.225f * (D - 0.25f);
  float f;
  if (E <= 2.0f * k + 0.2f) {
    f = (E - u) / k;
  } else {
    const float H = D - 0.05f;
    f = E < H - k ? 1.0f : (H - E) / k;
  }
  return logo_splash::Ease(f);
}

void NHBRIntroSplashShiny::CameraAt(float m, float& fieldOfView, NVec3& position, NVec3& target) {
  fieldOfView = 120.0f - 115.0f * m;
  // Dividing by the tangent offsets the narrowing view, and the last factor lets the visible
  // height grow to its final size. The distance goes from about 0.42 at 120 degrees (m = 0) to
  // about 54 at 5 degrees (m = 1).
  const float s = kFrameDistance / std::tan(fieldOfView * kDegreesToRadians * 0.5f) * (0.31f + 0.69f * m);
  target = NVec3(-0.425f * m, -0.0875f * m, 0.0f);
  // (0, 0, s) as a row vector times the rotation about x by pi - pi m: the
  // camera swings from behind the logo round to its front.
  const float angle = kPi - kPi * m;
  // At m = 0 the angle is pi and the camera sits at negative z; at m = 1 it is 0 and the camera
  // looks from positive z.
  position = target + NVec3(0.0f, s * std::sin(angle), s * std::cos(angle));
}

bool NHBRIntroSplashShiny::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                    NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat"), kWorld("worldMat"), kCamPos("camPos"), kMeshMod("MeshModColor"),
      kMod("ModColor");
  const NHashedString& name = mapping->name;
  if (name == kWvp) {
    mapping->SetMatrixValue(camera ? camera->getViewProjMatrix() : NMat4());
    return true;
  }
  if (name == kWorld) {
    // The same matrix every time: the mesh itself stays still and the camera makes all the motion.
    mapping->SetMatrixValue(NMat4());
    return true;
  }
  if (name == kCamPos) {
    const NVec3 p = camera ? camera->position : NVec3(0.0f, 0.0f, 0.0f);
    mapping->SetVectorValue(NVec4(p.x, p.y, p.z, 0.0f));
    return true;
  }
  if (name == kMeshMod || name == kMod) {
    const float v = name == kMod ? LogoColorAt(Elapsed, Duration) : MeshGlowAt(Elapsed, Duration);
    mapping->SetVectorValue(NVec4(v, v, v, 1.0f));
    return true;
  }
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}
