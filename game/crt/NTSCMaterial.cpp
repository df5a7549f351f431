/*
 * Supplies the shader that recolours the finished frame through the colour cube. The constructor
 * loads the shader and borrows the cube from the running game; SetParam then answers shader
 * parameters by name, reading the blend setting at each request, and passes other names to
 * NMaterial.
 */
#include "game/crt/NTSCMaterial.h"

#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexture.h"
#include "game/crt/CRTParams.h"
#include "game/crt/PaletteGen.h"
#include "game/frame/VorlikGame.h"

namespace {
NHashedString NTSCShaderName() {
  static const NHashedString name("NTSC Shader");
  return name;
}
}  // namespace

NTSCMaterial::NTSCMaterial() {
  NShader* shader = NRenderer::GetInstance()->loadShader("ntsc.fxo", NTSCShaderName());
  // Without a running game lutTexture stays null, and GradingRes then falls back to
  // PaletteGen::kCubeSize.
  if (const VorlikGame* game = VorlikGame::Running()) lutTexture = game->NTSCLUTTexture;
  SetDefaultTechnique(shader, NHashedString("NTSC"));
}

NTSCMaterial::~NTSCMaterial() {
  lutTexture = nullptr;
  // Unloading uses the same name as loading, and is skipped when no renderer instance exists.
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(NTSCShaderName());
}

bool NTSCMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  const crt::Names& n = crt::N();
  const NHashedString param = mapping->name;
  if (param == n.cleanFrameTexture) {
    mapping->SetStringValue(n.fadeFrame);
  } else if (param == n.lutTexture) {
    mapping->SetStringValue(n.lutTextureName);
  } else if (param == n.tuningStrength) {
    mapping->SetFloatValue(crt::Float(n.crt, n.ntscLUTBlend));
  } else if (param == n.gradingRes) {
    // The cube's steps per axis are its height; before the game made the
    // cube, the size the palette generator bakes.
    const int steps = lutTexture && lutTexture->height > 0 ? lutTexture->height : PaletteGen::kCubeSize;
    // A 1024 x 32 cube image answers 32.0, the step count of one axis.
    mapping->SetFloatValue(float(steps));
  } else {
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}
