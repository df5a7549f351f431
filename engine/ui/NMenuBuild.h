#pragma once
// What the engine's menus share while they build themselves: texts from the
// string file "Menus", widgets placed in the game's menu font, the spinner
// text, the settings menus' wide centred panel, and the calibration picture's
// quad with its frame. The game's own menus build with the same steps.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/ui/NMenuButton.h"

class NBaseGame;
class NFont;
class NGameMenu;
class NMenuUnderlay;
class NMaterial;
class NMesh;

namespace menu_build {

// The text of (section, key) in "Menus".
NString MenuText(const char* section, const char* key);
// The game's menu font; null without a game.
NFont* MenuFont();
// The game object, when there is one.
NBaseGame* Game();
// Whether the "DemoMode" setting is on.
bool DemoMode();

// Font, scale, text, then the place, so the box is measured once it is known.
template <typename Widget>
Widget* Place(Widget* widget, const NString& text, EPinLocation pin, float x, float y, float scale) {
  widget->SetFont(MenuFont());
  widget->SetScale(scale);
  widget->SetText(text);
  widget->SetLocation(pin, x, y);
  return widget;
}

// Asks the game's confirmation menu (with or without Cancel) the question
// for the menu asking, with its callbacks, and opens it. A game's
// confirmation that is no default confirmation cannot be told the question:
// it is dropped (logged) and nothing opens.
void AskConfirmation(bool withCancel, const NString& question, NGameMenu* asker, void (*onAccept)(NGameMenu*),
                     void (*onReject)(NGameMenu*));

// Rebuilds the input handler and lists the attached devices again (the
// game's InputDeinit, then InputInit). The old handler is gone afterwards:
// no caller may hold it across this call.
void RestartInput();

// A control group's or a control's display name: from "EngineControls" for
// the groups ticked once per frame (the engine's own), else from the game's
// "Controls"; a group without a section, a control under its group's name.
// A group that is not registered reads from "Controls".
NString GroupDisplayName(NHashedString group);
NString ControlDisplayName(NHashedString group, NHashedString control);

// "< name: value >"; built by joining, so texts with inline pictures stay whole.
NString SpinnerText(const NString& name, const NString& value);

// The settings menus' panel: centred on x 512 (its y kept), widened by how
// far it was off centre, and never narrower than 960.
void CentreWide(NMenuUnderlay* underlay);

// A panel grown evenly about the middle of the menu space (512, 384), so it
// stands centred there and still holds all it held, with at least the
// margins it had.
void CentreInMenuSpace(NMenuUnderlay* underlay);

// A picture on a clip-space quad (-1 to 1, texture v down), hidden, in the
// game's title-screen render group; the quad owns the material. Null (and
// the material freed) without a renderer.
NMesh* NewPictureQuad(NMaterial* material);
// The calibration picture: such a quad with a new default calibration material.
NMesh* NewCalibrationQuad();
// Takes the quad out of its group and frees its material, buffers and itself.
void DeletePictureQuad(NMesh*& quad);
// Shows or hides it (null: nothing).
void ShowPictureQuad(NMesh* quad, bool visible);
// Shows it while its menu is on top (opened or uncovered), hides it while the
// menu is covered or closing; any other message leaves it as it is.
void ShowPictureQuadWhileOnTop(NMesh* quad, EMenuMessage message);
// The panel framing the picture, added to the menu: centred at
// (512, 384 - 384 offset), 768 scale ratio + 160 wide and 768 scale + 128 high.
NMenuUnderlay* AddCalibrationFrame(NGameMenu& menu, NMesh* quad);

}  // namespace menu_build
