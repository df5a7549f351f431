#include "engine/input/NInputRecorder.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/app/NBaseGame.h"
#include "engine/core/NByteCursor.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NSaveFile.h"

NInputRecorder* NInputRecorder::Instance = nullptr;

namespace {

constexpr uint8_t kRecordingMagic[4] = {'.', 'n', 'i', 'r'};
constexpr uint16_t kMajor = 1;
constexpr uint16_t kMinor = 1;
constexpr size_t kEventBytes = 12;
constexpr int32_t kPriority = -10000;
// The game's random launches and placements draw from the C library's
// generator, whose state no save holds. A recorded run and every playback of
// it start it afresh from this seed in their first step, so they draw the
// same numbers: the seed a program that never seeds it starts from.
constexpr unsigned kFirstStepSeed = 1;

bool GamePaused() {
  NBaseGame* game = NBaseGame::GetInstance();
  return game && game->GamePaused();
}

// The engine's pause, console, menu and press-start groups run the same
// during a playback as live; only the game's own groups are recorded.
const NUtilVector<NHashedString>& UnrecordedGroups() {
  static const NUtilVector<NHashedString> groups = [] {
    NUtilVector<NHashedString> names;
    for (const char* name : {"General", "Utility", "Menus", "VisOnly"}) names.push(NHashedString(name));
    return names;
  }();
  return groups;
}

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

NInputRecorder* NInputRecorder::GetInstance() {
  if (!Instance) Instance = new NInputRecorder;
  return Instance;
}

void NInputRecorder::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

NInputRecorder::NInputRecorder() { Priority = kPriority; }

NInputRecorder::~NInputRecorder() = default;

// ---- Ticking ----

void NInputRecorder::Tick_CalcUpdate(float, unsigned char mask) {
  if (!(mask & kTickMaskGame)) return;
  if (leadIn > 0 || GamePaused()) return;
  switch (state) {
    case RecorderState_Idle:
      frame = 0;
      return;
    case RecorderState_Recording:
      if (frame == 0) std::srand(kFirstStepSeed);
      RecordStep();
      break;
    case RecorderState_Playing:
      if (frame == 0) std::srand(kFirstStepSeed);
      PlayStep();
      break;
    default:
      break;
  }
  ++frame;
}

void NInputRecorder::Tick_CommitUpdate(float, unsigned char mask) {
  if ((mask & kTickMaskGame) && leadIn > 0) --leadIn;
}

void NInputRecorder::RecordStep() {
  NControlConfig::GetInstance()->ExportRecordableDataFrameDelta(channels);
  for (unsigned i = 0; i < channels.size(); ++i) {
    if (channels[i].delta == 0) continue;
    RecEvent event;
    event.channel = int32_t(i);
    event.value = channels[i].value;
    event.frame = frame;
    events.push(event);
  }
}

// Each channel walks the events from its cursor up to the first one later
// than this step, taking the last value meant for it. Every channel's value
// is written every step, so the last recorded values stay in force after the
// recording has run out.
void NInputRecorder::PlayStep() {
  bool remaining = false;
  for (unsigned i = 0; i < channels.size(); ++i) {
    RecChannel& channel = channels[i];
    for (unsigned e = channel.cursor > 0 ? unsigned(channel.cursor) : 0; e < events.size(); ++e) {
      const RecEvent& event = events[e];
      if (event.frame > frame) {
        remaining = true;
        break;
      }
      if (event.channel == int32_t(i)) {
        channel.value = event.value;
        channel.cursor = int32_t(e);
      }
    }
  }
  if (!remaining) playing = false;
  NControlConfig::GetInstance()->ImportRecordableDataFrame(channels);
}

// ---- State ----

void NInputRecorder::ToggleRecording() {
  leadIn = 0;
  if (state == RecorderState_Recording) {
    Stop();
    return;
  }
  if (state == RecorderState_Playing) Stop();
  state = RecorderState_Recording;
  PopulateRecChannels();
}

void NInputRecorder::TogglePlayback() {
  leadIn = kLeadInSteps;
  if (state == RecorderState_Playing) {
    Stop();
    return;
  }
  // Stopping a recording drops the lead-in: its playback starts at once.
  if (state == RecorderState_Recording) Stop();
  PopulateRecChannels();
  state = RecorderState_Playing;
  playing = true;
}

void NInputRecorder::StopRecordingPlayback() {
  if (state != RecorderState_Idle) Stop();
}

void NInputRecorder::Stop() {
  state = RecorderState_Idle;
  frame = 0;
  channels.clear();
  leadIn = 0;
}

void NInputRecorder::Clear() {
  state = RecorderState_Idle;
  frame = 0;
  channels.clear();
  events.clear();
  leadIn = 0;
  fixedStep = 0;
}

void NInputRecorder::PopulateRecChannels() {
  NControlConfig::GetInstance()->ExportRecordableDataHeader(channels, UnrecordedGroups());
}

float NInputRecorder::GetFixedDeltaTime() const { return leadIn <= 0 ? fixedStep : 0.0f; }

bool NInputRecorder::CanAdvance(float, unsigned char) const { return leadIn <= 0 && !GamePaused(); }

void NInputRecorder::FakeAdvanceToEnd() { playing = false; }

// ---- Files ----

void NInputRecorder::WriteRecording(std::vector<uint8_t>& out) const {
  NByteWriter w;
  w.writeBytes(kRecordingMagic, 4);
  w.write<uint16_t>(kMajor);
  w.write<uint16_t>(kMinor);
  w.write<float>(fixedStep);
  w.write<int32_t>(int32_t(events.size()));
  // The file's field order differs from the record's.
  for (const RecEvent& event : events) {
    w.write<int32_t>(event.channel);
    w.write<int32_t>(event.frame);
    w.write<uint32_t>(event.value);
  }
  out = w.bytes();
}

bool NInputRecorder::SaveToDisk(const char* path) {
  if (!path || !*path) return false;
  std::vector<uint8_t> bytes;
  WriteRecording(bytes);
  if (NSaveFile::WriteAtomically(path, bytes.data(), bytes.size(), "Input recording")) return true;
  NLog("NInputRecorder::SaveToDisk: %s could not be written; the recording there is unchanged",
       PrintablePath(path).c_str());
  return false;
}

bool NInputRecorder::ReadRecording(const uint8_t* data, size_t size, const char* source) {
  events.clear();
  fixedStep = 0;
  NByteReader in(data, size);
  // Named in the log escaped: a name may be any bytes.
  const std::string shown = PrintablePath(source ? source : "");
  source = shown.c_str();
  uint8_t magic[4] = {};
  uint16_t major = 0, minor = 0;
  if (!in.readBytes(magic, 4) || std::memcmp(magic, kRecordingMagic, 4) != 0) {
    NLog("NInputRecorder: %s is not an input recording (bad magic)", source);
    return false;
  }
  if (!in.read(major) || !in.read(minor)) {
    NLog("NInputRecorder: %s ends inside its version at offset %zu", source, in.offset());
    return false;
  }
  // Version 1.0 has no step: its count follows the versions directly.
  float step = 0;
  if ((major > 1 || (major == 1 && minor > 0)) && !in.read(step)) {
    NLog("NInputRecorder: %s ends inside its fixed step at offset %zu", source, in.offset());
    return false;
  }
  // The step becomes the length of every game step of the playback.
  if (!std::isfinite(step) || step < 0) {
    NLog("NInputRecorder: %s has the fixed step %g, expected a finite step of 0 or more", source, double(step));
    return false;
  }
  int32_t count = 0;
  if (!in.read(count)) {
    NLog("NInputRecorder: %s ends inside its event count at offset %zu", source, in.offset());
    return false;
  }
  fixedStep = step;
  if (count < 0) {
    NLog("NInputRecorder: %s has the event count %d", source, int(count));
    return false;
  }

  // Only whole events that the bytes hold are read.
  const size_t whole = in.remaining() / kEventBytes;
  const size_t taken = size_t(count) < whole ? size_t(count) : whole;
  events.setSize(unsigned(taken));
  for (unsigned i = 0; i < taken; ++i) {
    RecEvent& event = events[i];
    in.read(event.channel);
    in.read(event.frame);
    in.read(event.value);
  }
  if (taken < size_t(count)) {
    NLog("NInputRecorder: %s ends after %zu of its %d events; the rest is dropped", source, taken, int(count));
    return false;
  }
  return true;
}

bool NInputRecorder::LoadFromDisk(const char* path) {
  Clear();
  PopulateRecChannels();
  std::vector<uint8_t> bytes;
  if (!path || !*path || !NSaveFile::ReadWholeFile(path, bytes, "Input recording")) {
    // Anything but a missing file was named by the reader already.
    if (!path || !*path || errno == ENOENT)
      NLog("NInputRecorder::LoadFromDisk: no recording at %s", path ? PrintablePath(path).c_str() : "(null)");
    return false;
  }
  return ReadRecording(bytes.data(), bytes.size(), path);
}

bool NInputRecorder::LoadFromPackage(const NString& name) {
  Clear();
  PopulateRecChannels();
  const char* text = name.text ? name.text : "";
  uint8_t* data = nullptr;
  int size = -1;
  NStreamMgr::GetInstance()->ReadContentsAlloc(text, data, size, SourceFlag_Packs | SourceFlag_Folders);
  const std::unique_ptr<uint8_t[]> owned(data);
  if (!data || size < 0) {
    NLog("NInputRecorder::LoadFromPackage: no recording named %s", PrintablePath(text).c_str());
    return false;
  }
  return ReadRecording(data, size_t(size), text);
}

NString NInputRecorder::AttractRecordingPath(const char* name) {
  bool valid = name && *name;
  for (const char* c = name; valid && *c; ++c) valid = IsNameCharacter(*c);
  if (!valid) {
    NLog("NInputRecorder: \"%s\" is no recording name (letters, digits, '_' and '-' only)",
         PrintableText(name ? name : "", kPrintableWholeText).c_str());
    return NString();
  }
  return GetGameDataPath(NString("TEMP_Attract\\attr_") + name + ".nir", PathTarget_File);
}
