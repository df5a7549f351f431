// The console's line editing: typed bytes, the editing keys with the shared
// key repeat, the input memory browsed with Up and Down, submission with
// Return, and Tab completion of command names with the ranking of the
// matches.
#include <strings.h>

#include <SDL2/SDL_keycode.h>

#include <cstring>

#include "engine/core/NQuickSort.h"
#include "engine/core/NTimer.h"
#include "engine/input/NInputHandler.h"
#include "engine/ui/NGameConsole.h"
#include "engine/ui/NGameConsoleSupport.h"

namespace {

// SDL scancodes of the editing keys.
constexpr int kConsoleBackspace = 42, kConsoleDelete = 76, kConsoleReturn = 40, kConsoleKeypadEnter = 88,
              kConsoleUp = 82, kConsoleDown = 81, kConsoleLeft = 80, kConsoleRight = 79, kConsoleHome = 74,
              kConsoleEnd = 77, kConsoleLeftCtrl = 224, kConsoleRightCtrl = 228, kConsoleLetterC = 6,
              kConsoleLetterV = 25, kConsoleTab = 43;

using console_support::CopyCut;
using console_support::Game;
using console_support::Now;

// Turns a command without text into "", so that strlen and the comparisons can use the result
// directly.
const char* NameOf(const ConsoleCommandMatch* match) {
  const char* text = match->command.getString();
  return text ? text : "";
}

}  // namespace

// Reads the current key state, not an event. PressKey accepts either this or the event's own
// modifiers; the repeat in ReadInput has only this.
bool NGameConsole::CtrlHeld() {
  const CompleteInputState& keys = NInputHandler::GetInstance()->currentState;
  return keys.keys[kConsoleLeftCtrl] || keys.keys[kConsoleRightCtrl];
}

// Return is left out, so holding it does not submit again, and so is the copy key. The letter V is
// listed without regard to Ctrl, which ReadInput checks for itself.
bool NGameConsole::KeyRepeats(int scancode) {
  switch (scancode) {
    case kConsoleBackspace:
    case kConsoleDelete:
    case kConsoleUp:
    case kConsoleDown:
    case kConsoleLeft:
    case kConsoleRight:
    case kConsoleLetterV:
    case kConsoleTab:
      return true;
    default:
      return false;
  }
}

void NGameConsole::PressKey(int scancode, uint16_t modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0 || CtrlHeld();
  const bool letter = scancode == kConsoleLetterC || scancode == kConsoleLetterV;
  // A letter types through its text; with Ctrl it copies or pastes.
  if (letter && !ctrl) return;
  // The shared repeat is told of the press, and whether this key may repeat, before the key acts;
  // ReadInput later asks it when the held key is due.
  NInputHandler::GetInstance()->TextKeyPressed(scancode, KeyRepeats(scancode));
  ActOnKey(scancode);
}

void NGameConsole::ActOnKey(int scancode) {
  if (scancode == kConsoleTab) {
    // The matches of what was typed before the Tab, typed in this frame too.
    if (inputChanged) {
      // Cleared here because the lookup is done now. Left set, it would make ReadInput look up
      // again in the same frame and end the cycle this Tab starts.
      inputChanged = false;
      RecomputeSuggestions();
    }
    // CompletionStep rewrites the line but does not set inputChanged, which keeps the match list
    // and the cycle alive for the next Tab.
    CompletionStep();
    return;
  }
  // Only ever sets the flag, so a key that changes nothing cannot hide an earlier change.
  if (EditKey(scancode)) inputChanged = true;
}

bool NGameConsole::EditKey(int scancode) {
  switch (scancode) {
    case kConsoleBackspace:
      if (cursor > 0) {
        // The count includes the zero byte. With "abcd" and the cursor at 2, three bytes ("cd" and
        // the zero) move down to index 1, giving "acd".
        std::memmove(input + cursor - 1, input + cursor, size_t(inputLength - cursor + 1));
        --cursor;
        --inputLength;
        lastEditTime = Now();
      }
      // Returned even at the start of the line; the lookup that follows ends a Tab cycle.
      return true;
    case kConsoleDelete:
      if (cursor < inputLength) {
        // Here the bytes after the deleted one move, zero included: "abcd" with the cursor at 2
        // moves two bytes and becomes "abd".
        std::memmove(input + cursor, input + cursor + 1, size_t(inputLength - cursor));
        --inputLength;
        lastEditTime = Now();
      }
      return true;
    case kConsoleReturn:
    case kConsoleKeypadEnter:
      // Nothing is run for an empty line, and none gets into the memory.
      if (inputLength == 0) return false;
      Submit();
      return true;
    case kConsoleUp:
      Browse(-1);
      return true;
    case kConsoleDown:
      Browse(1);
      return true;
    case kConsoleLeft:
      if (cursor > 0) --cursor;
      lastEditTime = Now();
      // Moving the cursor leaves the text alone, so the suggestions and a running Tab cycle stay.
      return false;
    case kConsoleRight:
      if (cursor < inputLength) ++cursor;
      lastEditTime = Now();
      return false;
    case kConsoleHome:
      cursor = 0;
      lastEditTime = Now();
      return false;
    case kConsoleEnd:
      cursor = inputLength;
      lastEditTime = Now();
      return false;
    // Both letters arrive here only with Ctrl: PressKey and ReadInput filter them out otherwise.
    case kConsoleLetterC:
      CopyConsoleOutputToClipboard();
      return false;
    case kConsoleLetterV:
      PasteConsoleInputFromClipboard();
      return true;
    default:
      return false;
  }
}

void NGameConsole::ReadInput() {
  // A held key acts again at the shared repeat's times; its press acted as
  // it came, in order with the typed text.
  NInputHandler* handler = NInputHandler::GetInstance();
  const int key = handler->currentState.repeatKey;
  // The order matters: the repeat is asked only for a key that may repeat here, and for V only
  // with Ctrl down.
  if (KeyRepeats(key) && (key != kConsoleLetterV || CtrlHeld()) && handler->TextKeyRepeats(key)) ActOnKey(key);
  if (!inputChanged) return;
  // However many bytes and keys came in since the last lookup, the matches are looked up once
  // here.
  inputChanged = false;
  RecomputeSuggestions();
}

// Remembers the line, runs it, then empties the input. The caller makes sure the line is not
// empty.
void NGameConsole::Submit() {
  int empty = -1, same = -1;
  for (int i = 0; i < kMemoryLines; ++i) {
    if (empty < 0 && !memory[i][0]) empty = i;
    if (same < 0 && strcasecmp(memory[i], input) == 0) same = i;
  }
  // Picks the slot to give up: the same line ignoring case, else the first empty slot, else the
  // oldest. For a repeat of slot 5, slots 6 to 23 move to 5 to 22 and the new spelling lands in
  // 23, so a repeat moves to the end instead of being stored twice.
  const int start = same >= 0 ? same : empty >= 0 ? empty : 0;
  for (int i = start; i + 1 < kMemoryLines; ++i) std::memcpy(memory[i], memory[i + 1], sizeof memory[i]);
  // Stored before the command runs, so a save of the memory made by the command already holds this
  // line.
  CopyCut(memory[kMemoryLines - 1], input, kInputLimit);

  // The line runs from a copy: a command may type into the console itself.
  char line[kSlot];
  CopyCut(line, input, kInputLimit);
  if (NBaseGame* game = Game()) game->consoleCommand(line);

  // Emptied after the command, so text the command itself typed goes too.
  input[0] = 0;
  cursor = inputLength = 0;
  browsePosition = -1;
  lastEditTime = Now();
}

void NGameConsole::Browse(int step) {
  // Up starts its walk from slot 0 and Down from slot 23 when nothing is
  // shown yet; either way the walk stops at a remembered line or back at
  // its start.
  const bool showing = browsePosition >= 0 && browsePosition < kMemoryLines;
  const int start = showing ? browsePosition : (step < 0 ? 0 : kMemoryLines - 1);
  // From -1, Up steps to -2 and wraps to 23, while Down steps to 0. After loading just two lines,
  // in slots 0 and 1, Up passes the empty slots and stops at 1, the later of the two.
  int position = showing ? browsePosition : -1;
  for (int turns = 0; turns < kMemoryLines; ++turns) {
    position += step;
    if (position < 0) position = kMemoryLines - 1;
    if (position >= kMemoryLines) position = 0;
    // With no line remembered the walk ends at its start slot, whose empty text then replaces the
    // input.
    if (memory[position][0] || position == start) break;
  }
  browsePosition = position;
  inputLength = cursor = CopyCut(input, memory[position], kInputLimit);
  lastEditTime = Now();
}

void NGameConsole::RecomputeSuggestions() {
  // An empty base marks that no Tab cycle is running, so any lookup ends the cycle.
  completionBase[0] = 0;
  cycleIndex = 0;
  NBaseGame* game = Game();
  const int typed = game ? game->GetAutocompleteMatches(input, matches) : 0;
  // Without a game nothing refills the list, so the old matches are removed.
  if (!game) matches.clear();
  // Emptied ahead of the early returns below, so no suggestion of the previous line stays on
  // screen.
  suggestionTail[0] = cycleTail[0] = suggestionHead[0] = cycleHead[0] = 0;
  for (int i = 0; i < kMemoryLines; ++i) {
    NConsoleArgs words;
    if (game) game->parseCommand(memory[i], words);
    // Must be filled before the sort, whose comparison reads these words through the console
    // pointer it is given. An empty slot gives "".
    CopyCut(memoryFirstWords[i], words.args.empty() ? "" : words.args[0], kInputLimit);
  }
  if (matches.empty()) return;
  QuickSort<ConsoleCommandMatch>(matches.begin(), matches.size(), &SortPotentialMatches, this);
  const char* name = NameOf(&matches[0]);
  const int nameLength = int(std::strlen(name));
  const int at = matches[0].matchPosition;
  if (at < 0 || at > nameLength) return;
  CopyCut(suggestionHead, name, at < kInputLimit ? at : kInputLimit);
  // The tail begins after the matched part. For "map_list" matched at 1 with typed 2, the head is
  // "m" and the tail starts at 3: "_list". The end of the name is the upper limit.
  const int tailStart = at + typed <= nameLength ? at + typed : nameLength;
  CopyCut(suggestionTail, name + tailStart, kInputLimit);
  // The first Tab inserts from the cycle pair, so it completes to exactly what is shown in grey.
  std::memcpy(cycleHead, suggestionHead, sizeof cycleHead);
  std::memcpy(cycleTail, suggestionTail, sizeof cycleTail);
}

// Puts the prepared head and tail around the typed text, then prepares the next match's pair. With
// "ap", "m" and "_list" the line becomes "map_list" with the cursor at 8; if the next match is
// "tap", the pair becomes "t" and "", and the next Tab gives "tap".
void NGameConsole::CompletionStep() {
  // A base already present means a cycle is running, so later Tabs build on the text first typed
  // and not on the completed name.
  if (!completionBase[0]) CopyCut(completionBase, input, kInputLimit);
  // Head, base and tail may each be a whole line long; the line keeps 64.
  int n = CopyCut(input, cycleHead, kInputLimit);
  n += CopyCut(input + n, completionBase, kInputLimit - n);
  n += CopyCut(input + n, cycleTail, kInputLimit - n);
  inputLength = cursor = n;
  lastEditTime = Now();
  // The line now holds the whole name, so the grey parts would show it twice.
  suggestionTail[0] = cycleTail[0] = suggestionHead[0] = cycleHead[0] = 0;
  if (matches.empty()) return;
  // Wraps after the last match; a single match stays at index 0 and is completed again.
  cycleIndex = int32_t((unsigned(cycleIndex) + 1) % matches.size());
  const char* name = NameOf(&matches[unsigned(cycleIndex)]);
  const int nameLength = int(std::strlen(name));
  const int at = matches[unsigned(cycleIndex)].matchPosition;
  const int start = at + int(std::strlen(completionBase));
  if (at < 0 || start > nameLength) return;
  CopyCut(cycleHead, name, at < kInputLimit ? at : kInputLimit);
  CopyCut(cycleTail, name + start, kInputLimit);
}

int NGameConsole::SortPotentialMatches(const ConsoleCommandMatch* a, const ConsoleCommandMatch* b,
                                       void* console) {
  const NGameConsole* self = static_cast<const NGameConsole*>(console);
  const char* nameA = NameOf(a);
  const char* nameB = NameOf(b);
  int slotA = -1, slotB = -1;
  if (self)
    for (int i = kMemoryLines - 1; i >= 0 && (slotA < 0 || slotB < 0); --i) {
      if (strcasecmp(self->memoryFirstWords[i], nameA) == 0) slotA = i;
      if (strcasecmp(self->memoryFirstWords[i], nameB) == 0) slotB = i;
    }
  const bool prefixA = a->matchPosition == 0, prefixB = b->matchPosition == 0;
  // Where the match lies in the name outweighs the memory: a prefix match comes first even if its
  // command was never entered.
  if (prefixA != prefixB) return prefixA ? -1 : 1;
  // The higher slot goes first: slots 20 for a and 12 for b give 12 - 20 = -8, so a leads.
  if (slotA >= 0 && slotB >= 0) return slotB - slotA;
  if (slotA >= 0) return -1;
  if (slotB >= 0) return 1;
  const size_t lengthA = std::strlen(nameA), lengthB = std::strlen(nameB);
  // For names without a slot the shorter leads, so "map" precedes "map_list"; equal lengths fall
  // back to byte order, which gives different names a fixed order.
  if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
  return std::strcmp(nameA, nameB);
}
