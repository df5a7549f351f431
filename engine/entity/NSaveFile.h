#pragma once
// The ".nsd" save file: its header constants, and the file steps the save
// store uses so that a save never leaves a half-written file in place of a
// good one. Files are written to "<path>.tmp" beside the target, flushed and
// synced, then renamed over it.
//
// Header (little-endian): ".nsd", i16 major, i16 minor, then by version the
// save time (1.5), engine and project change-list numbers (1.3) and the data
// set count (1.6); then one record per data set. Readers take 1.0 to 1.6.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The points of a save at which a fault can be injected.
enum ESaveFileStep {
  SaveFileStep_Write = 0,         // before each byte (with a hook) of the temporary file
  SaveFileStep_Sync = 1,          // before flushing the temporary file to disk
  SaveFileStep_Rename = 2,        // before the temporary file replaces the target
  SaveFileStep_DeleteBackup = 3,  // before a finished save drops its backup
  SaveFileStep_KeepDamaged = 4,   // before a damaged file's bytes are kept beside it
  SaveFileStep_KeepBackup = 5,    // before the backup of a damaged file is moved aside
  SaveFileStep_SetAside = 6,      // before a save a new game leaves behind is moved aside
};

class NSaveFile {
 public:
  static constexpr uint8_t kMagic[4] = {'.', 'n', 's', 'd'};
  static constexpr int16_t kMajor = 1;
  static constexpr int16_t kMinor = 6;
  // Hashed-string texts are at most this long; longer set names are damage.
  static constexpr uint32_t kMaxSetName = 255;

  // Writes the bytes to path through a temporary file in the same folder,
  // only as a plain file: a fifo, device or socket there is left as it is.
  // False (logged starting with what, temporary file removed, old file
  // untouched) on failure.
  static bool WriteAtomically(const char* path, const uint8_t* data, size_t size, const char* what = "Save file");
  // The whole file, read only when it is a plain file (a link to one
  // counts), never waiting on a fifo. False with errno ENOENT when nothing
  // stands there (silently); false otherwise with one line logged that
  // starts with what ("Save file" when null): a fifo, device or folder there,
  // or a file that cannot be read whole.
  static bool ReadWholeFile(const char* path, std::vector<uint8_t>& out, const char* what = nullptr);

  // Whether bytes form a whole, readable save file; damage is logged.
  static bool CheckImage(const uint8_t* data, size_t size, const char* source);

  // Keeps the bytes of a file that does not read as a save before anything
  // replaces it, so a person can still look at them: a copy beside it named
  // "<path>.damaged-YYYYMMDD-HHMMSS" (local time of Clock), "-2", "-3" and
  // so on added when that name is taken, so an older kept copy is never
  // replaced. With data null (the file could not be read at all) the file
  // itself is moved there. kept is the copy's path; one line is logged
  // naming it. False (logged, nothing changed) when no copy could be made.
  static bool KeepDamaged(const char* path, const uint8_t* data, size_t size, std::string& kept);
  // Moves a backup out of the way of a save that replaces a damaged file: the
  // backup may hold another game than the one now written, so it goes to
  // "<beside>.backup-YYYYMMDD-HHMMSS" (named as above) instead of being
  // dropped. False (logged, nothing moved) when it cannot be moved.
  static bool KeepBackup(const char* backup, const char* beside, std::string& kept);
  // Moves a save that a new game leaves behind out of its way without
  // dropping it: file goes to "<beside>.<label>-YYYYMMDD-HHMMSS" (named as
  // above). False (logged, nothing moved) when it cannot be moved.
  static bool SetAside(const char* file, const char* beside, const char* label, std::string& kept);

  // The save time written into headers: seconds since 1970 UTC cut to 32
  // bits. Replaceable so tests can pin it.
  static uint32_t (*Clock)();
  static uint32_t SystemClock();

  // Asked before each step of a write; false makes the step fail as an I/O
  // error would. While set, data is written one byte per call so every byte
  // count is reached. Null in normal runs.
  static bool (*FaultHook)(ESaveFileStep step, size_t bytesDone);
  static bool Fault(ESaveFileStep step, size_t bytesDone) {
    return FaultHook && !FaultHook(step, bytesDone);
  }
};
