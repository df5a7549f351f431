/*
 * Builds the coloured quad behind the console and the menus and supplies the shader values that
 * place and fade it. SetHeight stores a pixel height in the placement matrix, which the mesh hands
 * over when asked; the material supplies the pixel factor and the opacity. Each answers its own
 * parameter names and passes the rest to its base class.
 */
#include "engine/present2d/NConsoleBackdrop.h"

#include <memory>

#include "engine/app/NBaseGame.h"
#include "engine/present2d/NMenuLayerInterface.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NVertBuf.h"

namespace {
// Loading and unloading must use the same name, so both take it from here.
NHashedString ConsoleBackdropShaderName() {
  static const NHashedString name("__Console_Backdrop Shader");
  return name;
}

// Four bytes per vertex in the order r, g, b, a; out needs room for 16.
void WriteColours(uint8_t* out, const NColor8 colours[4]) {
  for (int v = 0; v < 4; ++v) {
    out[4 * v + 0] = colours[v].r;
    out[4 * v + 1] = colours[v].g;
    out[4 * v + 2] = colours[v].b;
    out[4 * v + 3] = colours[v].a;
  }
}
}  // namespace

NConsoleBackdrop::NConsoleBackdrop() {
  const float positions[12] = {-1, 0, 0, 1, 0, 0, -1, 1, 0, 1, 1, 0};
  uint8_t colours[16];
  WriteColours(colours, kConsoleColours);
  NVertStr streams[2];
  streams[0] = {positions, 12, StreamUsage_Position, false};
  // The count here is in whole colours, 4 for 16 bytes, while the position stream counts single
  // floats.
  streams[1] = {colours, 4, StreamUsage_Color, false};
  const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
  AdoptBuffers(std::make_unique<NVertBuf>(streams, 2, 4, false),
               std::make_unique<NIndBuf>(indices, 6, false));
}

// The minus sign turns the unit height downwards: at height 200 the quad runs from y 0 to -200.
void NConsoleBackdrop::SetHeight(float height) { placement = CreateScaleMatrix(NVec3(1.0f, -height, 0.0f)); }

bool NConsoleBackdrop::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat");
  if (mapping && mapping->name == kWvp) {
    mapping->SetMatrixValue(placement);
    return true;
  }
  return NMesh::SetParam(mapping, passName, asker);
}

NMenuBackdrop::NMenuBackdrop() {
  if (!vertexBuffer) return;
  // The base constructor has already built the buffers with colours as stream 1, so that order
  // must match. If the lock fails, the console colours stay.
  if (uint8_t* colours = static_cast<uint8_t*>(vertexBuffer->lockStream(1, true, false))) {
    WriteColours(colours, kMenuColours);
    vertexBuffer->unlockStream(1);
  }
}

NConsoleBackdropMaterial::NConsoleBackdropMaterial(bool menuOpacity) : useMenuOpacity(menuOpacity) {
  NShader* shader =
      NRenderer::GetInstance()->loadShader("__TROV_Console_Backdrop.fxo", ConsoleBackdropShaderName());
  SetDefaultTechnique(shader, NHashedString("Backdrop"));
}

NConsoleBackdropMaterial::~NConsoleBackdropMaterial() {
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(ConsoleBackdropShaderName());
}

bool NConsoleBackdropMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                        NShaderParamInformant* asker) {
  static const NHashedString kInvHalfHeight("invHalfScreenHeight"), kOpacity("BackdropOpacity");
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  if (mapping->name == kInvHalfHeight) {
    NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
    const int height = game ? game->screenHeight : 0;
    // Clip space is 2 units high, so a pixel of an 800 pixel screen measures 0.0025 and 200 pixels
    // measure 0.5. Without a game the height counts as 0 and the factor is 2.
    mapping->SetFloatValue(height > 0 ? 2.0f / float(height) : 2.0f);
    return true;
  }
  if (mapping->name == kOpacity) {
    // Read at each request, so the panel follows the menus' fade without being told.
    mapping->SetFloatValue(useMenuOpacity ? NMenuLayerInterface::Get().GetOpacityForBackdrop() : 1.0f);
    return true;
  }
  return NMaterial::SetParam(mapping, passName, asker);
}
