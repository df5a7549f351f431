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

void NBaseGame::OnRenderPipelineChanged() {
  static const NHashedString preHUDTexture("__TROV_PreHUD_Pass_Texture");
  static const NHashedString finalTexture("__TROV_Final_Pass_Texture");
  const bool highPerf = NAppReadBool(gNullStr, "HighPerfMode");
  if (NAppServices::SetPassVisible) {
    NAppServices::SetPassVisible(GetPreHUDPassName(), !highPerf);
    NAppServices::SetPassVisible(GetFinalPassName(), !highPerf);
  }
  if (NAppServices::SetPassTarget) {
    NAppServices::SetPassTarget(GetPreHUDRTSetterName(), highPerf ? gNullStr : preHUDTexture);
    NAppServices::SetPassTarget(GetFinalRTSetterName(), highPerf ? gNullStr : finalTexture);
    NAppServices::SetPassTarget(GetActualRTSetterName(), gNullStr);
  }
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
