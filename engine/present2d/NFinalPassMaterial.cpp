/*
 * Draws the finished frame to the window and picks, pass by pass, between a filtering technique
 * and a cheaper plain copy. The constructor finds both techniques, and the technique request swaps
 * the default one before the base class answers. Parameters are then filled from the configuration
 * and the running game, with nothing cached in between. The test for active filters and the
 * parameter code read the same settings, so a new filter has to be added to both.
 */
#include "engine/present2d/NFinalPassMaterial.h"

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/present2d/NColorBlind.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderParams.h"

namespace {
NHashedString FinalPassShaderName() {
  static const NHashedString name("__Final_Pass Shader");
  return name;
}

// Configuration keys and shader parameter names, made once on first use because every parameter
// request compares against them.
struct Names {
  NHashedString video{"Video"}, tate{"Tate"}, accessibility{"Accessibility"}, type{"ColorBlindType"};
  NHashedString correction{"ColorBlindCorrection"}, simulation{"ColorBlindSimulation"};
  NHashedString backbuffer{"FinalPassBackbuffer"}, tateMat{"tateMat"}, brightness{"Brightness"};
  NHashedString correctionMatrix{"CorrectionMatrix"}, correctionIntensity{"CorrectionIntensity"};
  NHashedString simulationMatrix{"SimulationMatrix"}, simulationIntensity{"SimulationIntensity"};
  NHashedString texture{"__TROV_Final_Pass_Texture"};
};
const Names& N() {
  static const Names names;
  return names;
}

// Settings are held in range by their change callbacks; a value that got in
// some other way still never indexes past a table.
int Index(int32_t value, int count) { return value < 0 || value >= count ? 0 : int(value); }
}  // namespace

NFinalPassMaterial::NFinalPassMaterial() {
  tateMatrices[0] = NMat4();
  // Each entry turns a quarter further than the one before. The third negates both x and y, and
  // the fourth is the transpose of the second, so it turns the other way.
  tateMatrices[1] = NMat4(NVec4(0, -1, 0, 0), NVec4(1, 0, 0, 0), NVec4(0, 0, 1, 0), NVec4(0, 0, 0, 1));
  tateMatrices[2] = NMat4(NVec4(-1, 0, 0, 0), NVec4(0, -1, 0, 0), NVec4(0, 0, 1, 0), NVec4(0, 0, 0, 1));
  tateMatrices[3] = NMat4(NVec4(0, 1, 0, 0), NVec4(-1, 0, 0, 0), NVec4(0, 0, 1, 0), NVec4(0, 0, 0, 1));
  NShader* shader = NRenderer::GetInstance()->loadShader("__TROV_Final_Pass.fxo", FinalPassShaderName());
  SetDefaultTechnique(shader, NHashedString("FinalPassTechnique"));
  // Kept apart because GetTechniqueForPass overwrites defaultTechnique and must be able to switch
  // back.
  filtering = defaultTechnique;
  // Stays null when the shader or the filtering technique is missing, and the default technique is
  // then left alone.
  if (shader && filtering) copying = shader->GetTechnique(NHashedString("FinalPassCopy"));
}

bool NFinalPassMaterial::FiltersChangePicture() {
  const Names& n = N();
  NConfigFile* config = NConfigFile::GetInstance();
  // The cast gives null when there is no core or it is another kind; brightness then counts as
  // unchanged.
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  // An exact comparison, so even 0.99 selects the filtering technique.
  if (game && game->brightnessFactor != 1.0f) return true;
  // The effect clamps the intensities to 0 .. 1: at 0 or below a filter adds nothing.
  return config->GetVariableValue_Float(n.accessibility, n.correction) > 0.0f ||
         config->GetVariableValue_Float(n.accessibility, n.simulation) > 0.0f;
}

NTechnique* NFinalPassMaterial::GetTechniqueForPass(NHashedString passName) {
  // The choice has to be stored before the base class is called. It is made again on each request,
  // so a setting can switch it in either direction.
  if (copying) defaultTechnique = FiltersChangePicture() ? filtering : copying;
  return NMaterial::GetTechniqueForPass(passName);
}

NFinalPassMaterial::~NFinalPassMaterial() {
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(FinalPassShaderName());
}

bool NFinalPassMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                  NShaderParamInformant* asker) {
  // The name is read from the mapping below, so a null one goes to the base class first.
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  const Names& n = N();
  const NHashedString param = mapping->name;
  NConfigFile* config = NConfigFile::GetInstance();
  if (param == n.backbuffer) {
    mapping->SetStringValue(n.texture);
  } else if (param == n.tateMat) {
    // A setting outside 0 to 3, such as -1 or 4, uses entry 0.
    mapping->SetMatrixValue(tateMatrices[Index(config->GetVariableValue_Int(n.video, n.tate), 4)]);
  } else if (param == n.brightness) {
    NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
    // Without a game the value is 1, the same one FiltersChangePicture treats as no change.
    mapping->SetFloatValue(game ? game->brightnessFactor : 1.0f);
  } else if (param == n.correctionMatrix) {
    // The simulation below takes its mode from this same setting, so both matrices describe one
    // type.
    const int mode = Index(config->GetVariableValue_Int(n.accessibility, n.type), NColorBlind::kModeCount);
    mapping->SetMatrixValue(NColorBlind::CorrectionMatrix[mode]);
  } else if (param == n.correctionIntensity) {
    mapping->SetFloatValue(config->GetVariableValue_Float(n.accessibility, n.correction));
  } else if (param == n.simulationMatrix) {
    const int mode = Index(config->GetVariableValue_Int(n.accessibility, n.type), NColorBlind::kModeCount);
    mapping->SetMatrixValue(NColorBlind::SimulationMatrix[mode]);
  } else if (param == n.simulationIntensity) {
    mapping->SetFloatValue(config->GetVariableValue_Float(n.accessibility, n.simulation));
  } else {
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}
