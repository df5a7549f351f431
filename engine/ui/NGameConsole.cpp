/*
 * Connects the developer console to the frame: functions hung on the service entries forward to
 * one console object, made when first needed. Logged text fills a fixed block of rows with the
 * newest last; drawing wraps those rows into one text, puts the typed line under it and lists the
 * matching commands below. Typed and pasted bytes share one insertion routine, which marks the
 * line as changed. Drawing handles held keys and changed matches before it measures anything, so
 * the frame shows their result. Install fills the entries, and Release unhooks them before it
 * deletes the object.
 */
#include "engine/ui/NGameConsole.h"
#include "engine/ui/NGameConsoleSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/app/NAppServices.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NPloventa.h"
#include "engine/app/NStartup.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NTimer.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/deffile/NINIFile.h"
#include "engine/input/NControlConfig.h"
#include "engine/present2d/NConsoleBackdrop.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NInterfaceAssets.h"

// Null until GetInstance is first called, and null again after Release; a later GetInstance would
// build a fresh console.
NGameConsole* NGameConsole::Instance = nullptr;

namespace {

using console_support::CopyCut;
using console_support::Game;
using console_support::Now;

// Both the null name and a name without text become "", because the callers pass the result
// straight to strlen.
const char* ConsoleTextOf(NHashedString name) {
  if (name == gNullStr) return "";
  const char* text = name.getString();
  return text ? text : "";
}

// ---- The frame's entries ----

bool ConsoleIsOpen() { return NGameConsole::Instance && NGameConsole::Instance->open; }
// Unlike ConsoleIsOpen, which only looks, the forwarding functions that go through GetInstance
// create the console if there is none yet, so logging works before it was ever opened.
void ToggleConsole() { NGameConsole::GetInstance()->Toggle(); }
void LogToConsole(const char* line) { NGameConsole::GetInstance()->ConsoleLog(line); }
void SaveConsoleMemory(const char* path) { NGameConsole::GetInstance()->SaveMemory(path); }
void InitConsole() { NGameConsole::GetInstance()->Init(); }
void LoadConsoleMemory(const char* path) { NGameConsole::GetInstance()->LoadMemory(path); }
// A closed console skips Draw and with it ReadInput, so held editing keys do not repeat while it
// is closed.
void DrawConsole() {
  if (ConsoleIsOpen()) NGameConsole::Instance->Draw();
}
void ClearConsole() { NGameConsole::GetInstance()->ClearMemory(); }

// Empties an entry only while it still holds our function; one that has since been given to other
// code keeps its new value.
template <typename F>
void ClearConsoleHookIfOurs(F*& entry, F* ours) {
  if (entry == ours) entry = nullptr;
}

}  // namespace

// ---- The one console ----

NGameConsole* NGameConsole::GetInstance() {
  if (!Instance) Instance = new NGameConsole();
  return Instance;
}

void NGameConsole::Install() {
  NAppServices::ConsoleIsOpen = &ConsoleIsOpen;
  NAppServices::ToggleConsole = &ToggleConsole;
  NAppServices::ConsoleLog = &LogToConsole;
  NAppServices::SaveConsoleMemory = &SaveConsoleMemory;
  NAppServices::InitConsole = &InitConsole;
  NAppServices::LoadConsoleMemory = &LoadConsoleMemory;
  NAppServices::ReadConsoleToggle = &NGameConsole::ReadToggleControls;
  NAppServices::ConsoleOpeningPress = &NGameConsole::OpeningPress;
  NAppServices::DrawConsole = &DrawConsole;
  NCommandServices::ClearConsole = &ClearConsole;
  // Registered here so that shutdown undoes the hooks above; an entry added to Install needs its
  // matching line in Release.
  NShutdown::AddRelease(&NGameConsole::Release);
}

// The entries go first because several of them call GetInstance: one called after the delete would
// build a second console. The hooks are cleared even if no console was ever made.
void NGameConsole::Release() {
  ClearConsoleHookIfOurs(NAppServices::ConsoleIsOpen, &ConsoleIsOpen);
  ClearConsoleHookIfOurs(NAppServices::ToggleConsole, &ToggleConsole);
  ClearConsoleHookIfOurs(NAppServices::ConsoleLog, &LogToConsole);
  ClearConsoleHookIfOurs(NAppServices::SaveConsoleMemory, &SaveConsoleMemory);
  ClearConsoleHookIfOurs(NAppServices::InitConsole, &InitConsole);
  ClearConsoleHookIfOurs(NAppServices::LoadConsoleMemory, &LoadConsoleMemory);
  ClearConsoleHookIfOurs(NAppServices::ReadConsoleToggle, &NGameConsole::ReadToggleControls);
  ClearConsoleHookIfOurs(NAppServices::ConsoleOpeningPress, &NGameConsole::OpeningPress);
  ClearConsoleHookIfOurs(NAppServices::DrawConsole, &DrawConsole);
  ClearConsoleHookIfOurs(NCommandServices::ClearConsole, &ClearConsole);
  if (!Instance) return;
  // Taken off the game's text receivers before the delete, since an open console is still
  // registered there and would leave a dangling pointer.
  if (NBaseGame* game = Game()) game->RemoveVELMTextInterface(Instance);
  delete Instance;
  Instance = nullptr;
}

namespace {
// In demo mode the console works only where the game allows it there.
bool ConsoleAllowed(NBaseGame& game) {
  static const NHashedString demoMode("DemoMode");
  return !NConfigFile::GetInstance()->GetVariableValue_Bool(gNullStr, demoMode) ||
         game.AllowConsoleInDemoMode();
}
}  // namespace

// The pause key counts only while the console is open and only when the open key did not already
// ask, so one call toggles at most once.
bool NGameConsole::ReadToggleControls() {
  static const NHashedString utility("Utility"), openConsole("OpenConsole"), general("General"),
      pause("Pause");
  NBaseGame* game = Game();
  if (!game) return false;
  NControlConfig* controls = NControlConfig::GetInstance();
  bool wanted = controls->IsDownEdge(utility, openConsole, 0.5f) && !game->bindingCapture;
  if (!wanted) wanted = ConsoleIsOpen() && controls->IsDownEdge(general, pause, 0.5f);
  if (!wanted) return false;
  if (ConsoleAllowed(*game)) GetInstance()->Toggle();
  // Also true when demo mode kept the console shut: the press was still a request for it.
  return true;
}

int32_t NGameConsole::OpeningPress() {
  static const NHashedString utility("Utility"), openConsole("OpenConsole");
  NBaseGame* game = Game();
  // Refuses in the same cases as the toggle and also when the console is already open, where the
  // key would close it instead.
  if (!game || game->bindingCapture || ConsoleIsOpen() || !ConsoleAllowed(*game)) return 0;
  const NPressTest kOpen[] = {{1, utility, openConsole}};
  NFramePresses frame;
  NControlConfig::GetInstance()->ReadPresses(kOpen, 1, frame);
  return frame.FirstKnownOrder();
}

NGameConsole::NGameConsole() {
  matches.setMinCapacity(8);
  matches.noShrink = true;
}

// ---- Text input ----

void NGameConsole::InputText(const SDL_TextInputEvent& event) {
  if (skipNextText) {
    skipNextText = false;
    return;
  }
  // The event's text ends at its zero byte or at the end of its array. Once the line is full,
  // InsertByte refuses the remaining bytes.
  for (size_t i = 0; i < sizeof event.text && event.text[i]; ++i) InsertByte(event.text[i]);
}

// Opens a gap at the cursor and writes the byte there. With "helo" and the cursor at 3, inserting
// 'l' moves the one byte 'o' to index 4, writes index 3, and leaves length 5 and cursor 4. The
// move leaves out the zero byte, so it is written again at the new length. Setting inputChanged is
// what gets the matches looked up later.
bool NGameConsole::InsertByte(char byte) {
  if (inputLength >= kInputLimit) return false;
  std::memmove(input + cursor + 1, input + cursor, size_t(inputLength - cursor));
  input[cursor] = byte;
  ++inputLength;
  ++cursor;
  input[inputLength] = 0;
  inputChanged = true;
  lastEditTime = Now();
  return true;
}

// ---- Life cycle and output ----

void NGameConsole::Init() {
  NBaseGame* game = Game();
  auto line = [this](int i, const char* a, const char* b) {
    std::snprintf(scrollback[i], sizeof scrollback[i], "%s %s", a ? a : "", b ? b : "");
  };
  if (game) {
    line(20, game->GetProjectName(), game->GetProjectVersion());
    line(21, game->GetEngineName(), game->GetEngineVersion());
    line(22, game->GetCopyright(), game->GetAuthorName());
  }
  // A single space rather than an empty row: BuildOutput skips empty rows, so this one gives a
  // blank line under the banner.
  CopyCut(scrollback[23], " ", kScrollbackWidth);
}

// Clears the output rows only; the remembered input lines stay. The loop is needed because Init
// writes just the banner's rows.
void NGameConsole::ClearMemory() {
  for (char* line : scrollback) line[0] = 0;
  Init();
}

void NGameConsole::ConsoleLog(const char* text) {
  NUtilVector<NString> pieces;
  NString(text ? text : "").Split(NString("\n"), pieces);
  for (const NString& piece : pieces) {
    // Moves rows 1 to 23 up by one, dropping the oldest, and frees the last row for the piece. An
    // empty piece would also push a row out, though it is not drawn.
    std::memmove(scrollback[0], scrollback[1], sizeof scrollback - sizeof scrollback[0]);
    CopyCut(scrollback[kScrollbackLines - 1], piece.text, kScrollbackWidth);
  }
}

// A backdrop set on this console wins over the engine's; the result can be null, so callers test
// it.
NConsoleBackdrop* NGameConsole::Backdrop() const {
  return backdrop ? backdrop : NInterfaceAssets::ConsoleBackdrop;
}

// Game and backdrop are each optional: without them the flag and the text receiving state still
// flip.
void NGameConsole::Toggle() {
  NBaseGame* game = Game();
  NConsoleBackdrop* panel = Backdrop();
  if (!open) {
    open = true;
    Open();
    if (panel) panel->visible = true;
    if (game) game->PauseGame(true);
  } else {
    open = false;
    Close();
    if (panel) panel->visible = false;
    if (game) game->PauseGame(false);
  }
}

void NGameConsole::Open() {
  // With text left on the line the browse position is kept, so Up or Down goes on from the slot
  // last shown.
  if (inputLength == 0) browsePosition = -1;
  // Restarting the blink clock makes the cursor visible at once on opening.
  lastEditTime = Now();
  skipNextText = true;
  if (NBaseGame* game = Game()) game->AddVELMTextInterface(this);
}

// The typed line, cursor and suggestions are left as they are, so reopening shows them again.
void NGameConsole::Close() {
  if (NBaseGame* game = Game()) game->RemoveVELMTextInterface(this);
}

int NGameConsole::BuildOutput(NFont* font, float width) {
  int length = 0, lines = 0;
  // One byte is held back for the zero written after the last row.
  const int room = int(sizeof outputText) - 1;
  for (const char* line : scrollback) {
    if (!line[0]) continue;
    // Each piece is the longest start of the rest that fits the width, and
    // at least one character; measuring stops at the character past it.
    for (const char* rest = line; *rest;) {
      float w = 0, h = 0;
      const char* end = font->MeasureText_Legacy(rest, -1, w, h, 1, 1, 0, 0, 1, false);
      if (w > width) {
        // Binary search between a length taken as fitting and one known to be too wide. With ten
        // characters of width 10 and a limit of 45, it starts at 1 and 10, tries 5 (50, too wide),
        // 3 (30, fits) and 4 (40, fits), and stops at 4. Length 1 is accepted unmeasured, so even
        // a very narrow screen moves forward.
        int fits = 1, over = int(end - rest);
        while (over - fits > 1) {
          const int mid = (fits + over) / 2;
          font->MeasureText_Legacy(rest, mid, w, h, 1, 1, 0, 0, 1, false);
          (w <= width ? fits : over) = mid;
        }
        end = font->MeasureText_Legacy(rest, fits, w, h, 1, 1, 0, 0, 1, false);
      }
      const int n = int(end - rest);
      // The extra 1 is for the newline. A piece without progress would loop for ever, so it ends
      // the row; the break leaves only this row, and later ones are still tried.
      if (n <= 0 || length + n + 1 > room) break;
      std::memcpy(outputText + length, rest, size_t(n));
      length += n;
      outputText[length++] = '\n';
      ++lines;
      rest = end;
    }
  }
  outputText[length] = 0;
  return lines;
}

void NGameConsole::Draw() {
  // Comes before the font test, so held keys and changed matches are handled even in a frame that
  // cannot draw.
  ReadInput();
  NBaseGame* game = Game();
  NFont* font = game ? game->GetDefaultConsoleFont() : nullptr;
  if (!font) return;
  const float lh = float(font->GetLineHeight());
  const NColor8 white(255, 255, 255, 255), grey(128, 128, 128, 255), lightGrey(192, 192, 192, 255);
  auto measure = [font](const char* text, int length, float& width, float& height) {
    font->MeasureText_Legacy(text, length, width, height, 1, 1, 0, 0, 1, false);
  };
  auto queue = [font](const char* text, int length, float x, float y, NColor8 colour) {
    font->DrawText_Legacy(text, length, x, y, 1, 1, colour, colour, false, 0, 0, 1, false);
  };

  // A line's height from the edges, and no less than the safe margin of the
  // screen, so no text touches the picture's edge at any size.
  // Before the screen has a size nothing is cut or left out.
  const float screenWidth = float(game->screenWidth), screenHeight = float(game->screenHeight);
  // With a 1920 x 1080 screen and a line height of 20, left is 68 (67.2 rounded up) and top is 38
  // (37.8 rounded up), which leaves a text width of 1920 - 136 = 1784.
  const float left = std::max(lh, std::ceil(screenWidth * kSafeShare));
  const float top = std::max(lh, std::ceil(screenHeight * kSafeShare));
  const float bottom = screenHeight > 0 ? screenHeight - top : FLT_MAX;
  // The lower limit of one line height keeps the width positive on a screen narrower than its two
  // margins.
  const float width = screenWidth > 0 ? std::max(screenWidth - 2 * left, lh) : FLT_MAX;
  const int lines = BuildOutput(font, width);
  const int outputLength = int(std::strlen(outputText));

  // Rebuilds what stands left of the cursor: prompt, grey head, then the input only up to the
  // cursor. Its measured width is the cursor's offset, so it must follow the order in which the
  // pieces are drawn below.
  int cursorLength = 0;
  cursorText[cursorLength++] = '>';
  cursorText[cursorLength++] = ' ';
  cursorLength += CopyCut(cursorText + cursorLength, suggestionHead, kInputLimit);
  cursorLength += CopyCut(cursorText + cursorLength, input, cursor < kInputLimit ? cursor : kInputLimit);

  // One empty line's worth above the output (the margin), the output, the
  // input line and one empty line below.
  const float inputTop = top + lh * float(lines);
  // With top 38, line height 20 and four output lines, the input line is at 118, the panel ends at
  // 158 and the first match is drawn at 178.
  const float panelHeight = inputTop + 2 * lh;
  if (NConsoleBackdrop* panel = Backdrop()) panel->SetHeight(panelHeight);

  float cursorWidth = 0, promptWidth = 0, inputWidth = 0, headWidth = 0, unused = 0;
  measure(cursorText, cursorLength, cursorWidth, unused);
  measure("> ", 2, promptWidth, unused);
  measure(input, inputLength, inputWidth, unused);
  const int headLength = int(std::strlen(suggestionHead));
  measure(suggestionHead, headLength, headWidth, unused);

  queue(outputText, outputLength, left, top, white);
  queue("> ", 2, left, inputTop, white);
  // Grey head, white input and grey tail join into one name: "ap" matching "map_list" shows "m",
  // "ap" and "_list".
  queue(suggestionHead, headLength, left + promptWidth, inputTop, grey);
  queue(input, inputLength, left + promptWidth + headWidth, inputTop, white);
  // The cursor blinks with sin(8t + pi/2), t the time since the last edit.
  const float sinceEdit = Now() - lastEditTime;
  // Right after an edit the sine is 1, so the underscore shows. One blink lasts 2*pi/8, about
  // 0.785 of the timer's units, and shows it for half of that.
  const char* cursorCharacter = tsin(8.0f * sinceEdit + kHalfPi) > 0 ? "_" : " ";
  queue(cursorCharacter, 1, left + cursorWidth, inputTop, white);
  queue(suggestionTail, int(std::strlen(suggestionTail)), left + promptWidth + headWidth + inputWidth,
        inputTop, grey);

  // The list starts below the backdrop and ends where the next line would
  // pass the bottom margin. It also stops where the font's text buffer for
  // the frame would run out, so a full scrollback never costs the frame its
  // other text.
  for (unsigned k = 0; k < matches.size(); ++k) {
    const float y = panelHeight + lh * float(k + 1);
    if (y + lh > bottom) break;
    const char* name = ConsoleTextOf(matches[k].command);
    const char* usage = ConsoleTextOf(matches[k].usage);
    const int nameLength = int(std::strlen(name));
    const int usageLength = int(std::strlen(usage));
    // A name of 8 and a usage of 5 characters ask for 8 + 1 + 6 = 15; without a usage it is 9. The
    // test comes before either text is queued, so a name never appears without its usage for lack
    // of room.
    const int needed = nameLength + 1 + (usageLength > 0 ? usageLength + 1 : 0);
    if (font->charactersUsed + needed > NFont::kBufferSize) break;
    font->DrawShadowedText_Legacy(name, nameLength, left, y, 1, 1, lightGrey, lightGrey, false, 0, 0, 1, 1,
                                  1);
    char spaced[NFont::kBufferSize / 32];
    const int spacedLength = std::snprintf(spaced, sizeof spaced, "%s ", name);
    float nameWidth = 0;
    // snprintf returns the length the whole text would have had, so for a name longer than the
    // buffer the length is held to what was really stored.
    measure(spaced, spacedLength < int(sizeof spaced) ? spacedLength : int(sizeof spaced) - 1, nameWidth,
            unused);
    font->DrawShadowedText_Legacy(usage, usageLength, left + nameWidth, y, 1, 1, grey, grey, false, 0, 0, 1,
                                  1, 1);
  }
}

// ---- Memory file ----

bool NGameConsole::SaveMemory(const char* path) {
  if (!path || !*path) return false;
  NINIFile file;
  int written = 0;
  for (const char* line : memory) {
    if (!line[0]) continue;
    char key[24];
    // The number counts saved lines, not slots: lines in slots 3 and 7 become 00 and 01. Loading
    // then puts them in slots 0 and 1, in the same order.
    std::snprintf(key, sizeof key, "MemoryLine%02d", written++);
    file.CreateEntry(NHashedString(), NHashedString(key), NString(line));
  }
  return file.SaveINIFile(path);
}

bool NGameConsole::LoadMemory(const char* path) {
  if (!path || !*path) return false;
  NINIFile file;
  file.LoadINIFile(path, true, false, false);
  bool any = false;
  for (int i = 0; i < kMemoryLines; ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "MemoryLine%02d", i);
    NString value;
    // A slot without an entry in the file keeps what it held; nothing is cleared first.
    if (!file.GetEntry(NHashedString(), NHashedString(key), value)) continue;
    // A slot holds 64 characters; a longer line from the file is cut.
    CopyCut(memory[i], value.text, kInputLimit);
    any = true;
  }
  return any;
}

// ---- Clipboard ----

void NGameConsole::CopyConsoleOutputToClipboard() {
  NString text;
  for (const char* line : scrollback) {
    if (!line[0]) continue;
    // The banner's single-space row trims to nothing and so gives a bare line break.
    text += NString(line).Trimmed();
    text += "\r\n";
  }
  NBaseGame* game = Game();
  NPloventaHelper::SetClipboardText(game && game->gameWindow ? game->gameWindow->Window : nullptr, text);
}

void NGameConsole::PasteConsoleInputFromClipboard() {
  NBaseGame* game = Game();
  const NString clip =
      NPloventaHelper::GetClipboardText(game && game->gameWindow ? game->gameWindow->Window : nullptr);
  NUtilVector<NString> pieces;
  clip.Split(NString("\n"), pieces);
  for (const NString& piece : pieces) {
    // Trimming also removes the "\r" that a "\r\n" clipboard leaves at the end of each piece.
    const NString line = piece.Trimmed();
    if (line.length <= 0) continue;
    for (int i = 0; i < line.length && line.text[i]; ++i) InsertByte(line.text[i]);
    // Only the first line with content is taken, so a paste of several lines never runs on into
    // one command.
    break;
  }
  lastEditTime = Now();
}
