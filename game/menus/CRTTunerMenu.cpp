/*
 * Builds the menu pages that tune the CRT picture, each from a constant table of rows. A page's
 * SetUpButtons passes its table to BuildPage, which adds the back button, a shared description
 * label and one slider per row bound to a configuration setting, and then adjusts single sliders
 * found by label. RowSlider computes a slider's place in Buttons, so the order in which BuildPage
 * adds things is part of the contract. The tuner's pictures are shown when the page opens and
 * hidden when it is destroyed.
 */
#include "game/menus/CRTTunerMenu.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuQuads.h"
#include "engine/ui/NMenuSlider.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/VorlikMenus.h"

namespace {

// N is deduced from the array, so a row added to a table is counted without further change.
template <uint32_t N>
CRTTunerRows Rows(const CRTTunerRow (&rows)[N]) {
  return CRTTunerRows{rows, N};
}

// Columns are label, configuration section, key, slider exponent, format shown and format written.
// The pixel aspect ratio is written more finely than it is shown: 1.0666667 reads 1.07 on the page
// but is stored as 1.066667. FOV has no section.
const CRTTunerRow kShape[] = {
    {"FOV", nullptr, "FOV", 1, "%.2f", "%.2f"},
    {"Overscan", "CRT", "Overscan", 1, "%.3f", "%.3f"},
    {"Barrel", "CRT", "Barrel", 1, "%.2f", "%.2f"},
    {"PixelAspectRatio", "CRT", "PixelAspectRatio", 1, "%.2f", "%.6f"},
    {"PixelSharpness", "CRT", "PixelSharpness", 1, "%.2f", "%.2f"},
};

// Tint, IScalar and QScalar belong to the "NTSC" section, while the rows NTSC and NTSCBlend are
// keys of the "CRT" section.
const CRTTunerRow kColor[] = {
    {"ScanOpacity", "CRT", "ScanOpacity", 1, "%.2f", "%.2f"},
    {"ScanBright", "CRT", "ScanBright", 1, "%.2f", "%.2f"},
    {"NTSC", "CRT", "NTSC", 1, "%.2f", "%.2f"},
    {"NTSCBlend", "CRT", "NTSCBlend", 1, "%.2f", "%.2f"},
    {"Sharp", "CRT", "Sharp", 1, "%.2f", "%.2f"},
    {"Pers", "CRT", "Pers", 1, "%.2f", "%.2f"},
    {"Bleed", "CRT", "Bleed", 1, "%.2f", "%.2f"},
    {"NTSCLUTBlend", "CRT", "NTSCLUTBlend", 1, "%.2f", "%.2f"},
    {"Tint", "NTSC", "Tint", 1, "%.2f", "%.2f"},
    {"IScalar", "NTSC", "IScalar", 1, "%.2f", "%.2f"},
    {"QScalar", "NTSC", "QScalar", 1, "%.2f", "%.2f"},
    {"Sat", "CRT", "Sat", 1, "%.2f", "%.2f"},
};

// Two sections share this page. ReflBlur is stored with one decimal more than it shows, so
// neighboring stored values can look alike.
const CRTTunerRow kLighting[] = {
    {"LightPosX", "Lighting", "LightPosX", 1, "%.2f", "%.2f"},
    {"LightPosY", "Lighting", "LightPosY", 1, "%.2f", "%.2f"},
    {"DiffuseLight", "Lighting", "DiffuseLight", 1, "%.2f", "%.2f"},
    {"SpecularLight", "Lighting", "SpecularLight", 1, "%.2f", "%.2f"},
    {"SpecularPower", "Lighting", "SpecularPower", 1, "%.2f", "%.2f"},
    {"FresnelLight", "Lighting", "FresnelLight", 1, "%.2f", "%.2f"},
    {"BorderBrightness", "Lighting", "BorderBrightness", 1, "%.2f", "%.2f"},
    {"Dim", "CRT", "Dim", 1, "%.2f", "%.2f"},
    {"Refl", "CRT", "Refl", 1, "%.2f", "%.2f"},
    {"ReflBlur", "CRT", "ReflBlur", 1, "%.3f", "%.4f"},
    {"ReflBlurInnerAmt", "CRT", "ReflBlurInnerAmt", 1, "%.2f", "%.2f"},
    {"ReflBlurInnerDir", "CRT", "ReflBlurInnerDir", 1, "%.2f", "%.2f"},
};

// Texts and FindRow go by the label, the stored setting by the key; the last three rows also use
// exponent 2 instead of 1.
const CRTTunerRow kPost[] = {
    {"Bloom", "CRT", "Bloom", 1, "%.2f", "%.2f"},
    {"BloomPower", "CRT", "BloomPower", 1, "%.2f", "%.2f"},
    // The one row whose label differs from its variable.
    {"BloomMip", "CRT", "BloomBufferScale", 2, "%.3f", "%.6f"},
    {"BloomDown", "CRT", "BloomDown", 2, "%.3f", "%.3f"},
    {"BloomUp", "CRT", "BloomUp", 2, "%.3f", "%.3f"},
};

const CRTTunerRow kCamera[] = {
    {"FilmicFOV", "CRT", "FilmicFOV", 1, "%.2f", "%.2f"},
    {"ChrAbbSpread", "CRT", "ChrAbbSpread", 1, "%.3f", "%.3f"},
    {"ChrAbbColor", "CRT", "ChrAbbColor", 1, "%.2f", "%.2f"},
    {"ShakyCam", "CRT", "ShakyCam", 1, "%.2f", "%.2f"},
    {"ShakyCamRoll", "CRT", "ShakyCamRoll", 1, "%.2f", "%.2f"},
    {"ShakyCamFOV", "CRT", "ShakyCamFOV", 1, "%.2f", "%.2f"},
    {"ShakyCamPower", "CRT", "ShakyCamPower", 1, "%.2f", "%.2f"},
    {"ShakyCamSpeed", "CRT", "ShakyCamSpeed", 1, "%.2f", "%.2f"},
    {"GrainIntensity", "CRT", "GrainIntensity", 1, "%.2f", "%.2f"},
    {"CameraEffects", "CRT", "CameraEffects", 1, "%.2f", "%.2f"},
};

// A null section becomes gNullStr; building a hashed string from the null pointer is avoided.
NHashedString TunerSectionOf(const CRTTunerRow& row) {
  return row.section ? NHashedString(row.section) : gNullStr;
}

}  // namespace

// These return a pointer into a constant table that lives as long as the program, so callers may
// keep it.
CRTTunerRows CRTTunerMenu::ShapeRows() { return Rows(kShape); }
CRTTunerRows CRTTunerMenu::ColorRows() { return Rows(kColor); }
CRTTunerRows CRTTunerMenu::LightingRows() { return Rows(kLighting); }
CRTTunerRows CRTTunerMenu::PostRows() { return Rows(kPost); }
CRTTunerRows CRTTunerMenu::CameraRows() { return Rows(kCamera); }

// The tuner's picture stands right of the rows, clear of the page.
CRTTunerMenu::~CRTTunerMenu() { vorlik_menus::ShowTunerPictures(false); }

void CRTTunerMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  if (message == MenuMsg_Opened) vorlik_menus::ShowTunerPictures(true);
  // Index 0 is the back button because BuildPage adds it first; anything added ahead of it would
  // take over this action.
  if (message == MenuMsg_Accept && SelectedIndex == 0) NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
}

// Buttons holds back at 0 and the description at 1, then three entries per row with the slider
// last. Row 0 fills 2 to 4, so its slider is at 4; row 1 fills 5 to 7, so its slider is at 7. An
// index out of range or an entry of another type gives null.
NConfigSlider* CRTTunerMenu::RowSlider(uint32_t k) const {
  const int32_t index = int32_t(4 + 3 * k);
  return ValidIndex(index) ? dynamic_cast<NConfigSlider*>(Buttons[unsigned(index)]) : nullptr;
}

// rows has to be the table BuildPage was given, because a row's position there stands for its
// position on the page. An unknown label gives null.
NConfigSlider* CRTTunerMenu::FindRow(CRTTunerRows rows, const char* label) const {
  for (uint32_t k = 0; k < rows.count; ++k)
    if (std::strcmp(rows.rows[k].label, label) == 0) return RowSlider(k);
  return nullptr;
}

void CRTTunerMenu::BuildPage(CRTTunerRows rows) {
  NMenuButton* back = menu_build::Place(new NMenuButton(), vorlik_menus::Text("Menus", "AudioMenu", "Back"),
                                        Pin_TopLeft, 64, 656, 1);
  AddButton(back);
  // Three blank lines, so the panel measured around it has room for a
  // three-line description.
  NMenuLabel* description = menu_build::Place(new NMenuLabel(), NString::ResolveEscapeChars(NString(" \\n \\n ")),
                                              Pin_TopRight, 960, 656, 0.375f);
  // Added before the rows because each slider is handed this one label for its description, and
  // because RowSlider counts it.
  AddButton(description);

  for (uint32_t k = 0; k < rows.count; ++k) {
    const CRTTunerRow& row = rows.rows[k];
    // Each row needs two texts under its label: "FOV" for the name and "FOVDesc" for the
    // description.
    const std::string descKey = std::string(row.label) + "Desc";
    const NString desc = vorlik_menus::Text("VorlikMenus", "CRTTunerMenu", descKey.c_str());
    const NString name = vorlik_menus::Text("VorlikMenus", "CRTTunerMenu", row.label);
    NConfigSlider* slider =
        AddSlider(160, 64 + 28 * float(k), 0.375f, 0.5f, row.exponent, TunerSectionOf(row),
                  NHashedString(row.key), name, desc, description, NString(row.shown), NString(row.written));
    // A row with no setting to write (missing, or without a range) cannot
    // be moved; the slider leaves such a row unbound.
    if (slider && slider->Key == gNullStr) slider->Enabled = false;
  }

  // Only the bottom band is measured for the underlay; the slider rows are left out.
  NUtilVector<NMenuButton*> band;
  band.push(back);
  band.push(description);
  // The measured width is raised to at least 960 and never reduced: 700 becomes 960, while 1000
  // stays. The height is kept.
  if (NMenuUnderlay* u = AddEncompassingUnderlay(band, NVec2(60, 48)))
    u->SetDimensions(std::fmax(u->Bounds.width, 960.0f), u->Bounds.height);
}

void CRTTunerMenu_Shape::SetUpButtons() {
  const CRTTunerRows rows = ShapeRows();
  // Has to come first: FindRow looks among the buttons that this call adds.
  BuildPage(rows);
  VorlikGame* game = vorlik_menus::Game();
  // A missing game counts as no CRT simulation, and these three rows are then shown but cannot be
  // moved.
  if (!(game && game->UseCRTSim()))
    for (const char* label : {"FOV", "Overscan", "Barrel"})
      if (NConfigSlider* s = FindRow(rows, label)) s->Enabled = false;
  if (NConfigSlider* par = FindRow(rows, "PixelAspectRatio")) {
    // Notches mark 1 and the screen's aspect ratio divided by 1.0666667. A 1920 by 1080 screen
    // gives 1.7777778 / 1.0666667, about 1.6667. The casts keep the division from truncating, and
    // a height of 0 skips the second notch.
    par->AddNotchValue(1.0f);
    if (game && game->screenHeight > 0)
      par->AddNotchValue((float(game->screenWidth) / float(game->screenHeight)) / 1.0666667f);
  }
  // Marks zero barrel, so that exact value is easy to find again.
  if (NConfigSlider* barrel = FindRow(rows, "Barrel")) barrel->AddNotchValue(0.0f);
}

void CRTTunerMenu_Color::SetUpButtons() {
  const CRTTunerRows rows = ColorRows();
  BuildPage(rows);
  // Notches are added after BuildPage, as the slider has to exist; a null result from FindRow
  // skips the step.
  if (NConfigSlider* sat = FindRow(rows, "Sat")) sat->AddNotchValue(1.0f);
}
