#include "engine/app/NAppInternal.h"
#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NVideoModes.h"

// The render set-up of the game object: the engine's pass tree, the final
// pass's viewport, the high-performance switch and the engine assets, which
// the 2D folder makes through the frame's entries.

void NBaseGame::CreateRenderPasses() {
  NAppLog("CreateRenderPasses");
  if (NAppServices::ApplyRenderPath) NAppServices::ApplyRenderPath("RenderPath_Engine.ndd");
}

void NBaseGame::SetViewports() {
  static const NHashedString pass("__TROV_Final_Pass_Viewport");
  static const NHashedString video = NAppName("Video");
  static const NHashedString fixedAspect = NAppName("FixedAspectRatio"), tate = NAppName("Tate");
  if (!NAppServices::SetPassViewport) return;
  NConfigFile* c = NConfigFile::GetInstance();
  NViewportFit fit;
  // A minimised window has no size to fit into; the viewport stays as it was.
  if (!FitFinalViewport(c->GetVariableValue_Float(video, fixedAspect), screenAspect,
                        c->GetVariableValue_Int(video, tate), windowWidth, windowHeight, fit))
    return;
  NAppServices::SetPassViewport(pass, fit.x, fit.y, fit.width, fit.height);
}

namespace {
const NHashedString& FinalTexture() {
  static const NHashedString name("__TROV_Final_Pass_Texture");
  return name;
}
}  // namespace

void NBaseGame::OnRenderPipelineChanged() {
  static const NHashedString preHUDTexture("__TROV_PreHUD_Pass_Texture");
  const bool highPerf = NAppReadBool(gNullStr, "HighPerfMode");
  finalCopySkipped = false;
  if (NAppServices::SetPassVisible) {
    NAppServices::SetPassVisible(GetPreHUDPassName(), !highPerf);
    NAppServices::SetPassVisible(GetFinalPassName(), !highPerf);
    NAppServices::SetPassVisible(GetHUDPassName(), true);
  }
  if (NAppServices::SetPassTarget) {
    NAppServices::SetPassTarget(GetPreHUDRTSetterName(), highPerf ? gNullStr : preHUDTexture);
    NAppServices::SetPassTarget(GetFinalRTSetterName(), highPerf ? gNullStr : FinalTexture());
    NAppServices::SetPassTarget(GetActualRTSetterName(), gNullStr);
  }
}

// The final pass copies the final target to the window unchanged while its
// viewport fills the window, nothing turns the picture, no filter changes it
// and the engine's HUD, menus and console draw nothing over the game's
// picture. Then everything drawn into the final target is drawn straight to
// the window instead, and the HUD pass, which would only clear the depth, is
// hidden: that saves two full-window clears and a copy a frame (on a software
// renderer about a tenth of the television picture's frame). The
// choice is made afresh every frame, so a menu or a filter brings the copy
// back from the frame it appears in.
void NBaseGame::ChooseFinalTarget() {
  static const NHashedString video = NAppName("Video"), highPerfMode = NAppName("HighPerfMode");
  static const NHashedString fixedAspect = NAppName("FixedAspectRatio"), tate = NAppName("Tate");
  if (!NAppServices::SetPassTarget || !NAppServices::SetPassVisible || !NAppServices::PassDrawsAnything ||
      !NAppServices::FinalPassChangesPicture)
    return;
  NConfigFile* c = NConfigFile::GetInstance();
  // High-performance mode already draws everything to the window.
  if (c->GetVariableValue_Bool(gNullStr, highPerfMode)) return;
  bool direct = c->GetVariableValue_Int(video, tate) == 0 && !NAppServices::FinalPassChangesPicture();
  if (direct) {
    NViewportFit fit;
    const float w = float(windowWidth), h = float(windowHeight);
    // Within half a pixel of the whole window.
    direct = FitFinalViewport(c->GetVariableValue_Float(video, fixedAspect), screenAspect, 0, windowWidth,
                              windowHeight, fit) &&
             fit.x * w < 0.5f && fit.y * h < 0.5f && (1.0f - fit.width) * w < 0.5f && (1.0f - fit.height) * h < 0.5f;
  }
  direct = direct && !NAppServices::PassDrawsAnything(GetHUDPassName()) &&
           !NAppServices::PassDrawsAnything(GetMenuPassName()) &&
           !NAppServices::PassDrawsAnything(GetConsolePassName());
  if (direct == finalCopySkipped) return;
  finalCopySkipped = direct;
  NAppServices::SetPassVisible(GetFinalPassName(), !direct);
  NAppServices::SetPassVisible(GetHUDPassName(), !direct);
  NAppServices::SetPassTarget(GetFinalRTSetterName(), direct ? gNullStr : FinalTexture());
}

void NBaseGame::PreLoadEngineAssets() {
  NAppLog("PreLoadEngineAssets");
  if (NAppServices::PreLoadEngineAssets) NAppServices::PreLoadEngineAssets();
}

void NBaseGame::LoadEngineAssets() {
  NAppLog("LoadEngineAssets");
  if (NAppServices::LoadEngineAssets) NAppServices::LoadEngineAssets();
}

void NBaseGame::UnloadEngineAssets() {
  if (NAppServices::UnloadEngineAssets) NAppServices::UnloadEngineAssets();
}
