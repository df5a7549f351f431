#pragma once
// A one-line text field of a menu, drawn "[ text ]". Accept on the selected
// field starts editing: the backend becomes the game's text receiver, typed
// text shows live with a blinking cursor, accept commits what was typed and
// cancel restores the text committed before. While idle an empty field shows
// its hint. A field wider than its maximum width shrinks its scale for good.

#include "engine/core/NString.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NTextEntryBackend.h"

class NMenuTextEntry : public NMenuButton {
 public:
  NMenuTextEntry() = default;
  ~NMenuTextEntry() override;

  // While editing (the menu's input handler then): frames, fades and other
  // messages from 12 on go on to the menu; accept commits, cancel restores,
  // each ending the edit; each frame the backend edits the text while the
  // game is paused and the console closed.
  void Handle(const EMenuMessage& message, void* parameter) override;
  // Commits: the backend takes the text (as much as fits), the value and
  // the caption follow it.
  void SetText(const NString& text) override;
  bool Editable() override { return Enabled; }
  // The brackets show, whatever the text.
  bool ShowsNothing() const override { return false; }
  void Draw(NColor8 colour, NColor8 colour2, bool useColour2) override;
  // Registers or unregisters the backend.
  void SetEditing(bool editing) override;
  // Shrinks the scale once the text is wider than MaxWidth, then places.
  void UpdateInternal() override;
  // "[ " + the display text + " ]", and the cursor's width while editing.
  void MeasureAtScale(float& width, float& height, float scale) override;
  virtual void SetHintText(const NString& hint);
  // The caption, or the hint while it is empty and the field is idle.
  virtual const NString& GetDisplayText();

  // Whether the cursor shows now: cos(8 t) > 0 for t seconds since the
  // last edit or cursor move, the cosine read from the 256-entry sine table.
  static bool CursorVisible(float secondsSinceEdit);

  NTextEntryBackend Backend;
  NString HintText;
  // The committed text.
  NString Value;
  float MaxWidth = 1024;

 private:
  // Of the first characters of text (negative: all).
  float Width(const char* text, int32_t characters, float scale);
  void DrawPart(const char* text, int32_t length, float x, NColor8 colour, NColor8 colour2, bool useColour2);
};
