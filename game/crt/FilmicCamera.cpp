// The game object's cameras and filmic presentation (declared in
// game/frame/VorlikGame.h).
#include "game/crt/FilmicCamera.h"

#include <cfloat>
#include <cmath>

#include "engine/app/NConfigFile.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NSubroutine.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/entity/NWander.h"
#include "engine/present2d/NCamera.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderer.h"
#include "engine/ui/NMenuMgr.h"
#include "game/crt/CRTParams.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/crt/VorlikPreHUDPassMaterial.h"
#include "game/frame/VorlikGame.h"

namespace {

// A missing manager counts as nothing running.
bool SubroutineRunning(const NHashedString& name) {
  const NSubroutineMgr* subroutines = NSubroutineMgr::Instance;
  return subroutines && subroutines->IsSubroutineRunning(name);
}

// The intro, the logo splashes and the attract mode show the filmed look too.
bool PresentationSequenceRunning() {
  static const NHashedString kNames[] = {
      NHashedString("Intro Splash Cinematic"), NHashedString("Intro Splash Cinematic (PUBLIC_TEST_BUILD)"),
      NHashedString("Vorlik Intro Sequence"), NHashedString("The Attract Mode")};
  for (const NHashedString& name : kNames)
    if (SubroutineRunning(name)) return true;
  return false;
}

// Keeps the half angle below 90 degrees, where its tangent is positive and finite: 200 becomes
// 179, whose half has a tangent of about 114.6.
float HeldFOV(float degrees) { return Clamp(degrees, filmic::kMinFOV, filmic::kMaxFOV); }

void SetUpGameCamera(VorResSensCamera& camera, float width) {
  camera.useWorldUp = false;
  camera.setUp(NVec3(0.0f, -1.0f, 0.0f));
  camera.setForward(NVec3(0.0f, 0.0f, 1.0f));
  camera.toggleOrthographic(true, VorResSensCamera::kViewHeight);
  camera.toggleOrthoQuantized(true);
  camera.setPos(NVec3(width * 0.5f, filmic::kRestY, filmic::kRestZ));
  // From z = -17 looking along +z, the clip range 1 to 33 shows depths -16 to 16, centred on z =
  // 0.
  camera.setNearClip(1.0f);
  camera.setFarClip(33.0f);
}

}  // namespace

bool VorlikGame::UseCRTSim() {
  const crt::Names& n = crt::N();
  return crt::Bool(n.crt, n.sim) && !crt::Bool(gNullStr, n.highPerfMode);
}

float VorlikGame::GetModifiedFilmicScalar() {
  if (!UseCRTSim()) return 0.0f;
  const crt::Names& n = crt::N();
  const NMenuMgr* menus = NMenuMgr::Instance;
  const int open = menus ? int(menus->Stack.size()) : 0;
  const bool opening = menus && menus->IsAnyMenuOpening();
  float s = 0.0f;
  if (open > 0 || opening || PresentationSequenceRunning()) {
    const float m = crt::Float(n.crt, n.cameraEffects);
    float a = menus ? menus->GetOpacity() : 1.0f;
    const float b = menus ? menus->GetOpacityForBackdrop() : 0.0f;
    if (menus && menus->IsTitleScreenOpen() && open == 1) a = 1.0f;
    if (open <= 0 && opening) a = menus->HACK_Vorlik_GetFilmicEffectOpacityForOpeningFrame();
    // Outside dev mode a second open menu zeroes only the menu's share, so the backdrop's opacity
    // carries the effects: backdrop 1 and strength 0.8 still give 0.8.
    if (crt::Bool(gNullStr, n.devMode)) {
      if (open >= 3) a = 1.0f;
    } else if (open >= 2) {
      a = 0.0f;
    }
    // Tested after the depth rules, so that closing a deep stack fades by the real opacity instead
    // of holding at 0 or 1.
    if (menus && menus->IsClosingAll()) a = menus->GetOpacity();
    // An active presentation never reads as off, whatever the strength.
    s = std::fmax(std::fmax(a, b) * m, 0.0001f);
  }
  static const NHashedString kGameOver("Game Over Card");
  if (const NSubroutineMgr* subroutines = NSubroutineMgr::Instance)
    if (auto* card = dynamic_cast<FilmicScalarOverride*>(subroutines->GetSubroutine(kGameOver)))
      card->OverrideFilmicScalar(s);
  // Comes last, so that neither the menus nor the card can change the forced strength.
  if (crt::Bool(n.crt, n.forceCameraEffects)) return crt::Float(n.crt, n.cameraEffects);
  return s;
}

// Blends the tangents of the half angles, which grow in step with the visible width, rather than
// the angles. For 60 and 90 degrees at s = 0.5 the tangents 0.577 and 1 average 0.789, which gives
// about 76.5 degrees, not 75.
float VorlikGame::GetEffectiveCameraFOV() {
  const crt::Names& n = crt::N();
  const float t0 = std::tan(HeldFOV(crt::Float(gNullStr, n.fov)) * 0.5f * kDegreesToRadians);
  const float t1 = std::tan(HeldFOV(crt::Float(n.crt, n.filmicFOV)) * 0.5f * kDegreesToRadians);
  const float s = GetModifiedFilmicScalar();
  return 2.0f * float(std::atan(double(t0 + s * (t1 - t0)))) * kRadiansToDegrees;
}

// Sets the distance to cot(h), so that distance times tan(h) is 1 and the plane x = 0 keeps its
// size on screen while the FOV changes: 60 degrees puts the camera at x = -1.732, 90 degrees at
// -1.
void VorlikGame::OnSetFOV() {
  NCamera* engineCamera = GetCamera();
  if (!engineCamera) return;
  const float h = GetEffectiveCameraFOV() * 0.5f * kDegreesToRadians;
  const float invSin = 1.0f / std::sin(h);
  const float d = std::cos(h) * invSin;
  engineCamera->setPos(NVec3(-d, 0.0f, 0.0f));
  // A wide view brings the camera closer than 1, so the near plane moves in to stay in front of x
  // = 0: at 120 degrees d is 0.577 and near about 0.572.
  engineCamera->setNearClip(std::fmin(1.0f, 0.99f * d));
  engineCamera->setFarClip(d + 10.0f);
}

// Wanderer 0 drives yaw and pitch, 1 roll and 2 zoom. Without force a scalar of 0 ends the work
// once the camera is straightened; with force the FOV and distance are set again even then.
void VorlikGame::UpdateWandering(bool force) {
  NCamera* engineCamera = GetCamera();
  // Last frame's turns are undone first, so they never add up.
  if (engineCamera) {
    engineCamera->setForward(NVec3(1.0f, 0.0f, 0.0f));
    engineCamera->setUp(NVec3(0.0f, 0.0f, 1.0f));
  }
  const float s = GetModifiedFilmicScalar();
  if (!engineCamera || !Wanderers[0] || (!(s > 0.0f) && !force)) return;

  const crt::Names& n = crt::N();
  const float speed = crt::Float(n.crt, n.shakyCamSpeed);
  const float power = crt::Float(n.crt, n.shakyCamPower);
  // Direction and strength are kept apart. A wander of (0.3, 0.4) has length 0.5 and direction 2;
  // at s = 1 and power 2 its magnitude is 0.25, so yaw gets 0.3 * 2 * 0.25 = 0.15 of turn.
  float x[3] = {}, y[3] = {}, magnitude[3] = {}, direction[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (!Wanderers[i]) continue;
    Wanderers[i]->Speed = speed;
    const NVec2 w = Wanderers[i]->GetWander();
    x[i] = w.x;
    y[i] = w.y;
    const float length = std::sqrt(x[i] * x[i] + y[i] * y[i]);
    // A still generator moves nothing, whatever power is typed at the
    // console (0 to a power below 0 would be infinite).
    magnitude[i] = length > 0.0f ? std::pow(length * s, power) : 0.0f;
    // A zero vector has no direction.
    const float inverse = 1.0f / length;
    direction[i] = inverse <= FLT_MAX ? inverse : 0.0f;
  }

  const float te = std::tan(GetEffectiveCameraFOV() * 0.5f * kDegreesToRadians);
  const float tdef = std::tan(GetDefaultCameraFOV() * 0.5f * kDegreesToRadians);
  const float k = te / tdef;
  const float zoom = float(std::atan(
      double((1.0f + magnitude[2] * x[2] * direction[2] * 0.025f * crt::Float(n.crt, n.shakyCamFOV)) * te)));
  const float turn = kTwoPi * 0.001f * crt::Float(n.crt, n.shakyCam) * k;
  engineCamera->adjustYaw(x[0] * direction[0] * magnitude[0] * turn);
  engineCamera->adjustPitch(y[0] * direction[0] * magnitude[0] * turn);
  engineCamera->adjustRoll(x[1] * direction[1] * magnitude[1] * kTwoPi * 0.0025f *
                           crt::Float(n.crt, n.shakyCamRoll));
  engineCamera->setFOV(2.0f * zoom * kRadiansToDegrees);
  // Takes its distance from the effective FOV without the wander's zoom, so the zoom shows instead
  // of being cancelled.
  OnSetFOV();
}

void VorlikGame::ResetGameCameras() {
  const NVec3 rest(float(crt::PictureWidth()) * 0.5f, filmic::kRestY, filmic::kRestZ);
  for (VorResSensCamera* camera : {DefaultGameCamera.get(), SecondGameCamera.get()})
    if (camera) camera->setPos(rest);
}

void VorlikGame::ConfigCallback_CameraEffects() {
  VorlikGame* game = VorlikGame::Running();
  NRenderer* renderer = NRenderer::Instance;
  if (!game || !renderer) return;
  NRenderPassInterface* pass = renderer->GetRenderPass<NRenderPassInterface>(crt::N().cameraEffectsPass);
  // The 0.0001 floor in GetModifiedFilmicScalar keeps the pass drawn while a menu fades in from
  // opacity 0.
  if (pass) pass->visible = game->GetModifiedFilmicScalar() > 0.0f;
}

void VorlikGame::PreOpenMenu() {
  ConfigCallback_CameraEffects();
  if (VorlikGame* game = VorlikGame::Running()) game->UpdateWandering(true);
}

void VorlikGame::PostMenuMessages() {
  ConfigCallback_CameraEffects();
  // Forced because closing the last menu can drop the scalar to 0, where an unforced call would
  // leave the filmic FOV in place.
  if (VorlikGame* game = VorlikGame::Running()) game->UpdateWandering(true);
}

NCamera* VorlikGame::GetDefaultCameraForComponents() {
  return DefaultGameCamera.get();
}

NMaterial* VorlikGame::GetNewPreHUDPassMaterial() {
  const crt::Names& n = crt::N();
  return new VorlikPreHUDPassMaterial(NConfigFile::GetInstance()->GetVariableValue_Int(n.video, n.fxaa));
}

void VorlikGame::CreateCameraAssets() {
  // Clears an earlier set first, so a second call does not bind the menu delegates twice.
  DeleteCameraAssets();
  // The manager draws a backdrop, so it is made here only on a running renderer.
  NMenuMgr* menus = NMenuMgr::Instance;
  if (!menus && NRenderer::Instance && NRenderer::Instance->initialised) menus = NMenuMgr::GetInstance();
  if (menus) {
    menus->PostMenuMessagesDelegate.add(&PostMenuMessages);
    menus->PreOpenMenuDelegate.add(&PreOpenMenu);
  }

  // The engine camera looks along +x at the screen model standing at x = 0.
  if (NCamera* engineCamera = GetCamera()) {
    engineCamera->useWorldUp = false;
    engineCamera->setUp(NVec3(0.0f, 0.0f, 1.0f));
    engineCamera->setNearClip(1.0f);
    engineCamera->setFarClip(5000.0f);
    engineCamera->setTargetAspectRatio(1.3333330f);
    engineCamera->setPos(NVec3(-2.35f, 0.0f, 0.0f));
    engineCamera->setForward(NVec3(1.0f, 0.0f, 0.0f));
    OnSetFOV();
  }

  for (std::unique_ptr<NWander>& wander : Wanderers) wander = std::make_unique<NWander>();

  const float width = float(crt::PictureWidth());
  DefaultGameCamera =
      std::make_unique<VorResSensCamera>(kHalfPi, width / VorResSensCamera::kViewHeight, 0.1f, 100.0f);
  SecondGameCamera =
      std::make_unique<VorResSensCamera>(kHalfPi, width / VorResSensCamera::kViewHeight, 0.1f, 100.0f);
  SetUpGameCamera(*DefaultGameCamera, width);
  SetUpGameCamera(*SecondGameCamera, width);
}

void VorlikGame::DeleteCameraAssets() {
  // Uses Instance rather than GetInstance, so that taking down does not make a menu manager.
  if (NMenuMgr* menus = NMenuMgr::Instance) {
    menus->PostMenuMessagesDelegate.remove(&PostMenuMessages);
    menus->PreOpenMenuDelegate.remove(&PreOpenMenu);
  }
  DefaultGameCamera.reset();
  SecondGameCamera.reset();
  for (std::unique_ptr<NWander>& wander : Wanderers) wander.reset();
}
