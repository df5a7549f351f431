#pragma once
// The engine's console commands: NBaseGame::RegisterConsoleCommands fills the
// registry with 64 names served by the CC_ handlers of NBaseGame (settings,
// video checks, thread and audio-thread health, paths, versions, clipboard,
// slow motion, hitches, string-table dumps and localisation statistics).
// Handlers answer only with console lines. Later folders are reached through
// the entries below.

#include <cstdint>

class NGameMenu;
class NSeamReport;

// The music thread's health record, as the audio manager exports it.
struct NStreamingThreadHealth {
  float timeAwake = 0;       // seconds, average
  float timeAsleep = 0;      // seconds, average
  float bytesPerSecond = 0;  // average
  float bytesWritten = 0;    // per refill, average
  float writeDuration = 0;   // seconds, average
  float stepLockRatio = 0;   // average
  float cursorDistance = 0;  // play to write cursor, samples, average
  int32_t frames = 0;
  int32_t dropouts = 0;
};

struct NCommandServices {
  // An entry left null does nothing (or answers false).
  // The console: empty the scrollback and write the banner again.
  static void (*ClearConsole)();
  // Menus: set the text-entry menu's header and open it.
  static void (*OpenTextEntryMenu)(NGameMenu* menu, const char* header);
  // Audio: copy the music thread's health record; false without audio.
  static bool (*ExportThreadHealth)(NStreamingThreadHealth& out);
  // Renderer: save every render target that becomes active next frame.
  static void (*RequestRenderTargetDump)();

  static void Reset();
  // Adds every slot to the report, filled or not.
  static void ListSlots(NSeamReport& report);
};

// The "audiothread" report for a health record and the stream length and
// update share (seconds, fraction).
void FormatAudioThreadReport(const NStreamingThreadHealth& health, float streamLength,
                             float streamUpdatePercent, char* out, int outSize);
// Whether a string-table name may be written into the dump folder: not
// empty, no folder separators, no "..".
bool IsPlainDumpFileName(const char* name);
