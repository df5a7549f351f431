// Entry point of the control bindings file: read over the game's controls
// and their defaults as the program registers them. Whatever the bytes, no
// axis binding is left without a direction; a file read whole saves and
// reads back to the same bindings.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/app/NAppServices.h"
#include "engine/core/NCore.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NEngineControls.h"
#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzFiles.h"
#include "game/frame/VorlikGame.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz control_bindings: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

#define BINDINGS_CHECK(condition)         \
  do {                                    \
    if (!(condition)) Broken(#condition); \
  } while (0)

class QuietGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
};

void CreateEngineControls() { NEngineControls::CreateControls(*NControlConfig::GetInstance()); }
void SetUpEngineControlBindings() { NEngineControls::SetUpDefaultControlBindings(*NControlConfig::GetInstance()); }

// The game object, and two configurations with the game's and the engine's
// controls registered: one reads the input, the other reads what the first
// saved. Made once.
struct Bindings {
  QuietGame* game = new QuietGame;
  NControlConfig* read = new NControlConfig;
  NControlConfig* again = new NControlConfig;
};

// Runs with the game object, the configuration and the input folder's hooks
// in place, as the program has them, and puts back what was there.
class Scope {
 public:
  explicit Scope(NBaseGame* game)
      : core_(NCore::Instance),
        config_(NControlConfig::Instance),
        create_(NAppServices::CreateEngineControls),
        defaults_(NAppServices::SetUpEngineControlBindings) {
    NCore::Instance = game;
    NAppServices::CreateEngineControls = &CreateEngineControls;
    NAppServices::SetUpEngineControlBindings = &SetUpEngineControlBindings;
  }
  ~Scope() {
    NCore::Instance = core_;
    NControlConfig::Instance = config_;
    NAppServices::CreateEngineControls = create_;
    NAppServices::SetUpEngineControlBindings = defaults_;
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  NCore* core_;
  NControlConfig* config_;
  void (*create_)();
  void (*defaults_)();
};

Bindings& TheBindings() {
  static Bindings* bindings = [] {
    auto* b = new Bindings;
    Scope scope(b->game);
    for (NControlConfig* config : {b->read, b->again}) {
      NControlConfig::Instance = config;
      b->game->CreateControls();
    }
    return b;
  }();
  return *bindings;
}

}  // namespace

int FuzzControlBindings(const uint8_t* data, size_t size) {
  Bindings& b = TheBindings();
  Scope scope(b.game);
  FuzzMemoryFile file(data, size);
  if (!file.ok()) return 0;
  NControlConfig::Instance = b.read;
  const bool read = b.read->LoadControlFile(file.path());
  for (const NControlGroup* group : b.read->groups)
    for (const NNamedControl* control : group->controls)
      for (const NDefinedInput& input : control->inputs.inputs)
        BINDINGS_CHECK(input.kind != InputKind_Axis || std::isfinite(input.Direction()));

  // A file read whole saves and reads back to the same bindings. (A damaged
  // one leaves the same kinds of binding, defaults and whole records; the
  // round trip of each input would cost the fuzzer three times the read.)
  if (!read) return 0;
  const std::string first = FuzzScratchFolder() + "/ControlBindings.bnd";
  const std::string second = FuzzScratchFolder() + "/ControlBindings2.bnd";
  BINDINGS_CHECK(b.read->SaveControlFile(first.c_str()));
  NControlConfig::Instance = b.again;
  BINDINGS_CHECK(b.again->LoadControlFile(first.c_str()));
  // The file lists every control with its bindings in order: the same bytes
  // are the same bindings.
  BINDINGS_CHECK(b.again->SaveControlFile(second.c_str()));
  BINDINGS_CHECK(FuzzReadFile(first) == FuzzReadFile(second));
  ::unlink(first.c_str());
  ::unlink(second.c_str());
  return 1;
}
