#pragma once
// Menu widgets. A button is a line of text in a font pinned at a point of
// the 1024 x 768 menu space, with a box computed from the measured text,
// navigation neighbours, a click mode telling what a mouse click does to it,
// and a background quad that glows in its state colour. A label is text that
// cannot be selected; an omni-button is an invisible widget over the whole
// screen that catches clicks and accepts anywhere.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NColor.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NShaderParamInformant.h"
#include "engine/ui/NGameMenu.h"

class NFont;
class NRenderableInst;

// Which point of a box a location denotes; any other value means the centre.
enum EPinLocation : int32_t {
  Pin_Center = 0,
  Pin_TopLeft = 1,
  Pin_TopCenter = 2,
  Pin_TopRight = 3,
  Pin_MiddleLeft = 4,
  Pin_MiddleRight = 5,
  Pin_BottomLeft = 6,
  Pin_BottomCenter = 7,
  Pin_BottomRight = 8,
};

// What a mouse click does to a widget.
enum : int32_t {
  ClickMode_Accept = 0,
  ClickMode_HorizontalSpinner = 1,  // left half left, right half right
  ClickMode_VerticalSpinner = 2,    // upper half up, lower half down
  ClickMode_Drag = 3,               // sets the drag position (sliders)
};

struct NMenuBounds {
  float left = 0, top = 0, width = 0, height = 0;
  // Edges included.
  bool Contains(NVec2 p) const {
    return p.x >= left && p.x <= left + width && p.y >= top && p.y <= top + height;
  }
};

// The box of a w x h item pinned at location; left and top floored to whole units.
NMenuBounds PlaceBox(EPinLocation pin, NVec2 location, float width, float height);

class NMenuButton : public NMenuInputHandler, public NShaderParamInformant {
 public:
  // Fonts are normalised to this height in menu units at scale 1.
  static constexpr float kNormalFontHeight = 56;

  // Takes a reference of the shared background quad and makes this widget's
  // instance of it, hidden, in the game's title-screen render group.
  NMenuButton();
  ~NMenuButton() override;

  // Only while in edit mode: messages 12 and above go on to the menu.
  void Handle(const EMenuMessage& message, void* parameter) override;
  virtual void SetText(const NString& text);
  // Grows the box from min to max by this widget's box.
  virtual void AdjustBounds(NVec2& min, NVec2& max);
  virtual bool Disabled() { return !Enabled; }
  virtual bool Selectable() { return Enabled; }
  virtual bool Editable() { return false; }
  virtual bool DraggableX() { return false; }
  virtual bool DraggableY() { return false; }
  virtual void StepDragPos(int) {}
  virtual void AdjustDragPos(float) {}
  virtual void SetDragPos(float) {}
  virtual void CommitDragPos() {}
  // The caption with a shadow 2 units right and down.
  virtual void Draw(NColor8 colour, NColor8 colour2, bool useColour2);
  virtual void SetEditing(bool editing);
  virtual void OnSelected() {}
  virtual bool WantsBackground() { return true; }
  // Nothing to see: a caption of blanks alone (a label kept for a hint,
  // say). Such a widget draws no background.
  virtual bool ShowsNothing() const;
  // Measures and places the box.
  virtual void UpdateInternal();
  virtual void UpdateMeasure();
  virtual void MeasureAtScale(float& width, float& height, float scale);
  // The background quad's "wvpMat", "elemTex" and "SelectionColor". The
  // quad is the box widened by a quarter of a line's height on the left and
  // the right: however wide the text, its glow stays that close to it, and
  // rows set a line apart keep their glows apart.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  void SetLocation(EPinLocation pin, float x, float y);
  void SetFont(NFont* font);
  // s x 56 / the font's line height, so every font draws 56 units high at
  // scale 1. Without a font (or one without a line height) s is kept as it is.
  void SetScale(float scale);
  bool MouseOver(NVec2 point) const { return Bounds.Contains(point); }
  bool IsInRegion(NVec2 point) const { return Bounds.Contains(point); }

  int32_t ClickMode = ClickMode_Accept;
  int32_t UpIndex = -1, DownIndex = -1, LeftIndex = -1, RightIndex = -1, NextIndex = -1;
  bool Enabled = true;
  NString Caption;
  NVec2 Location;
  NMenuBounds Bounds;
  EPinLocation Pin = Pin_Center;
  NFont* Font = nullptr;  // not owned
  float Scale = 1;
  NHashedString Name = gEmptyStr;
  bool Editing = false;
  NRenderableInst* Background = nullptr;  // owned
};

class NMenuLabel : public NMenuButton {
 public:
  bool Disabled() override { return false; }
  bool Selectable() override { return false; }
  bool Editable() override { return false; }
};

// A label of several lines, each centred in the box: the text is broken
// at its line breaks and wherever a line would grow wider than WrapWidth
// menu units, between words, or inside a word longer than a whole line.
// For texts of any length in a box that must stay on the screen.
class NMenuWrappedLabel : public NMenuLabel {
 public:
  explicit NMenuWrappedLabel(float wrapWidth) : WrapWidth(wrapWidth) {}
  void Draw(NColor8 colour, NColor8 colour2, bool useColour2) override;
  // Breaks the caption into Lines at the widget's scale, then places the box.
  void UpdateMeasure() override;
  // The widest line by the line count times the line height.
  void MeasureAtScale(float& width, float& height, float scale) override;

  float WrapWidth;
  // As last measured, with each line's width.
  NUtilVector<NString> Lines;
  NUtilVector<float> LineWidths;
};

class NOmniButton : public NMenuButton {
 public:
  // Centred in menu space and 10000 units square: every point is inside.
  NOmniButton();
  void SetText(const NString&) override {}
  void Draw(NColor8, NColor8, bool) override {}
  bool WantsBackground() override { return false; }
  void MeasureAtScale(float& width, float& height, float) override {
    width = 10000;
    height = 10000;
  }
};
