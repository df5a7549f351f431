/*
 * Turns a caption, a font, a scale and a pinned point into a box in menu units, draws the text in
 * it, and gives the shader of the background quad its matrix and colour. The setters store their
 * value and go through UpdateInternal, which measures the text and then places the box; drawing
 * and SetParam only read the result. The scale is worked out from the font's line height, so the
 * font has to be set before the scale. The wrapped label replaces the measuring and drawing steps
 * and keeps its broken lines between them.
 */
#include "engine/ui/NMenuButton.h"

#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/present2d/NFont.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/ui/NMenuQuads.h"

namespace {
NHashedString TitleScreenGroup() {
  // The cast gives null without a core object and also for one that is no NBaseGame, so widgets
  // can be built in either case.
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  return game ? game->GetDefaultTitleScreenGroupName() : NBaseGame::BaseDefaultTitleScreenGroupName;
}
}  // namespace

NMenuBounds PlaceBox(EPinLocation pin, NVec2 at, float w, float h) {
  // Pin_Center and values without a case keep this start: 101 wide at x 512 gives 461.5, floored
  // to 461 at the end.
  float left = at.x - w * 0.5f, top = at.y - h * 0.5f;
  switch (pin) {
    case Pin_TopLeft:
      left = at.x;
      top = at.y;
      break;
    case Pin_TopCenter:
      left = at.x - w * 0.5f;
      top = at.y;
      break;
    case Pin_TopRight:
      left = at.x - w;
      top = at.y;
      break;
    case Pin_MiddleLeft:
      left = at.x;
      top = at.y - h * 0.5f;
      break;
    case Pin_MiddleRight:
      left = at.x - w;
      top = at.y - h * 0.5f;
      break;
    case Pin_BottomLeft:
      left = at.x;
      top = at.y - h;
      break;
    case Pin_BottomCenter:
      left = at.x - w * 0.5f;
      top = at.y - h;
      break;
    case Pin_BottomRight:
      left = at.x - w;
      top = at.y - h;
      break;
    default:
      break;
  }
  return NMenuBounds{std::floor(left), std::floor(top), w, h};
}

NMenuButton::NMenuButton() { Background = NMenuUnitQuad::Backgrounds.Acquire(this, TitleScreenGroup()); }

NMenuButton::~NMenuButton() {
  NMenuUnitQuad::Backgrounds.Release(Background);
  Background = nullptr;
}

void NMenuButton::Handle(const EMenuMessage& message, void* parameter) {
  // Lower messages, and any message while there is no owner, end here.
  if (message >= 12 && Owner) Owner->Handle(message, parameter);
}

void NMenuButton::SetText(const NString& text) {
  Caption = text;
  UpdateInternal();
}

void NMenuButton::AdjustBounds(NVec2& min, NVec2& max) {
  // Both corners are read as well as written, so the caller must give them starting values.
  min.x = std::fmin(min.x, Bounds.left);
  min.y = std::fmin(min.y, Bounds.top);
  max.x = std::fmax(max.x, Bounds.left + Bounds.width);
  max.y = std::fmax(max.y, Bounds.top + Bounds.height);
}

void NMenuButton::Draw(NColor8 colour, NColor8 colour2, bool useColour2) {
  if (!Font) return;
  Font->DrawShadowedText_Legacy(Caption.text, Caption.length, Bounds.left, Bounds.top, Scale, Scale, colour,
                                colour2, useColour2, 0, 0, 1, 2, 2);
}

bool NMenuButton::ShowsNothing() const {
  // An empty caption never enters the loop and so counts as blank.
  for (int32_t i = 0; i < Caption.length; ++i) {
    const char c = Caption.text[i];
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return false;
  }
  return true;
}

void NMenuButton::SetEditing(bool editing) {
  Editing = editing;
  UpdateInternal();
}

void NMenuButton::UpdateInternal() {
  // Measuring comes first because PlaceBox needs the new size; placing starts from Location, not
  // the old box, so repeated updates do not drift through flooring.
  UpdateMeasure();
  Bounds = PlaceBox(Pin, Location, Bounds.width, Bounds.height);
}

void NMenuButton::UpdateMeasure() { MeasureAtScale(Bounds.width, Bounds.height, Scale); }

void NMenuButton::MeasureAtScale(float& width, float& height, float scale) {
  // Without a font the size passed in stays as it was.
  if (Font)
    Font->MeasureText_Legacy(Caption.text, Caption.length, width, height, scale, scale, 0, 0, 1, false);
}

void NMenuButton::SetLocation(EPinLocation pin, float x, float y) {
  Pin = pin;
  Location = NVec2(x, y);
  UpdateInternal();
}

void NMenuButton::SetFont(NFont* font) {
  // Scale is not worked out again here, so a font of another line height needs a new SetScale.
  Font = font;
  UpdateInternal();
}

void NMenuButton::SetScale(float scale) {
  const int32_t height = Font ? Font->GetLineHeight() : 0;
  // A line height of 28 at scale 1 stores 2, and 28 x 2 gives the 56 units.
  Scale = height > 0 ? scale * kNormalFontHeight / float(height) : scale;
  UpdateInternal();
}

bool NMenuButton::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                           NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat"), kElemTex("elemTex"), kSelection("SelectionColor"),
      kTexture("MENU_QUAD_TEXTURE");
  if (!mapping) return NShaderParamInformant::SetParam(mapping, passName, asker);
  const NMenuBounds& b = Bounds;
  if (mapping->name == kWvp) {
    if (ShowsNothing()) {
      // A zero scale shrinks the quad to a point; returning true marks the parameter as answered.
      mapping->SetMatrixValue(CreateScaleMatrix(NVec3(0, 0, 0)));
      return true;
    }
    const float line = Font && Font->GetLineHeight() > 0 ? float(Font->GetLineHeight()) * Scale : b.height;
    // The smaller height counts, so three lines of 56 still give a side of 14, not 42. A box 200
    // wide at 100 then glows from 86 to 314.
    const float side = 0.25f * std::fmin(line, b.height);
    mapping->SetMatrixValue(CreateScaleMatrix(NVec3(b.width + 2 * side, b.height, 0)) *
                            CreateTranslationMatrix(NVec3(b.left - side, b.top, 0)));
    return true;
  }
  if (mapping->name == kElemTex) {
    mapping->SetStringValue(kTexture);
    return true;
  }
  if (mapping->name == kSelection) {
    const NColor8 c = Owner ? Owner->GetDrawColorForButton(this) : NColor8(255, 255, 255, 255);
    mapping->SetVectorValue(
        NVec4(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f));
    return true;
  }
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}

// Needs no font, as its own MeasureAtScale already applies during this constructor: the box starts
// at (-4488, -4616).
NOmniButton::NOmniButton() { SetLocation(Pin_Center, 512, 384); }

namespace {
// The lines of a caption at a scale, with their widths; the widest in width.
void WrapCaption(NFont& font, const NString& caption, float scale, float wrapWidth, NUtilVector<NString>& lines,
                 NUtilVector<float>& widths, float& width) {
  lines = font.WrapLines(caption, scale, wrapWidth);
  // Emptied so that each width shares its line's index.
  widths.clear();
  width = 0;
  for (const NString& line : lines) {
    float w = 0, h = 0;
    font.MeasureText_Legacy(line.text, line.length, w, h, scale, scale, 0, 0, 1, false);
    widths.push(w);
    width = std::fmax(width, w);
  }
}
}  // namespace

void NMenuWrappedLabel::Draw(NColor8 colour, NColor8 colour2, bool useColour2) {
  if (!Font) return;
  const float lineHeight = float(Font->GetLineHeight()) * Scale;
  for (unsigned i = 0; i < Lines.size() && i < LineWidths.size(); ++i) {
    const float x = Bounds.left + std::floor((Bounds.width - LineWidths[i]) * 0.5f);
    Font->DrawShadowedText_Legacy(Lines[i].text, Lines[i].length, x, Bounds.top + float(i) * lineHeight, Scale,
                                  Scale, colour, colour2, useColour2, 0, 0, 1, 2, 2);
  }
}

void NMenuWrappedLabel::UpdateMeasure() {
  Lines.clear();
  LineWidths.clear();
  // Without a font the box collapses to nothing, where a plain button would keep its last size.
  Bounds.width = Bounds.height = 0;
  if (!Font) return;
  WrapCaption(*Font, Caption, Scale, WrapWidth, Lines, LineWidths, Bounds.width);
  Bounds.height = float(Lines.size()) * float(Font->GetLineHeight()) * Scale;
}

void NMenuWrappedLabel::MeasureAtScale(float& width, float& height, float scale) {
  if (!Font) return;
  // Local lists, so measuring at another scale leaves the lines being drawn untouched.
  NUtilVector<NString> lines;
  NUtilVector<float> widths;
  WrapCaption(*Font, Caption, scale, WrapWidth, lines, widths, width);
  height = float(lines.size()) * float(Font->GetLineHeight()) * scale;
}
