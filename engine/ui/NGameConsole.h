#pragma once
// The developer console that drops over the top of the screen: a scrollback
// of the last 24 output lines, one input line of at most 64 characters with a
// blinking cursor, the console commands matching the typed word, and a memory
// of the last 24 entered lines kept between runs in "ConsoleMemory.txt".
//
// While open it receives typed text and key presses from the frame, in the
// order they were made (it is a text-input receiver), and the editing keys
// act as they come: Backspace, Delete, the arrows, Home, End, Return, Tab
// and Ctrl+C / Ctrl+V; once per frame a held one repeats.
// Up and Down browse the memory; Tab completes command names, cycling through
// the matches ranked prefix matches first, then by how recently each command
// was entered, then shortest first. Entered lines go to the frame's command
// registry, which echoes them and saves the memory.
//
// Everything lives in fixed buffers; drawing builds its texts in place, so a
// frame with the console open allocates only when the typed text changed.
// One console exists; it fills the frame's console entries (NAppServices,
// NCommandServices) when the menus folder starts.

#include <cstdint>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConsoleCommand.h"
#include "engine/core/NUtilVector.h"

class NConsoleBackdrop;
class NFont;

class NGameConsole : public VELMTextInput {
 public:
  static constexpr int kScrollbackLines = 24;
  static constexpr int kScrollbackWidth = 256;
  static constexpr int kMemoryLines = 24;
  static constexpr int kInputLimit = 64;
  // Room for one input-sized text and its zero byte.
  static constexpr int kSlot = kInputLimit + 1;
  // The share of the screen's width and height the text keeps clear at each
  // edge (a television's action-safe margin), and at least a line's height.
  static constexpr float kSafeShare = 0.035f;

  NGameConsole();
  ~NGameConsole() override = default;
  NGameConsole(const NGameConsole&) = delete;
  NGameConsole& operator=(const NGameConsole&) = delete;

  // ---- The one console and the frame's entries ----
  static NGameConsole* Instance;
  static NGameConsole* GetInstance();
  // Fills the frame's console entries; the console goes at exit.
  static void Install();
  // Clears the entries this console filled and deletes it.
  static void Release();
  // The frame's per-frame toggle: "Utility" "OpenConsole" going down (not
  // while a binding is being captured), or "General" "Pause" going down
  // while the console is open; in demo mode only when the game allows the
  // console there. True when a toggle was asked for.
  static bool ReadToggleControls();
  // The place (1 first) among the latest poll's key presses of the first
  // press of "Utility" "OpenConsole" that opens the console (closed, no
  // binding being captured, allowed in demo mode), or 0.
  static int32_t OpeningPress();

  // ---- Text input ----
  void EditText(const SDL_TextEditingEvent&) override {}
  // Inserts the event's bytes at the cursor while the line has room; the
  // first event after opening is dropped whole (it carries the character of
  // the key that opened the console).
  void InputText(const SDL_TextInputEvent& event) override;
  // An editing key acts as it comes, after the text typed before it.
  void PressKey(int scancode, uint16_t modifiers) override;

  // ---- Life cycle and output ----
  // The banner in scrollback lines 20 to 23.
  void Init();
  // Empties the scrollback and writes the banner again.
  void ClearMemory();
  // Appends the text, one scrollback line per "\n"-separated piece, each cut
  // to 256 characters; the newest line is line 23.
  void ConsoleLog(const char* text);
  // Opens (pausing the game and showing the backdrop) or closes.
  void Toggle();
  // The receiving half of opening and closing, without the open flag, the
  // backdrop or the pause.
  void Open();
  void Close();
  void Update() {}
  // Reads the editing keys, then queues the console's text for this frame.
  void Draw();

  // ---- Memory file ----
  // The non-empty memory lines as "MemoryLineNN" entries (numbered from 00
  // without gaps) of the file's top section; replaces the file whole.
  bool SaveMemory(const char* path);
  // Fills memory line i from "MemoryLine%02d" of i where the file has it, cut
  // to 64 characters. False (memory untouched) when the file has no entry.
  bool LoadMemory(const char* path);

  // ---- Clipboard ----
  // Every non-empty scrollback line, trimmed and ended by "\r\n".
  void CopyConsoleOutputToClipboard();
  // The first non-blank line of the clipboard, inserted as typed.
  void PasteConsoleInputFromClipboard();

  // ---- Editing (NGameConsoleInput.cpp) ----
  // The held key's repeat, then the matches of a changed line.
  void ReadInput();
  // Negative when a comes first.
  static int SortPotentialMatches(const ConsoleCommandMatch* a, const ConsoleCommandMatch* b, void* console);

  // ---- State ----
  bool skipNextText = true;
  bool open = false;
  char scrollback[kScrollbackLines][kScrollbackWidth + 1] = {};
  // Entered lines, line 23 the newest.
  char memory[kMemoryLines][kSlot] = {};
  char input[kScrollbackWidth + 1] = {};
  int32_t cursor = 0;
  int32_t inputLength = 0;
  NUtilVector<ConsoleCommandMatch> matches;
  // The input as it was when Tab cycling started; empty when not cycling.
  char completionBase[kSlot] = {};
  // The top match's text around the typed word, drawn grey, and the same
  // for the next Tab step.
  char suggestionTail[kSlot] = {};
  char cycleTail[kSlot] = {};
  char suggestionHead[kSlot] = {};
  char cycleHead[kSlot] = {};
  int32_t cycleIndex = 0;
  // First word of each memory line, for ranking the matches.
  char memoryFirstWords[kMemoryLines][kSlot] = {};
  // Global timer time of the last edit; the cursor blinks from it.
  float lastEditTime = 0;
  // Memory line shown by Up and Down; -1 for none.
  int32_t browsePosition = -1;
  bool inputChanged = false;
  // Not owned; null: the engine's console backdrop.
  NConsoleBackdrop* backdrop = nullptr;

 private:
  NConsoleBackdrop* Backdrop() const;
  // Inserts one byte at the cursor as typing does; false when the line is full.
  bool InsertByte(char byte);
  void Submit();
  void Browse(int step);
  void RecomputeSuggestions();
  void CompletionStep();
  static bool CtrlHeld();
  // The editing keys that act again while held: the arrows, Backspace,
  // Delete, Tab and Ctrl+V.
  static bool KeyRepeats(int scancode);
  // What an editing key does, Tab's completion included.
  void ActOnKey(int scancode);
  // The same for every key but Tab; true when the line may have changed, so
  // its matches are looked up again.
  bool EditKey(int scancode);

  // Builds outputText from the scrollback's non-empty lines, each cut into
  // pieces no wider than width; the number of drawn lines.
  int BuildOutput(NFont* font, float width);

  // The frame's drawing texts: the scrollback's non-empty lines (a line too
  // wide for the screen goes on over further lines, so up to twice the
  // bytes), and the text whose width places the cursor.
  char outputText[2 * kScrollbackLines * (kScrollbackWidth + 1) + 1] = {};
  char cursorText[2 * kSlot + 3] = {};
};
