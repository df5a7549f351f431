#pragma once
// Records what the player did as the values of the game's named controls,
// one game step at a time, and plays it back by writing the recorded values
// into the same controls, so the game plays the same way again at a fixed
// step. Only changes are kept: an event is a channel, its new value and the
// step it changed in. A recording only means something with the same groups
// and controls registered in the same order.
//
// ".nir" file (little-endian, no padding): the bytes ".nir", u16 major 1,
// u16 minor 1, f32 fixed step (absent in version 1.0), i32 event count, then
// per event i32 channel, i32 frame, u32 value (float bits).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NTickable.h"
#include "engine/input/NControlConfig.h"

// One recorded change of a channel's value.
struct RecEvent {
  int32_t channel = 0;  // index into the recorder's channel list
  uint32_t value = 0;   // the control's value as float bits
  int32_t frame = 0;
};

enum ERecorderState : int32_t {
  RecorderState_Idle = 0,
  RecorderState_Recording = 1,
  RecorderState_Playing = 2,
};

class NInputRecorder : public NTickableGameFixed {
 public:
  static NInputRecorder* Instance;
  static NInputRecorder* GetInstance();
  static void DestroyInstance();

  // Game steps a playback started from idle holds the game still before the
  // first recorded step plays.
  static constexpr int32_t kLeadInSteps = 40;

  // Runs before the tickables of default priority.
  NInputRecorder();
  ~NInputRecorder() override;
  NInputRecorder(const NInputRecorder&) = delete;
  NInputRecorder& operator=(const NInputRecorder&) = delete;

  // Both act in game steps (mask bit 2) only. The calc phase records or plays
  // back one step unless the lead-in runs or the game is paused; in the first
  // step of a recording or a playback it seeds the C library's generator
  // with one fixed seed, so a playback draws what its recording drew. The
  // commit phase counts the lead-in down, paused or not.
  void Tick_CalcUpdate(float delta, unsigned char mask) override;
  void Tick_CommitUpdate(float delta, unsigned char mask) override;

  // Recording starts with fresh channels and no lead-in; a playback running
  // is stopped first. The events already held stay: a new recording appends.
  void ToggleRecording();
  // Playback from idle waits kLeadInSteps; from a recording it starts at once
  // with the events just recorded.
  void TogglePlayback();
  // Back to idle from either; events and fixed step stay.
  void StopRecordingPlayback();
  // Idle and empty, fixed step 0.
  void Clear();
  // The channels of every recordable control (all groups but the engine's
  // pause, console, menu and press-start groups), in configuration order.
  void PopulateRecChannels();

  // The step length the frame must use while not idle: 0 during the lead-in.
  float GetFixedDeltaTime() const;
  bool CanAdvance(float delta, unsigned char mask) const;
  // Counts the playback as run out; the remaining events still play.
  void FakeAdvanceToEnd();

  // Writes the events through a temporary file renamed over the old one;
  // false (logged, the old file kept) when the file could not be written.
  bool SaveToDisk(const char* path);
  // Clear, then read the recording from a path on disk, or by name through
  // the data sources (packs and loose folders). False (logged) when the file
  // is missing, not a recording, or damaged; a damaged file keeps the whole
  // events before the damage. The recorder stays idle either way.
  bool LoadFromDisk(const char* path);
  bool LoadFromPackage(const NString& name);
  // The reading and writing of the bytes themselves; reading replaces the
  // events and the fixed step and touches nothing else.
  bool ReadRecording(const uint8_t* data, size_t size, const char* source);
  void WriteRecording(std::vector<uint8_t>& out) const;

  // Where the attract-recording command keeps the recording of a loop name:
  // "TEMP_Attract/attr_<name>.nir" under the per-user folder. Empty (logged)
  // for an empty name or one with characters other than A-Z, a-z, 0-9, '_'
  // and '-', so a typed name can never reach outside that folder.
  static NString AttractRecordingPath(const char* name);

  int32_t state = RecorderState_Idle;
  // Game step counted from the start of the recording or playback.
  int32_t frame = 0;
  NUtilVector<RecChannel> channels;
  // In frame order.
  NUtilVector<RecEvent> events;
  // Game steps still to wait before playback begins.
  int32_t leadIn = 0;
  // Seconds per game step of the recording.
  float fixedStep = 0;
  // From the start of a playback until the recording has run out.
  bool playing = false;

 private:
  void Stop();
  void RecordStep();
  void PlayStep();
};
