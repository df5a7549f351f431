// "ControlBindings.bnd": every group, control and binding by name.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/core/NByteCursor.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/entity/NSaveFile.h"
#include "engine/input/NControlConfig.h"

namespace {

constexpr uint8_t kBindingsMagic[4] = {'x', 'b', 'n', 'd'};
constexpr uint8_t kOldMagic[4] = {'.', 'b', 'n', 'd'};
constexpr uint8_t kTag[4] = {'v', 'e', 'l', 'm'};
constexpr uint32_t kVersion = 3;
// Smallest records: a name of one zero byte with its length and a count.
constexpr size_t kMinGroupBytes = 4 + 1 + 4;
constexpr size_t kMinControlBytes = 4 + 1 + 4;
constexpr size_t kInputBytes = 12;

// The bindings land through a temporary file renamed over the old one, so a
// failed write never leaves a half-written file in its place.
bool WriteFileSafely(const char* path, const std::vector<uint8_t>& bytes) {
  return NSaveFile::WriteAtomically(path, bytes.data(), bytes.size(), "Bindings file");
}

void WriteName(NByteWriter& out, NHashedString name) {
  const char* text = name.getString();
  if (!text) text = "";
  const uint32_t length = uint32_t(std::strlen(text)) + 1;
  out.write<uint32_t>(length);
  out.writeBytes(text, length);
}

// A name record: the text before the first zero within its length.
bool ReadName(NByteReader& in, NHashedString& name) {
  uint32_t length = 0;
  if (!in.read(length) || length > in.remaining()) return false;
  const char* bytes = reinterpret_cast<const char*>(in.cursor());
  const size_t text = strnlen(bytes, length);
  name = NHashedString(std::string(bytes, text).c_str());
  return in.skip(length);
}

// A count that the bytes left can hold at minimum bytes per entry. The
// writer never stores a negative count, so one is damage too.
bool ReadCount(NByteReader& in, size_t minimum, int32_t& count) {
  if (!in.read(count)) return false;
  return count >= 0 && size_t(count) <= in.remaining() / minimum;
}

}  // namespace

bool NControlConfig::SaveControlFile(const char* path) {
  if (!path || !*path) return false;
  NByteWriter out;
  out.writeBytes(kBindingsMagic, 4);
  out.write<uint32_t>(kVersion);
  out.writeBytes(kTag, 4);
  out.write<int32_t>(int32_t(groups.size()));
  for (const NControlGroup* g : groups) {
    WriteName(out, g->name);
    out.write<int32_t>(int32_t(g->controls.size()));
    for (const NNamedControl* c : g->controls) {
      WriteName(out, c->name);
      const NUtilVector<NDefinedInput>& inputs = c->inputs.inputs;
      out.write<int32_t>(int32_t(inputs.size()));
      for (const NDefinedInput& input : inputs) {
        out.write<int32_t>(input.kind);
        out.write<int32_t>(input.code);
        out.write<uint32_t>(input.extra);
      }
    }
  }
  if (WriteFileSafely(path, out.bytes())) return true;
  NLog("SaveControlFile: %s could not be written; the bindings there are unchanged",
       PrintablePath(path).c_str());
  return false;
}

bool NControlConfig::LoadControlFile(const char* path) {
  RemoveAllInputs(false);
  if (NBaseGame* game = NBaseGame::GetInstance()) game->SetUpDefaultControlBindings();

  std::vector<uint8_t> bytes;
  if (!path || !*path || !NSaveFile::ReadWholeFile(path, bytes, "Bindings file")) {
    // Only a missing file is made from the defaults: a fifo or device
    // standing there, or a file that cannot be read, is left as it is.
    if (path && *path && errno == ENOENT) SaveControlFile(path);
    return false;
  }

  // Named in the log escaped, as the reader names it.
  const std::string shown = PrintablePath(path);
  const char* name = shown.c_str();
  NByteReader in(bytes.data(), bytes.size());
  uint8_t magic[4] = {}, tag[4] = {};
  uint32_t version = 0;
  // Only the old format's magic turns a file away: files written under other
  // magics are read on, and the version and tag below decide.
  if (!in.readBytes(magic, 4) || std::memcmp(magic, kOldMagic, 4) == 0) {
    NLog("LoadControlFile: %s is not a bindings file (%s); defaults kept", name,
         in.failed() ? "cut in the header" : "old format");
    return false;
  }
  if (!in.read(version) || version != kVersion || !in.readBytes(tag, 4) || std::memcmp(tag, kTag, 4) != 0) {
    NLog("LoadControlFile: %s has version %u or another tag, expected %u \"velm\"; defaults kept", name,
         unsigned(version), unsigned(kVersion));
    return false;
  }

  // From here a damaged record stops the reading: what came before it stays
  // applied, every control after it keeps its defaults.
  auto damaged = [&](const char* what) {
    NLog("LoadControlFile: %s: %s at offset %zu of %zu; the rest keeps its defaults", name, what, in.offset(),
         in.size());
    return false;
  };
  int32_t groupCount = 0;
  if (!ReadCount(in, kMinGroupBytes, groupCount)) return damaged("group count negative or past the end");
  for (int32_t gi = 0; gi < groupCount; ++gi) {
    NHashedString group;
    int32_t controlCount = 0;
    if (!ReadName(in, group)) return damaged("group name past the end");
    if (!ReadCount(in, kMinControlBytes, controlCount)) return damaged("control count negative or past the end");
    for (int32_t ci = 0; ci < controlCount; ++ci) {
      NHashedString control;
      int32_t inputCount = 0;
      if (!ReadName(in, control)) return damaged("control name past the end");
      if (!ReadCount(in, kInputBytes, inputCount)) return damaged("input count negative or past the end");
      // The count fits the file, so the whole list is read before anything changes.
      RemoveAllInputsFromControlInGroup(group, control);
      const bool known = GetNamedControl(group, control) != nullptr;
      for (int32_t ii = 0; ii < inputCount; ++ii) {
        NDefinedInput input;
        in.read(input.kind);
        in.read(input.code);
        in.read(input.extra);
        // A direction that is no number would hold its control down for good.
        if (input.kind == InputKind_Axis && !std::isfinite(input.Direction())) {
          NLog("LoadControlFile: %s: axis binding without a finite direction dropped", name);
          continue;
        }
        if (known) AddInputForControl(group, control, input);
      }
    }
  }
  return true;
}
