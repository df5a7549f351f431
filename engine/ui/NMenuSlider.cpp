/*
 * Implements a menu slider, a variant bound to a config variable, and the building of a whole
 * settings row. Input changes DragPos, the raw knob centre measured from the bar's left end;
 * OnSliderPosChanged clamps it and snaps it to notches, giving SettledPos, which drawing and
 * GetValue read. The config variant extends that step to print the value and write the setting.
 * Positions depend on font, scale, range and curve, so these must be set before a value or notch
 * is given.
 */
#include "engine/ui/NMenuSlider.h"

#include <cmath>
#include <cstdio>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/core/NLogger.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/present2d/NFont.h"
#include "engine/ui/NGameMenu.h"

namespace {

// Left end, six middle pieces and right end: 8 glyphs of one line height.
const char kBarMarkup[] =
    "<img>ui:s_l:no<img><img>ui:s_m:no<img><img>ui:s_m:no<img><img>ui:s_m:no<img>"
    "<img>ui:s_m:no<img><img>ui:s_m:no<img><img>ui:s_m:no<img><img>ui:s_r:no<img>";
const char kKnobMarkup[] = "<img>ui:s_b:no<img>";
// Must match the number of images in kBarMarkup, as AddSlider uses it to find the bar's right end.
constexpr float kBarGlyphs = 8;

// Serves twice: an exponent this close to 1 counts as straight, and a notch this close to the knob
// does not count as lying ahead of it in a step.
constexpr float kCurveTolerance = 0.0001f;

bool Curved(float exponent) { return std::fabs(exponent - 1.0f) > kCurveTolerance; }

// Where a value lies in a range, 0 at min; 0 for an empty range.
float Share(float value, float min, float max) { return max != min ? (value - min) / (max - min) : 0.0f; }

}  // namespace

// ---- The slider ----

NMenuSlider::NMenuSlider()
    : BarText(NString::ResolveMarkup(NString(kBarMarkup))),
      KnobText(NString::ResolveMarkup(NString(kKnobMarkup))) {
  ClickMode = ClickMode_Drag;
}

void NMenuSlider::UpdateInternal() {
  // The engine's fonts leave the "ui" group out; the bar and the knob come
  // from its menu variant.
  static const NHashedString kGroup("ui"), kMenuSet("ui_menu");
  // A font that already names a set for the group keeps it. The entry is made on the font itself,
  // so other users of that font see it too.
  if (Font && Font->glyphSetNames[kGroup] == gNullStr) Font->glyphSetNames[kGroup] = kMenuSet;
  NMenuButton::UpdateInternal();
}

// The bar's pieces give the size, not a text. Without a font, width and height stay as the caller
// passed them.
void NMenuSlider::MeasureAtScale(float& width, float& height, float scale) {
  if (Font)
    Font->MeasureText_Legacy(BarText.text, BarText.length, width, height, scale, scale, 0, 0, 1, false);
}

float NMenuSlider::KnobWidth() {
  float width = 0, height = 0;
  if (Font)
    Font->MeasureText_Legacy(KnobText.text, KnobText.length, width, height, Scale, Scale, 0, 0, 1, false);
  return width;
}

// The distance the knob's centre can cover: a bar of 220 with a knob of 20 gives 200, from 10 to
// 210. It can be zero or negative, so callers test it before dividing.
float NMenuSlider::Travel() { return Bounds.width - KnobWidth(); }

void NMenuSlider::GetSliderDims(NVec2& dims) {
  float width = 0, height = 0;
  if (Font)
    Font->MeasureText_Legacy(KnobText.text, KnobText.length, width, height, Scale, Scale, 0, 0, 1, false);
  dims = NVec2(width, height);
}

// Derives SettledPos and leaves DragPos raw. With a bar of 220, a knob of 20 and DragPos 112, the
// share is (112 - 10) / 200 = 0.51; if a notch at 0.5 is within reach, the knob settles at 10 +
// 200 * 0.5 = 110.
void NMenuSlider::OnSliderPosChanged(ESliderDirection direction) {
  const float k = KnobWidth();
  const float travel = Travel();
  // A bar no wider than its knob has nowhere to move the knob to.
  if (!(travel > 0)) {
    SettledPos = k * 0.5f;
    return;
  }
  const float p = Clamp(DragPos, k * 0.5f, Bounds.width - k * 0.5f);
  float l = (p - k * 0.5f) / travel;
  if (!Notches.empty()) {
    // Notches are shares of the travel, like l. On a tie the one added first wins.
    float nearest = Notches[0];
    for (float r : Notches)
      if (std::fabs(l - r) < std::fabs(l - nearest)) nearest = r;
    if (std::fabs(l - nearest) < kNotchReach) {
      // A drag snaps either way. A step snaps only to a notch lying ahead in its direction;
      // otherwise a small step off a notch would be pulled straight back and the knob could never
      // leave it.
      switch (direction) {
        case SliderDir_None:
          l = nearest;
          break;
        case SliderDir_Decrease:
          if (nearest < l - kCurveTolerance) l = nearest;
          break;
        case SliderDir_Increase:
          if (nearest > l + kCurveTolerance) l = nearest;
          break;
        default:
          break;
      }
    }
  }
  SettledPos = k * 0.5f + travel * l;
}

// Makes the next move start from where the knob is shown, dropping any part lost to clamping or
// snapping.
void NMenuSlider::CommitDragPos() { DragPos = SettledPos; }

void NMenuSlider::StepDragPos(int direction) {
  DragPos += float(direction) * Step * Bounds.width;
  OnSliderPosChanged(direction < 0 ? SliderDir_Decrease : SliderDir_Increase);
  // Without this, steps against an end would pile up in DragPos and need as many steps back before
  // the knob moved.
  CommitDragPos();
}

// x is in the same coordinates as Bounds.left and becomes the knob's centre.
void NMenuSlider::SetDragPos(float x) {
  DragPos = x - Bounds.left;
  OnSliderPosChanged(SliderDir_None);
}

// Not committed on purpose of the sum: small movements add up in DragPos until they pass the
// notch's reach, whereas starting from the snapped place each time would hold the knob there.
void NMenuSlider::AdjustDragPos(float delta) {
  DragPos += delta;
  OnSliderPosChanged(SliderDir_None);
}

float NMenuSlider::GetNormalizedSliderPosition() {
  const float travel = Travel();
  return travel > 0 ? (SettledPos - KnobWidth() * 0.5f) / travel : 0.0f;
}

// The curve is applied to the share before the range: from 0 to 10 with exponent 2, a knob halfway
// gives 0.25 and so 2.5. The bounds are sorted for the last clamp, so a range with Min above Max
// works too.
float NMenuSlider::GetValue() {
  float v = Clamp(GetNormalizedSliderPosition(), 0.0f, 1.0f);
  if (Curved(CurveExponent)) v = std::pow(v, CurveExponent);
  return Clamp(Min + v * (Max - Min), std::fmin(Min, Max), std::fmax(Min, Max));
}

// The inverse of GetValue: in a range of 0 to 1 with exponent 2, the value 0.25 becomes the share
// 0.5. The result still passes through the notches, so a value near one shows as that notch.
void NMenuSlider::SetCachedValue(float value) {
  CachedValue = value;
  float n = Share(value, Min, Max);
  if (Curved(CurveExponent)) n = std::pow(n, 1.0f / CurveExponent);
  const float travel = Travel();
  DragPos = n * (travel > 0 ? travel : 0.0f) + KnobWidth() * 0.5f;
  OnSliderPosChanged(SliderDir_None);
  CommitDragPos();
}

// Stored as a knob share with the curve undone, to be comparable in OnSliderPosChanged. Changing
// the range or exponent later does not move notches already added.
void NMenuSlider::AddNotchValue(float value) {
  float n = Clamp(Share(value, Min, Max), 0.0f, 1.0f);
  if (Curved(CurveExponent)) n = std::pow(n, 1.0f / CurveExponent);
  Notches.push(n);
}

// Kept as a share of the range: 0.5 in a range of 0 to 10 is 0.05. An empty range leaves the old
// step.
void NMenuSlider::SetStepValue(float value) {
  if (Max != Min) Step = value / (Max - Min);
}

void NMenuSlider::Draw(NColor8 colour, NColor8 colour2, bool useColour2) {
  if (!Font) return;
  Font->DrawText_Legacy(BarText.text, BarText.length, Bounds.left, Bounds.top, Scale, Scale, colour, colour2,
                        useColour2, 0, 0, 1, false);
  // SettledPos is the knob's centre, so half its width comes off to get the left edge.
  const float knobLeft = Bounds.left + SettledPos - KnobWidth() * 0.5f;
  Font->DrawText_Legacy(KnobText.text, KnobText.length, knobLeft, Bounds.top, Scale, Scale, colour, colour2,
                        useColour2, 0, 0, 1, false);
}

// ---- The config slider ----

void NConfigSlider::OnSelected() {
  if (HintLabel) HintLabel->SetText(HintText);
}

void NConfigSlider::OnSliderPosChanged(ESliderDirection direction) {
  // The base must run first, because GetValue reads the SettledPos it derives.
  NMenuSlider::OnSliderPosChanged(direction);
  // A bar that cannot move its knob (no font, no "ui" pieces) tells nothing
  // about the value.
  if (!(Travel() > 0)) return;
  const double value = GetValue();
  char shown[kFormatBufferSize] = {}, written[kFormatBufferSize] = {};
  // The formats are the menus' own; the sizes are what overflowed before.
  std::snprintf(shown, sizeof shown, PresentationFormat.text ? PresentationFormat.text : "", value);
  // snprintf returns the full length without the terminator, so a result equal to the buffer size
  // already means a cut text; a negative one means failure.
  const int needed =
      std::snprintf(written, sizeof written, CommitFormat.text ? CommitFormat.text : "", value);
  if (ValueLabel) ValueLabel->SetText(NString(shown));
  // An unbound slider stops here, after its label has been updated.
  if (Key == gNullStr) return;
  // A number cut short would be another number: keep the old one.
  if (needed < 0 || needed >= kFormatBufferSize) {
    // Logged once per slider, as a drag could come here again and again.
    if (!ReportedLongValue)
      NLog("NConfigSlider: the value of %s is too long to write (%d characters); the setting is kept",
           Key.getString() ? Key.getString() : "", needed);
    ReportedLongValue = true;
    return;
  }
  NConfigFile::GetInstance()->SetVariableValue(Section, Key, written);
}

// This and SetNameText both fill the label, so they may be called in either order.
void NConfigSlider::SetNameLabel(NMenuLabel* label) {
  NameLabel = label;
  if (NameLabel) NameLabel->SetText(NameText);
}

void NConfigSlider::SetNameText(const NString& text) {
  NameText = text;
  if (NameLabel) NameLabel->SetText(NameText);
}

void NConfigSlider::SetHintText(const NString& text) { HintText = NString::ResolveEscapeChars(text); }

// ---- A settings row ----

NConfigSlider* NGameMenu::AddSlider(float x, float y, float labelScale, float sliderScale, float exponent,
                                    NHashedString section, NHashedString key, const NString& nameText,
                                    const NString& hintText, NMenuLabel* hintLabel,
                                    const NString& presentationFormat, const NString& commitFormat) {
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  NFont* font = game ? game->GetDefaultMenuFont() : nullptr;
  auto label = [&](EPinLocation pin, float at) {
    NMenuLabel* l = new NMenuLabel();
    l->SetText(NString());
    l->SetLocation(pin, at, y);
    l->SetFont(font);
    l->SetScale(labelScale);
    AddButton(l);
    return l;
  };
  NMenuLabel* nameLabel = label(Pin_MiddleRight, x - 16);
  // 16 units right of the bar's right end.
  NMenuLabel* valueLabel =
      label(Pin_MiddleLeft, x + sliderScale * NMenuButton::kNormalFontHeight * kBarGlyphs + 16);

  // A variable that is missing, not a number or has no slider range would
  // give the slider nothing sound to write: the row is built unbound.
  float step = 0.05f, min = 0, max = 1, def = 0, current = 0;
  NConfigFile* config = NConfigFile::GetInstance();
  const ConfigVariable* variable = config->FindConfigVar(section, key);
  const bool bound =
      variable && variable->type == ConfigType_Float && variable->sliderMax.f != variable->sliderMin.f;
  // Unbound, the defaults above stand: a range of 0 to 1, a step of 0.05 and the knob at 0.
  if (bound) {
    config->GetInstrumented(section, key, step, min, max, def, current);
  } else {
    const char* sectionText = section.getString();
    const char* keyText = key.getString();
    NLog("AddSlider: [%s] %s is not a setting with a slider range; its slider changes no setting",
         sectionText ? sectionText : "", keyText ? keyText : "");
  }

  NConfigSlider* slider = new NConfigSlider();
  slider->SetLocation(Pin_MiddleLeft, x, y);
  slider->SetFont(font);
  slider->SetScale(sliderScale);
  slider->HintLabel = hintLabel;
  slider->SetHintText(hintText);
  slider->SetNameLabel(nameLabel);
  slider->SetNameText(nameText);
  // The label, formats, curve and range must be in place before SetCachedValue, which places the
  // knob and prints the value from them.
  slider->ValueLabel = valueLabel;
  slider->PresentationFormat = NString(presentationFormat.text);
  slider->CommitFormat = NString(commitFormat.text);
  slider->CurveExponent = exponent;
  slider->Min = min;
  slider->Max = max;
  slider->SetStepValue(step);
  // Not bound yet: showing the current value writes nothing.
  slider->SetCachedValue(current);
  // Added after the current value is shown, so a stored setting close to the default is not
  // snapped onto it.
  slider->AddNotchValue(def);
  // From here on, a change of the knob's position writes the setting.
  if (bound) {
    slider->Section = section;
    slider->Key = key;
  }
  AddButton(slider);
  return slider;
}
