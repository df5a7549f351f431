// The seeds of the fuzz targets that read input files: recordings and the
// control bindings file.
#include "fuzz/CorpusWriter.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/core/NCore.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NEngineControls.h"
#include "engine/input/NInputRecorder.h"
#include "game/frame/VorlikGame.h"

namespace corpus {

void Recordings() {
  NInputRecorder recorder;
  recorder.fixedStep = 1.0f / 60;
  const int32_t kEvents[][3] = {{1, 3, 0x3F800000}, {0, 4, 0x3F000000}, {1, 13, 0}, {0, 30, 0}};
  for (const auto& e : kEvents) recorder.events.push(RecEvent{e[0], uint32_t(e[2]), e[1]});
  Bytes current;
  recorder.WriteRecording(current);
  Put("nir", "valid-current.nir", current);

  // Version 1.0 has no fixed step: the count follows the versions.
  Bytes older = {'.', 'n', 'i', 'r'};
  U16(older, 1);
  U16(older, 0);
  U32(older, 1);
  U32(older, 0);
  U32(older, 5);
  U32(older, 0x3F800000u);
  Put("nir", "valid-version-1.0.nir", older);

  Put("nir", "cut-in-events.nir", Bytes(current.begin(), current.end() - 7));
  Bytes forged = current;
  for (int i = 0; i < 4; ++i) forged[12 + size_t(i)] = 0x7F;  // event count
  Put("nir", "count-forged.nir", forged);
  Bytes magic = current;
  magic[3] = 's';
  Put("nir", "bad-magic.nir", magic);
}

// "ControlBindings.bnd" as the game saves it with its defaults, and damaged.
void ControlBindings() {
  const std::string scratch = gRoot + "/.bindings-scratch.bnd";
  NControlConfig* previousConfig = NControlConfig::Instance;
  NCore* previousCore = NCore::Instance;
  NControlConfig config;
  NControlConfig::Instance = &config;
  // Kept for the process: the engine objects it registers live as long.
  static VorlikGame* game = new VorlikGame;
  NCore::Instance = game;
  NAppServices::CreateEngineControls = [] { NEngineControls::CreateControls(*NControlConfig::GetInstance()); };
  NAppServices::SetUpEngineControlBindings = [] {
    NEngineControls::SetUpDefaultControlBindings(*NControlConfig::GetInstance());
  };
  game->CreateControls();
  game->SetUpDefaultControlBindings();
  if (!config.SaveControlFile(scratch.c_str())) gOk = false;
  const Bytes defaults = ReadAll(scratch);
  Put("control_bindings", "valid-defaults.bnd", defaults);

  // One group, one control with a key and an axis half, and a control no
  // one has, its name padded after its zero.
  auto small = [](uint32_t direction) {
    Bytes b = {'x', 'b', 'n', 'd', 3, 0, 0, 0, 'v', 'e', 'l', 'm'};
    U32(b, 1);
    U32(b, 9);
    b.insert(b.end(), {'G', 'a', 'm', 'e', 'p', 'l', 'a', 'y', 0});
    U32(b, 2);
    U32(b, 5);
    b.insert(b.end(), {'J', 'u', 'm', 'p', 0});
    U32(b, 2);
    U32(b, 1);   // a button
    U32(b, 1);   // on the keyboard
    U32(b, 44);  // space
    U32(b, 2);   // an axis half
    U32(b, 3);
    U32(b, direction);
    U32(b, 6);
    b.insert(b.end(), {'F', 'l', 'y', 0, 'x', 'x'});
    U32(b, 1);
    U32(b, 1);
    U32(b, 1);
    U32(b, 4);
    return b;
  };
  Put("control_bindings", "valid-small.bnd", small(0x3F800000u));
  Put("control_bindings", "axis-without-a-direction.bnd", small(0x7FC00000u));
  Put("control_bindings", "cut-in-a-control.bnd", Bytes(defaults.begin(), defaults.begin() + defaults.size() / 2));
  Bytes counts = small(0xBF800000u);
  counts[12] = 0xFF;
  counts[13] = 0xFF;
  counts[14] = 0xFF;
  counts[15] = 0x7F;
  Put("control_bindings", "group-count-past-end.bnd", counts);
  Bytes old = small(0x3F800000u);
  old[0] = '.';
  Put("control_bindings", "old-format.bnd", old);
  Bytes version = small(0x3F800000u);
  version[4] = 2;
  Put("control_bindings", "other-version.bnd", version);
  Bytes magic = small(0x3F800000u);
  std::memcpy(magic.data(), "abcd", 4);
  Put("control_bindings", "other-magic.bnd", magic);
  Put("control_bindings", "empty.bnd", Bytes());

  ::unlink(scratch.c_str());
  NAppServices::CreateEngineControls = nullptr;
  NAppServices::SetUpEngineControlBindings = nullptr;
  NCore::Instance = previousCore;
  NControlConfig::Instance = previousConfig;
}

}  // namespace corpus
