#pragma once
// The editable one-line text behind a menu text field: a buffer of at most a
// limit of bytes, a cursor and a caret-blink clock. While the field edits,
// the backend is registered with the game object as its text receiver, and
// typed characters arrive as SDL text events (the input handler's key
// translation table is empty on this platform). Once per frame TickInput
// reads the editing keys, Ctrl+C and Ctrl+V from the input handler's key
// states, with the handler's one shared repeat record.
//
// The text stays whole UTF-8: the cursor, Backspace and Delete step over a
// character (an inline image counts as one), a character goes in only when
// all its bytes fit, and SetText cuts at a character boundary. Control
// characters never go in, so typed text cannot forge an image escape.
//
// No allocation while editing: the buffer is made once, at the limit's size.

#include <SDL2/SDL_events.h>

#include <cstdint>
#include <memory>

#include "engine/app/NBaseGame.h"
#include "engine/core/NString.h"

class NTextEntryBackend : public VELMTextInput {
 public:
  static constexpr int32_t kDefaultLimit = 24;

  NTextEntryBackend() : NTextEntryBackend(kDefaultLimit) {}
  explicit NTextEntryBackend(int32_t limit);
  // Unregisters itself if still registered.
  ~NTextEntryBackend() override;
  NTextEntryBackend(const NTextEntryBackend&) = delete;
  NTextEntryBackend& operator=(const NTextEntryBackend&) = delete;

  // limit + 1 zero bytes; the text is empty, the blink restarts.
  void CreateBuffer();
  // A new empty buffer for a new limit (negative counts as 0).
  void SetBufferSize(int32_t limit);
  // Drops the buffer: until the next CreateBuffer the text reads empty and
  // nothing edits it.
  void FreeBuffer();

  // Copies as many whole characters of text as fit; the cursor goes after them.
  void SetText(const NString& text);
  NString GetText() const;
  // Clamped to the text, and moved back to the start of the character it falls in.
  void SetCursorPos(int32_t position);
  int32_t GetCursorPos() const { return CursorPos; }
  int32_t GetLength() const { return Length; }
  int32_t GetLimit() const { return Limit; }
  // The blink phase is now minus the offset, in seconds of the global timer.
  float GetCursorBlinkBase() const;
  float GetCursorBlinkOffset() const { return BlinkOrigin; }
  void ResetCursorBlinkOffset();

  // One byte at the cursor; false when the buffer is full or the byte is a
  // control byte or not a character on its own (a byte of 0x80 or above).
  bool TryInsertChar(char c);
  // Whole characters of text at the cursor, up to the first that does not
  // fit; invalid sequences and control characters are skipped. True when
  // anything went in.
  bool InsertText(const char* text, int32_t byteCount);
  // Copying is not offered.
  void CopyToClipboard() {}
  // Inserts the clipboard's first non-blank line.
  void PasteFromClipboard();
  // The same for a given text: split at line feeds, each line trimmed of
  // blanks and line ends, the first non-empty one inserted.
  bool PasteText(const NString& text);

  // One frame of keyboard editing; true when the text changed (typed text
  // included) or Ctrl+C or Ctrl+V acted.
  bool TickInput();

  // Registers with the game object as its text receiver, and leaves.
  void Activate();
  void Deactivate();
  bool IsActive() const { return Active; }

  void EditText(const SDL_TextEditingEvent&) override {}
  // Typed or pasted text from SDL, reported by the next TickInput.
  void InputText(const SDL_TextInputEvent& event) override;

 private:
  // Bytes of the character at position.
  int32_t CharSizeAt(int32_t position) const;
  // The start of the character before position.
  int32_t PreviousCharStart(int32_t position) const;
  void InsertBytes(const char* bytes, int32_t count);
  void RemoveBytes(int32_t at, int32_t count);

  int32_t Limit = kDefaultLimit;
  std::unique_ptr<char[]> Buffer;
  int32_t CursorPos = 0;
  int32_t Length = 0;
  float BlinkOrigin = 0;
  bool Active = false;
  // Set by text events between ticks.
  bool TypedSinceTick = false;
};
