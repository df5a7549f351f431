/*
 * Edits a fixed-size UTF-8 buffer from two sources: SDL text events, which InputText inserts as
 * they arrive, and key states, which TickInput reads once a frame. TypedSinceTick joins them, so
 * the field hears of typed text from the next TickInput. Edits at the cursor end in InsertBytes or
 * RemoveBytes, which keep the closing zero, Length and CursorPos in step but leave bounds checks
 * to their callers. Cursor moves measure characters with CharSizeAt, which keeps the cursor on a
 * character start.
 */
#include "engine/ui/NTextEntryBackend.h"

#include <SDL2/SDL_keyboard.h>

#include <cstring>

#include "engine/app/NPloventa.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NTimer.h"
#include "engine/core/NUTF8.h"
#include "engine/input/NInputHandler.h"

namespace {

// SDL scancodes.
constexpr int kKeyC = 6, kKeyV = 25, kReturn = 40, kEscape = 41, kBackspace = 42, kTab = 43, kGrave = 53,
              kHome = 74, kDelete = 76, kEnd = 77, kRight = 79, kLeft = 80, kDown = 81, kUp = 82,
              kPadEnter = 88, kLeftCtrl = 224, kLeftShift = 225, kLeftAlt = 226, kRightCtrl = 228,
              kRightShift = 229, kRightAlt = 230;

// Keys that edit or belong to the menu: never typed.
bool IsEditingKey(int key) {
  switch (key) {
    case kGrave:
    case kReturn:
    case kEscape:
    case kBackspace:
    case kTab:
    case kHome:
    case kDelete:
    case kEnd:
    case kRight:
    case kLeft:
    case kDown:
    case kUp:
    case kPadEnter:
      return true;
    default:
      return false;
  }
}

NBaseGame* TextEntryGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

float TextEntryNow() { return gTimer->getAbsoluteTime(); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

NTextEntryBackend::NTextEntryBackend(int32_t limit) { SetBufferSize(limit); }

NTextEntryBackend::~NTextEntryBackend() {
  // A menu closed while its field still edits must not leave the game
  // holding a receiver that is gone.
  Deactivate();
}

void NTextEntryBackend::CreateBuffer() {
  // The extra byte holds the closing zero when the text fills the whole limit.
  Buffer = std::make_unique<char[]>(size_t(Limit) + 1);
  std::memset(Buffer.get(), 0, size_t(Limit) + 1);
  Length = 0;
  CursorPos = 0;
  BlinkOrigin = TextEntryNow();
}

void NTextEntryBackend::SetBufferSize(int32_t limit) {
  Limit = limit > 0 ? limit : 0;
  CreateBuffer();
}

void NTextEntryBackend::FreeBuffer() {
  Buffer.reset();
  Length = 0;
  CursorPos = 0;
  BlinkOrigin = TextEntryNow();
}

void NTextEntryBackend::SetText(const NString& text) {
  if (!Buffer) return;
  // Clearing everything first also ends the new text with a zero, since the copy below writes
  // none.
  std::memset(Buffer.get(), 0, size_t(Limit) + 1);
  const char* source = text.text ? text.text : "";
  const int32_t available = text.text && text.length > 0 ? text.length : 0;
  // Whole characters only: a cut inside one would leave broken UTF-8 (or a
  // broken image escape) behind.
  int32_t n = 0;
  while (n < available) {
    int32_t size = 1;
    const unsigned char c = static_cast<unsigned char>(source[n]);
    // The image escape is tested before decoding because its bytes are not text. One cut short by
    // the end of the source falls through and is stepped over like ordinary bytes.
    if (c == NString::ImageEscapeByte && available - n >= NString::ImageEscapeSize) {
      size = NString::ImageEscapeSize;
    } else {
      int length = 0;
      NUTF8Helper::GetCodePoint(source + n, available - n, &length);
      // The step stays at least 1, so a zero byte, for which the decoder reports no length, cannot
      // stall the loop.
      if (length > 1) size = length;
    }
    // With a limit of 24 and 23 bytes taken, a two-byte character ends the copy at 23, even if a
    // one-byte character follows it.
    if (n + size > Limit) break;
    n += size;
  }
  std::memcpy(Buffer.get(), source, size_t(n));
  Length = n;
  CursorPos = n;
  BlinkOrigin = TextEntryNow();
}

NString NTextEntryBackend::GetText() const {
  if (!Buffer || Length == 0) return NString();
  // By count: the walk of a bare text would trust every 0x7F byte.
  return NString(Buffer.get(), Length);
}

int32_t NTextEntryBackend::CharSizeAt(int32_t position) const {
  // A size of 0 at the end makes the Right key a no-op there.
  if (position >= Length) return 0;
  const char* at = Buffer.get() + position;
  const int32_t available = Length - position;
  if (static_cast<unsigned char>(*at) == NString::ImageEscapeByte && available >= NString::ImageEscapeSize)
    return NString::ImageEscapeSize;
  int length = 0;
  NUTF8Helper::GetCodePoint(at, available, &length);
  // At least 1, since the walks in PreviousCharStart and SetCursorPos advance by this amount and
  // would never finish on 0.
  return length > 1 ? length : 1;
}

int32_t NTextEntryBackend::PreviousCharStart(int32_t position) const {
  // Forward from the start: an image escape's bytes cannot be read backwards.
  int32_t start = 0;
  // In a text of one plain letter and one two-byte character, position 3 visits the starts 0 and 1
  // and returns 1. Position 0 skips the loop and returns 0.
  for (int32_t i = 0; i < position;) {
    start = i;
    i += CharSizeAt(i);
  }
  return start;
}

void NTextEntryBackend::SetCursorPos(int32_t position) {
  if (!Buffer) return;
  if (position < 0) position = 0;
  if (position > Length) position = Length;
  int32_t i = 0;
  while (i < position) {
    const int32_t next = i + CharSizeAt(i);
    // In that same text a request for position 2 falls inside the second character, whose end is
    // 3, so the cursor stays at 1.
    if (next > position) break;
    i = next;
  }
  CursorPos = i;
  BlinkOrigin = TextEntryNow();
}

float NTextEntryBackend::GetCursorBlinkBase() const { return TextEntryNow(); }

void NTextEntryBackend::ResetCursorBlinkOffset() { BlinkOrigin = TextEntryNow(); }

void NTextEntryBackend::InsertBytes(const char* bytes, int32_t count) {
  char* b = Buffer.get();
  // The caller must have checked that Length + count is within Limit. The ranges can overlap,
  // hence memmove; the old closing zero is not moved and is written again once Length has grown.
  std::memmove(b + CursorPos + count, b + CursorPos, size_t(Length - CursorPos));
  std::memcpy(b + CursorPos, bytes, size_t(count));
  CursorPos += count;
  Length += count;
  b[Length] = 0;
  BlinkOrigin = TextEntryNow();
}

void NTextEntryBackend::RemoveBytes(int32_t at, int32_t count) {
  char* b = Buffer.get();
  // The terminating zero moves along.
  std::memmove(b + at, b + at + count, size_t(Length - at - count) + 1);
  Length -= count;
  // A cursor behind the removed bytes moves back by count, and one inside them lands on at.
  // Removing 2 bytes at 3 takes a cursor at 5 to 3, and one at 4 also to 3. A cursor at or before
  // the gap stays, which is what Delete relies on.
  if (CursorPos > at) CursorPos = CursorPos - count < at ? at : CursorPos - count;
  BlinkOrigin = TextEntryNow();
}

bool NTextEntryBackend::TryInsertChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (!Buffer || Length >= Limit || u < 0x20 || u >= 0x7F) return false;
  InsertBytes(&c, 1);
  return true;
}

bool NTextEntryBackend::InsertText(const char* text, int32_t byteCount) {
  if (!Buffer || !text) return false;
  bool inserted = false;
  for (int32_t i = 0; i < byteCount;) {
    int length = 0;
    const int code = NUTF8Helper::GetCodePoint(text + i, byteCount - i, &length);
    if (length < 1) break;  // a zero byte ends the text
    // A properly encoded U+FFFD takes three bytes, so a length of 1 tells a broken byte from a
    // replacement character that was really in the text.
    const bool invalid = code == NUTF8Helper::ReplacementCharacter && length == 1;
    if (invalid || code < 0x20 || code == 0x7F) {
      i += length;
      continue;
    }
    // Stopping here, instead of trying shorter characters further on, keeps what goes in free of
    // gaps at the full end.
    if (Length + length > Limit) break;
    InsertBytes(text + i, length);
    inserted = true;
    i += length;
  }
  return inserted;
}

void NTextEntryBackend::PasteFromClipboard() {
  NBaseGame* game = TextEntryGame();
  SDL_Window* window = game && game->gameWindow ? game->gameWindow->Window : nullptr;
  PasteText(NPloventaHelper::GetClipboardText(window));
}

bool NTextEntryBackend::PasteText(const NString& text) {
  const char* bytes = text.text ? text.text : "";
  const int32_t count = text.text && text.length > 0 ? text.length : 0;
  for (int32_t start = 0; start < count;) {
    int32_t end = start;
    while (end < count && bytes[end] != '\n') ++end;
    int32_t first = start, last = end;
    while (first < last && IsBlank(bytes[first])) ++first;
    while (last > first && IsBlank(bytes[last - 1])) --last;
    // The first line with content decides the result, even if nothing of it fits. A blank line,
    // then " ab " and "cd" inserts "ab" and ignores "cd"; the carriage return of a CRLF ending
    // goes with the blanks.
    if (last > first) return InsertText(bytes + first, last - first);
    start = end + 1;
  }
  return false;
}

bool NTextEntryBackend::TickInput() {
  bool changed = TypedSinceTick;
  // Read and cleared before the buffer check, so typed text is reported exactly once.
  TypedSinceTick = false;
  if (!Buffer) return changed;
  NInputHandler* input = NInputHandler::GetInstance();
  auto down = [&](int key) { return input->currentState.keys[key] != 0; };
  auto acts = [&](int key) { return input->TextKeyActs(key, true); };
  auto newlyDown = [&](int key) { return input->TextKeyActs(key, false); };
  const bool ctrl = down(kLeftCtrl) || down(kRightCtrl);
  const bool alt = down(kLeftAlt) || down(kRightAlt);

  // Keys through the translation table; at most one character a frame, but
  // every held key still takes part in the repeat.
  if (CursorPos < Limit && !ctrl && !alt) {
    const bool shift = down(kLeftShift) || down(kRightShift);
    const bool caps = (SDL_GetModState() & KMOD_CAPS) != 0;
    bool typed = false;
    for (int key = 0; key < 256; ++key) {
      if (IsEditingKey(key) || !down(key) || !acts(key)) continue;
      const char c = char(input->GetTranslatedChar(uint8_t(key), shift, caps));
      // A key without a translation gives 0 and types nothing here, so with an empty table
      // characters come from InputText alone and none is entered twice.
      if (c != 0 && !typed && Length < Limit && TryInsertChar(c)) {
        typed = true;
        changed = true;
      }
    }
  }
  if (acts(kBackspace)) {
    // The blink restarts even when there is nothing left to delete, which keeps the cursor visible
    // while the key acts.
    BlinkOrigin = TextEntryNow();
    if (CursorPos > 0) {
      const int32_t start = PreviousCharStart(CursorPos);
      RemoveBytes(start, CursorPos - start);
      changed = true;
    }
  }
  if (acts(kDelete)) {
    BlinkOrigin = TextEntryNow();
    if (CursorPos < Length) {
      RemoveBytes(CursorPos, CharSizeAt(CursorPos));
      changed = true;
    }
  }
  if (acts(kLeft)) {
    // Moves leave changed alone: the caption stays the same, and Draw reads the cursor position
    // directly.
    CursorPos = PreviousCharStart(CursorPos);
    BlinkOrigin = TextEntryNow();
  }
  if (acts(kRight)) {
    CursorPos += CharSizeAt(CursorPos);
    BlinkOrigin = TextEntryNow();
  }
  if (newlyDown(kHome)) {
    CursorPos = 0;
    BlinkOrigin = TextEntryNow();
  }
  if (newlyDown(kEnd)) {
    CursorPos = Length;
    BlinkOrigin = TextEntryNow();
  }
  if (ctrl && newlyDown(kKeyC)) {
    CopyToClipboard();
    BlinkOrigin = TextEntryNow();
    changed = true;
  }
  if (ctrl && acts(kKeyV)) {
    PasteFromClipboard();
    BlinkOrigin = TextEntryNow();
    changed = true;
  }
  return changed;
}

void NTextEntryBackend::Activate() {
  if (NBaseGame* game = TextEntryGame()) {
    game->AddVELMTextInterface(this);
    // Set only once a game has been given the registration, so that Deactivate never removes one
    // that was not made.
    Active = true;
  }
}

void NTextEntryBackend::Deactivate() {
  // SetEditing, the field's destructor and this class's own destructor all come here; after an
  // Activate only the first of them reaches the game.
  if (!Active) return;
  Active = false;
  if (NBaseGame* game = TextEntryGame()) game->RemoveVELMTextInterface(this);
}

void NTextEntryBackend::InputText(const SDL_TextInputEvent& event) {
  if (!Buffer) return;
  // The console key opens and closes the console; what it types is not
  // meant for the field below.
  if (NInputHandler::Instance && NInputHandler::Instance->currentState.keys[kGrave]) return;
  // The event's text is a fixed-size array, so the count is bounded by it even if no zero is
  // found.
  const int32_t count = int32_t(strnlen(event.text, sizeof event.text));
  // The flag is only raised here: an event that inserts nothing must not hide an earlier one from
  // the same frame.
  if (InsertText(event.text, count)) TypedSinceTick = true;
}
