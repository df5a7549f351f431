/*
 * Small building blocks for menus: texts and display names from the string manager, a confirmation
 * prompt, underlay placement, and a picture quad with its calibration frame. Layout works in a
 * space whose centre is (512, 384). A quad from NewPictureQuad starts hidden, is switched by
 * ShowPictureQuad or by menu messages, and must go through DeletePictureQuad, which takes it out
 * of its render group and frees its material.
 */
#include "engine/ui/NMenuBuild.h"

#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/core/NLogger.h"
#include "engine/input/NControlConfig.h"
#include "engine/present2d/NDefaultCalibrationMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderer.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuQuads.h"

namespace menu_build {

NBaseGame* Game() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

NString MenuText(const char* section, const char* key) {
  static const NHashedString menus("Menus");
  return NLocMgr::GetInstance()->GetString(menus, NHashedString(section), NHashedString(key));
}

bool DemoMode() {
  static const NHashedString demoMode("DemoMode");
  return NConfigFile::GetInstance()->GetVariableValue_Bool(gNullStr, demoMode);
}

// Null without a game object, so callers have to be ready for that.
NFont* MenuFont() {
  NBaseGame* game = Game();
  return game ? game->GetDefaultMenuFont() : nullptr;
}

// When there is no game or no suitable menu, neither callback is called; a caller must not wait
// for an answer.
void AskConfirmation(bool withCancel, const NString& question, NGameMenu* asker, void (*onAccept)(NGameMenu*),
                     void (*onReject)(NGameMenu*)) {
  NBaseGame* game = Game();
  if (!game) return;
  NGameMenu* menu = game->GetConfirmationMenu(withCancel);
  if (!menu) return;
  auto* confirmation = dynamic_cast<NDefaultConfirmationMenu*>(menu);
  if (!confirmation) {
    NLog("AskConfirmation: the game's confirmation menu takes no question; nothing is asked");
    // The menu was not opened, so nothing else will free it.
    delete menu;
    return;
  }
  confirmation->SetConfirmationText(question);
  // The argument and both callbacks are set before the menu opens, so they are in place for the
  // first answer.
  confirmation->CallbackArg = asker;
  confirmation->AcceptCallback = onAccept;
  confirmation->RejectCallback = onReject;
  NMenuMgr::GetInstance()->OpenMenu(confirmation, MenuNav_Forward);
}

void RestartInput() {
  NBaseGame* game = Game();
  if (!game) return;
  game->InputDeinit();
  game->InputInit();
}

namespace {
NHashedString ControlsFile(NHashedString group) {
  static const NHashedString engineControls("EngineControls"), controls("Controls");
  // A group that is not registered has no per-frame flag to read.
  const NControlGroup* g = NControlConfig::GetInstance()->GetGroup(group);
  return g && g->perFrame ? engineControls : controls;
}
}  // namespace

NString GroupDisplayName(NHashedString group) {
  // Group names are keys outside any section, while ControlDisplayName uses the group as the
  // section. Both must pick the file through ControlsFile, or a group and its controls would be
  // read from different files.
  return NLocMgr::GetInstance()->GetString(ControlsFile(group), gNullStr, group);
}

NString ControlDisplayName(NHashedString group, NHashedString control) {
  return NLocMgr::GetInstance()->GetString(ControlsFile(group), group, control);
}

// "Volume" and "80" give "< Volume: 80 >".
NString SpinnerText(const NString& name, const NString& value) {
  return NString("< ") + name + ": " + value + " >";
}

void CentreWide(NMenuUnderlay* underlay) {
  if (!underlay) return;
  const float centreX = underlay->Bounds.left + underlay->Bounds.width * 0.5f;
  const float centreY = underlay->Bounds.top + underlay->Bounds.height * 0.5f;
  // An underlay at left 500 and 800 wide has its centre at 900, so the width grows by 388 to 1188.
  // One at left 600 and 400 wide would reach only 688 and gets 960.
  const float width = std::fmax(underlay->Bounds.width + std::fabs(512.0f - centreX), 960.0f);
  underlay->SetLocation(Pin_Center, 512.0f, centreY);
  underlay->SetDimensions(width, underlay->Bounds.height);
}

void CentreInMenuSpace(NMenuUnderlay* underlay) {
  if (!underlay) return;
  // This refers to the live bounds, so both halves have to be worked out before the underlay is
  // moved.
  const NMenuBounds& b = underlay->Bounds;
  // Takes the farther edge on each axis, so the centred box still covers the old one. Left 100 and
  // width 500 give max(412, 88) = 412, a new width of 824.
  const float halfWidth = std::fmax(512.0f - b.left, b.left + b.width - 512.0f);
  const float halfHeight = std::fmax(384.0f - b.top, b.top + b.height - 384.0f);
  underlay->SetLocation(Pin_Center, 512.0f, 384.0f);
  underlay->SetDimensions(2.0f * halfWidth, 2.0f * halfHeight);
}

// The renderer is tested before the material is made, so none is created in vain.
NMesh* NewCalibrationQuad() { return NRenderer::Instance ? NewPictureQuad(new NDefaultCalibrationMaterial()) : nullptr; }

// Takes over the material in both outcomes: it is deleted at once without a renderer, otherwise
// DeletePictureQuad deletes it with the quad.
NMesh* NewPictureQuad(NMaterial* material) {
  NRenderer* r = NRenderer::Instance;
  if (!r) {
    delete material;
    return nullptr;
  }
  NMeshData data;
  data.vertexCount = 4;
  data.AddStream(StreamUsage_Position, std::vector<NVec3>{{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}});
  data.AddStream(StreamUsage_TexCoord0, std::vector<NVec2>{{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  data.indices = {0, 2, 1, 1, 2, 3};
  NMesh* quad = new NMesh();
  quad->CreateBuffers(data);
  quad->material = material;
  quad->visible = false;
  NBaseGame* game = Game();
  r->AddRenderableToRenderGroup(
      quad, game ? game->GetDefaultTitleScreenGroupName() : NBaseGame::BaseDefaultTitleScreenGroupName);
  return quad;
}

void DeletePictureQuad(NMesh*& quad) {
  if (!quad) return;
  if (NRenderer* r = NRenderer::Instance) {
    NBaseGame* game = Game();
    // The quad has to leave the group it was added to, so the name is chosen by the same test as
    // in NewPictureQuad. This comes before the delete, or the group would keep a dangling pointer.
    r->RemoveRenderableFromRenderGroup(
        quad, game ? game->GetDefaultTitleScreenGroupName() : NBaseGame::BaseDefaultTitleScreenGroupName);
  }
  delete quad->material;
  quad->material = nullptr;
  // The mesh frees the buffers it made.
  delete quad;
  quad = nullptr;
}

void ShowPictureQuad(NMesh* quad, bool visible) {
  if (quad) quad->visible = visible;
}

// Opened and uncovered put the menu on top, closing and covered take it away; other messages leave
// the quad as it is.
void ShowPictureQuadWhileOnTop(NMesh* quad, EMenuMessage message) {
  switch (message) {
    case MenuMsg_Opened:
    case MenuMsg_Uncovered:
      ShowPictureQuad(quad, true);
      break;
    case MenuMsg_Closing:
    case MenuMsg_Covered:
      ShowPictureQuad(quad, false);
      break;
    default:
      break;
  }
}

NMenuUnderlay* AddCalibrationFrame(NGameMenu& menu, NMesh* quad) {
  NBaseGame* game = Game();
  const float scale = game ? game->GetDefaultCalibrationScale() : 0.45f;
  const float offset = game ? game->GetDefaultCalibrationOffset() : 0.3f;
  auto* material = quad ? dynamic_cast<NCalibrationImageInterface*>(quad->material) : nullptr;
  // Without a quad or a calibration material the ratio is 0, and the frame shrinks to its 160
  // units of border width.
  const float ratio = material ? material->GetImageRatio() : 0.0f;
  NMenuUnderlay* frame = new NMenuUnderlay();
  frame->SetLocation(Pin_Center, 512.0f, 384.0f - 384.0f * offset);
  // The border adds 80 units left and right and 64 above and below. With scale 0.45 and a ratio of
  // 1.5 the picture is 518.4 by 345.6 and the frame 678.4 by 473.6; an offset of 0.3 puts its
  // centre at y = 268.8.
  frame->SetDimensions(768.0f * scale * ratio + 160.0f, 768.0f * scale + 128.0f);
  menu.AddUnderlay(frame);
  return frame;
}

}  // namespace menu_build
