#pragma once
// Sliders: a horizontal bar of "ui" glyphs with a knob whose position maps
// to a value between a minimum and a maximum, optionally through a power
// curve, snapping to notches near them. Left and right step it, a click puts
// the knob under the mouse, a drag moves it; the menu base drives all three.
// A config slider writes its settings variable at every settled change and
// shows the value in a label; NGameMenu::AddSlider builds a settings row of
// a name label, the slider and a value label.
//
// Positions are menu units from the bar's left edge; the knob's centre
// travels from half a knob in from the left end to half a knob in from the
// right end.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/ui/NMenuButton.h"

// What moved the knob.
enum ESliderDirection : int32_t {
  SliderDir_None = 0,  // set or dragged
  SliderDir_Decrease = 1,
  SliderDir_Increase = 2,
};

class NMenuSlider : public NMenuButton {
 public:
  // A notch catches a position closer than this (normalised).
  static constexpr float kNotchReach = 0.02f;

  NMenuSlider();

  void Handle(const EMenuMessage&, void*) override {}
  void SetText(const NString&) override {}
  bool DraggableX() override { return true; }
  // The bar is always there to see.
  bool ShowsNothing() const override { return false; }
  // Left and right: a step of Step times the bar's width, snapping only to
  // a notch ahead; then settled.
  void StepDragPos(int direction) override;
  void AdjustDragPos(float delta) override;
  // A click at menu x.
  void SetDragPos(float x) override;
  // Further drags start from the settled knob.
  void CommitDragPos() override;
  // The bar, then the knob, without shadow.
  void Draw(NColor8 colour, NColor8 colour2, bool useColour2) override;
  // Gives the font the "ui" glyph set it draws the bar from, then places.
  void UpdateInternal() override;
  // The bar's size.
  void MeasureAtScale(float& width, float& height, float scale) override;
  // Clamps the requested position, snaps it to a notch within reach as the
  // direction allows, and settles the knob there.
  virtual void OnSliderPosChanged(ESliderDirection direction);

  // Puts the knob at a value. The bar must be measured (font and scale set).
  void SetCachedValue(float value);
  // The value of the settled knob, within Min and Max.
  float GetValue();
  // A value that catches the knob.
  void AddNotchValue(float value);
  // A step of value units; kept as a share of the range.
  void SetStepValue(float value);
  float GetNormalizedSliderPosition();
  void GetBarDims(NVec2& dims) const { dims = NVec2(Bounds.width, Bounds.height); }
  void GetSliderDims(NVec2& dims);

  float Min = 0;
  float Max = 1;
  float CachedValue = 0;
  // Of the value range (and of the bar's width when stepping).
  float Step = 0.05f;
  // Normalised knob positions, after the curve.
  NUtilVector<float> Notches;
  float CurveExponent = 1;
  NString BarText;
  NString KnobText;
  float DragPos = 0;
  float SettledPos = 0;

 protected:
  // The knob's width at the current scale.
  float KnobWidth();
  // The knob centre's travel: the bar's width less the knob's; 0 or less
  // leaves the knob at the left end.
  float Travel();
};

class NMenuLabel;

class NConfigSlider : public NMenuSlider {
 public:
  // Formatted values must fit this buffer (with its terminator).
  static constexpr int kFormatBufferSize = 16;

  // Shows the hint in the hint label.
  void OnSelected() override;
  // Settles, shows the value in the value label and writes it into the
  // settings variable (when bound).
  void OnSliderPosChanged(ESliderDirection direction) override;

  void SetNameLabel(NMenuLabel* label);
  void SetValueLabel(NMenuLabel* label) { ValueLabel = label; }
  void SetHintLabel(NMenuLabel* label) { HintLabel = label; }
  void SetNameText(const NString& text);
  // Escapes resolved.
  void SetHintText(const NString& text);
  void SetPresentationFormatText(const NString& format) { PresentationFormat = format; }
  void SetCommitFormatText(const NString& format) { CommitFormat = format; }

  // Labels of the same menu; not owned.
  NMenuLabel* NameLabel = nullptr;
  NMenuLabel* ValueLabel = nullptr;
  NMenuLabel* HintLabel = nullptr;
  NString NameText;
  NString HintText;
  NString PresentationFormat;
  NString CommitFormat;
  // The bound variable; a null key binds none.
  NHashedString Section = gNullStr;
  NHashedString Key = gNullStr;

 private:
  // A value too long to write is said once per slider.
  bool ReportedLongValue = false;
};
