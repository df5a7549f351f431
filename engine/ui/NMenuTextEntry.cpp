/*
 * Draws and measures a bracketed text field and passes menu messages to the backend that holds its
 * editable text. Between edits the backend's buffer, Value and Caption agree, because SetText
 * stores through the backend and reads back what fitted. During an edit only the caption follows
 * the buffer, so Value remains the copy that cancel restores. SetText, SetHintText and SetEditing
 * end in UpdateInternal, which measures again and may lower Scale before Draw lays the parts out
 * from Bounds.
 */
#include "engine/ui/NMenuTextEntry.h"

#include <string>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/present2d/NFont.h"

namespace {
const char kOpen[] = "[ ";
const char kClose[] = " ]";
const char kCursor[] = "_";
const char kNoCursor[] = " ";
constexpr int32_t Len(const char* text) { return int32_t(std::char_traits<char>::length(text)); }
}  // namespace

NMenuTextEntry::~NMenuTextEntry() { Backend.Deactivate(); }

void NMenuTextEntry::Handle(const EMenuMessage& message, void* parameter) {
  // The owner gets the message before the switch acts on it, so on a frame the menu runs first and
  // the backend second.
  if (message >= 12 && Owner) Owner->Handle(message, parameter);
  switch (message) {
    case MenuMsg_Accept:
      // Storing the buffer's own text again copies it into Value and Caption and leaves the cursor
      // at its end for the next edit.
      SetText(Backend.GetText());
      if (Owner) Owner->Handle(MenuMsg_EndEdit, nullptr);
      break;
    case MenuMsg_Cancel:
      SetText(Value);
      if (Owner) Owner->Handle(MenuMsg_EndEdit, nullptr);
      break;
    case MenuMsg_Frame: {
      NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
      const bool consoleOpen = NAppServices::ConsoleIsOpen && NAppServices::ConsoleIsOpen();
      // TickInput stands last because it edits as it is evaluated: with the game running or the
      // console open no key is read, and text already typed waits for a later tick to show.
      if (game && game->GamePaused() && !consoleOpen && Backend.TickInput())
        NMenuButton::SetText(Backend.GetText());
      break;
    }
    case MenuMsg_BeginEdit:
      // Called on the base class: the override would overwrite Value, which cancel still needs,
      // and move the cursor to the end.
      NMenuButton::SetText(Backend.GetText());
      break;
    default:
      break;
  }
}

void NMenuTextEntry::SetText(const NString& text) {
  Backend.SetText(text);
  // With a limit of 24 bytes, 30 plain letters commit as the first 24.
  Value = Backend.GetText();
  Caption = Value;
  UpdateInternal();
}

const NString& NMenuTextEntry::GetDisplayText() {
  return Caption.length <= 0 && !Editing ? HintText : Caption;
}

void NMenuTextEntry::SetHintText(const NString& hint) {
  HintText = hint;
  UpdateInternal();
}

void NMenuTextEntry::SetEditing(bool editing) {
  Editing = editing;
  if (editing)
    Backend.Activate();
  else
    Backend.Deactivate();
  UpdateInternal();
}

void NMenuTextEntry::UpdateInternal() {
  float width = 0, height = 0;
  MeasureAtScale(width, height, Scale);
  // A width of 1280 against a MaxWidth of 1024 multiplies the scale by 0.8. This comes before the
  // base call so that placing uses the reduced scale.
  if (width > MaxWidth && width > 0) Scale = Scale * MaxWidth / width;
  NMenuButton::UpdateInternal();
}

float NMenuTextEntry::Width(const char* text, int32_t characters, float scale) {
  float width = 0, height = 0;
  if (Font && characters != 0)
    Font->MeasureText_Legacy(text, characters, width, height, scale, scale, 0, 0, 1, false);
  return width;
}

void NMenuTextEntry::MeasureAtScale(float& width, float& height, float scale) {
  // Without a font the outputs stay untouched, so callers set them to 0 first.
  if (!Font) return;
  const NString& shown = GetDisplayText();
  float shownWidth = 0;
  Font->MeasureText_Legacy(shown.text, -1, shownWidth, height, scale, scale, 0, 0, 1, false);
  width = Width(kOpen, Len(kOpen), scale) + Width(kClose, Len(kClose), scale) + shownWidth +
          (Editing ? Width(kCursor, Len(kCursor), scale) : 0.0f);
}

// Adding a quarter turn makes the sine a cosine, so the cursor shows at t = 0, right after an
// edit. A full blink takes 2 pi / 8, about 0.79 seconds, half of it visible.
bool NMenuTextEntry::CursorVisible(float t) { return tsin(8.0f * t + kHalfPi) > 0.0f; }

void NMenuTextEntry::DrawPart(const char* text, int32_t length, float x, NColor8 colour, NColor8 colour2,
                              bool useColour2) {
  Font->DrawShadowedText_Legacy(text, length, x, Bounds.top, Scale, Scale, colour, colour2, useColour2, 0, 0,
                                1, 2, 2);
}

void NMenuTextEntry::Draw(NColor8 colour, NColor8 colour2, bool useColour2) {
  if (!Font) return;
  const NString& shown = GetDisplayText();
  const float open = Width(kOpen, Len(kOpen), Scale);
  const float shownWidth = Width(shown.text, -1, Scale);
  float x = Bounds.left;
  DrawPart(kOpen, Len(kOpen), x, colour, colour2, useColour2);
  x += open;
  DrawPart(shown.text, shown.length, x, colour, colour2, useColour2);
  if (Editing) {
    // The font counts characters; the cursor counts bytes.
    const int32_t before = shown.CalcPercLen(Backend.GetCursorPos());
    const bool visible = CursorVisible(Backend.GetCursorBlinkBase() - Backend.GetCursorBlinkOffset());
    const char* cursor = visible ? kCursor : kNoCursor;
    const float cursorX = before > 0 ? Width(shown.text, before, Scale) : 0.0f;
    // The cursor is drawn over the text, which does not part for it; its width only pushes the
    // closing bracket right, as MeasureAtScale counts it.
    DrawPart(cursor, 1, x + cursorX, colour, colour2, useColour2);
    x += Width(kCursor, Len(kCursor), Scale);
  }
  DrawPart(kClose, Len(kClose), x + shownWidth, colour, colour2, useColour2);
}
