#include "game/crt/CRTParams.h"

#include "engine/app/NConfigFile.h"
#include "engine/present2d/NCamera.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"

namespace crt {

const Names& N() {
  static const Names names;
  return names;
}

float Float(NHashedString section, NHashedString key) {
  return NConfigFile::GetInstance()->GetVariableValue_Float(section, key);
}

bool Bool(NHashedString section, NHashedString key) {
  return NConfigFile::GetInstance()->GetVariableValue_Bool(section, key);
}

NVec4 Vector(NHashedString section, NHashedString key) {
  return NConfigFile::GetInstance()->GetVariableValue_Vector(section, key);
}

int PictureWidth() {
  const VorlikGame* game = VorlikGame::Running();
  return game && game->ScreenWidth > 0 ? game->ScreenWidth : kDefaultPictureWidth;
}

void ScreenResolution(int& width, int& height) {
  const NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  if (game && game->screenWidth > 0 && game->screenHeight > 0) {
    width = game->screenWidth;
    height = game->screenHeight;
    return;
  }
  const NRenderer* r = NRenderer::Instance;
  if (r && r->backBufferWidth > 0 && r->backBufferHeight > 0) {
    width = r->backBufferWidth;
    height = r->backBufferHeight;
    return;
  }
  width = height = 1;
}

NVec4 RcpScreenResolution() {
  int w = 1, h = 1;
  ScreenResolution(w, h);
  return NVec4(1.0f / float(w), 1.0f / float(h), 0.0f, 0.0f);
}

NVec4 BloomScale(float b) {
  int w = 1, h = 1;
  ScreenResolution(w, h);
  return NVec4(b * float(h) / float(w), b, 0.0f, 0.0f);
}

float BackdropOpacity() { return NMenuMgr::Instance ? NMenuMgr::Instance->GetOpacityForBackdrop() : 0.0f; }

NHashedString ScenePicture() {
  const VorlikGame* game = VorlikGame::Running();
  return game && game->ScenePictureName != gNullStr ? game->ScenePictureName : WantedScenePicture();
}

NHashedString WantedScenePicture() {
  const Names& n = N();
  NConfigFile* config = NConfigFile::GetInstance();
  const bool smoothed =
      config && config->HasVariable(n.video, n.fxaa) && config->GetVariableValue_Int(n.video, n.fxaa) > 0;
  // The bloom's downsample reads the scene between screen pixels too, where
  // a game-frame-sized picture, read smoothly, holds other colours; it adds
  // to the picture only with the CRT simulation and a strength other than 0.
  const bool bloomed = CRTSimOn() && Float(n.crt, n.bloom) != 0.0f;
  if (smoothed || bloomed || FilmicScalar() > 0.0f) return n.preHUDTexture;
  // The flat picture adds no bloom; unfaded and undimmed, the pre-HUD copy
  // would change no pixel.
  const VorlikGame* game = VorlikGame::Running();
  const bool copyChangesNothing =
      game && !CRTSimOn() && game->screenFade == 1.0f && BackdropOpacity() == 0.0f;
  return copyChangesNothing ? n.cleanFrame : n.sceneFrame;
}

float FilmicScalar() {
  VorlikGame* game = VorlikGame::Running();
  return game ? game->GetModifiedFilmicScalar() : 0.0f;
}

bool CRTSimOn() {
  VorlikGame* game = VorlikGame::Running();
  return game && game->UseCRTSim();
}

void CameraDepths(float& nearPlane, float& invNearFar, NVec4& position) {
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  const NCamera* camera = game ? game->GetCamera() : nullptr;
  if (!camera) {
    nearPlane = 1.0f;
    invNearFar = 1.0f / (5000.0f - 1.0f);
    position = NVec4(-2.35f, 0.0f, 0.0f, 0.0f);
    return;
  }
  nearPlane = camera->nearClip;
  invNearFar = 1.0f / (camera->farClip - camera->nearClip);
  position = NVec4(camera->position.x, camera->position.y, camera->position.z, 0.0f);
}

bool SetCameraParam(NShaderParamMapping* mapping, bool withPosition) {
  const Names& n = N();
  const NHashedString param = mapping->name;
  if (param != n.nearPlaneDepth && param != n.invNearFarPlaneDepth && (!withPosition || param != n.camPos))
    return false;
  float nearPlane, invNearFar;
  NVec4 position;
  CameraDepths(nearPlane, invNearFar, position);
  if (param == n.nearPlaneDepth)
    mapping->SetFloatValue(nearPlane);
  else if (param == n.invNearFarPlaneDepth)
    mapping->SetFloatValue(invNearFar);
  else
    mapping->SetVectorValue(position);
  return true;
}

}  // namespace crt
