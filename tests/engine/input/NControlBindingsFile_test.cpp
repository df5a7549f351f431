// "ControlBindings.bnd": the exact bytes, round trips, the rules for files of
// other versions and names, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/entity/NSaveFile.h"
#include "engine/input/NControlConfig.h"
#include "tests/engine/input/InputTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

using input_test::InputTest;
using input_test::Key;
using input_test::N;
using trov_test::Bytes;
using trov_test::PutText;
using trov_test::PutU32;

namespace {

// A group or control name record: length with the zero, the text, the zero.
void PutName(Bytes& b, const std::string& name) {
  PutU32(b, uint32_t(name.size() + 1));
  PutText(b, name);
  b.push_back(0);
}

void PutInput(Bytes& b, const NDefinedInput& input) {
  PutU32(b, uint32_t(input.kind));
  PutU32(b, uint32_t(input.code));
  PutU32(b, input.extra);
}

Bytes Header(uint32_t groups, const char* magic = "xbnd", uint32_t version = 3, const char* tag = "velm") {
  Bytes b;
  PutText(b, magic);
  PutU32(b, version);
  PutText(b, tag);
  PutU32(b, groups);
  return b;
}

// Every binding of the configuration, as comparable text.
std::string Describe(const NControlConfig& config) {
  std::string out;
  for (const NControlGroup* g : config.groups) {
    for (const NNamedControl* c : g->controls) {
      out += std::string(g->name.getString()) + "." + c->name.getString() + ":";
      for (const NDefinedInput& i : c->inputs.inputs)
        out += " " + std::to_string(i.kind) + "/" + std::to_string(i.code) + "/" + std::to_string(i.extra);
      out += "\n";
    }
  }
  return out;
}

// The bindings of one control, as text.
std::string Describe(const NControlConfig& config, const char* group, const char* control) {
  std::string out;
  for (const NDefinedInput& i : config.GetControl(N(group), N(control))->inputs)
    out += std::to_string(i.kind) + "/" + std::to_string(i.code) + "/" + std::to_string(i.extra) + " ";
  return out;
}

class BindingsFile : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    UseEngineControls();
    path = folder.root() + "/ControlBindings.bnd";
    defaults = Describe(*config);
  }
  bool Load(const Bytes& bytes) {
    // A fresh file each time: truncating one in place makes the file system
    // flush it, which slows the many loads below.
    std::remove(path.c_str());
    EXPECT_TRUE(trov_test::WriteFileBytes(path, bytes));
    return config->LoadControlFile(path.c_str());
  }

  trov_test::TempUserFolder folder;
  std::string path;
  std::string defaults;
};

TEST_F(BindingsFile, WriterProducesTheExactImage) {
  NControlConfig own;
  own.RegisterGroup(N("Golden"), false, false, false, false);
  own.RegisterControl(N("Golden"), N("Knob"), false);
  own.RegisterGroup(N("Spare"), false, false, false, true);
  own.RegisterControl(N("Spare"), N("Idle"), true);
  own.AddInputForControl(N("Golden"), N("Knob"), Key(40));
  own.AddInputForControl(N("Golden"), N("Knob"), NDefinedInput::Axis(35, -1));
  ASSERT_TRUE(own.SaveControlFile(path.c_str()));

  const uint8_t kImage[] = {
      'x', 'b', 'n', 'd',                                            // magic
      3,   0,   0,   0,                                              // version
      'v', 'e', 'l', 'm',                                            // tag
      2,   0,   0,   0,                                              // groups
      7,   0,   0,   0,   'G', 'o', 'l', 'd', 'e', 'n', 0,           // "Golden" with its zero
      1,   0,   0,   0,                                              // controls
      5,   0,   0,   0,   'K', 'n', 'o', 'b', 0,                     // "Knob"
      2,   0,   0,   0,                                              // inputs
      1,   0,   0,   0,   1,   0,   0,   0,   40,  0,   0,    0,     // button, key, Return
      2,   0,   0,   0,   35,  0,   0,   0,   0,   0,   0x80, 0xBF,  // axis, left stick y, -1.0f
      6,   0,   0,   0,   'S', 'p', 'a', 'r', 'e', 0,                // "Spare" (hidden groups too)
      1,   0,   0,   0,                                              //
      5,   0,   0,   0,   'I', 'd', 'l', 'e', 0,                     // "Idle"
      0,   0,   0,   0,                                              // no inputs
  };
  EXPECT_EQ(trov_test::ReadFileBytes(path), Bytes(std::begin(kImage), std::end(kImage)));
}

TEST_F(BindingsFile, SavedBindingsComeBackOverTheDefaults) {
  config->AddInputForControl(N("Menus"), N("Cancel"), Key(40));         // moved from Accept
  config->AddInputForControl(N("General"), N("Pause"), Key(19));        // added
  config->RemoveAllInputsFromControlInGroup(N("Menus"), N("NavNext"));  // emptied
  const std::string changed = Describe(*config);
  ASSERT_TRUE(config->SaveControlFile(path.c_str()));

  config->ResetToDefaults();
  ASSERT_EQ(Describe(*config), defaults);
  EXPECT_TRUE(config->LoadControlFile(path.c_str()));
  EXPECT_EQ(Describe(*config), changed);
  for (const NDefinedInput& i : config->GetControl(N("General"), N("Pause"))->inputs)
    EXPECT_FLOAT_EQ(i.lastChangeTime, 0.0f);
}

TEST_F(BindingsFile, AMissingFileIsWrittenFromTheDefaults) {
  config->AddInputForControl(N("Menus"), N("Accept"), Key(4));
  game->defaultBindingCalls = 0;
  EXPECT_FALSE(config->LoadControlFile(path.c_str()));
  EXPECT_EQ(game->defaultBindingCalls, 1);
  EXPECT_EQ(Describe(*config), defaults);
  ASSERT_TRUE(trov_test::Exists(path));
  config->AddInputForControl(N("Menus"), N("Accept"), Key(4));
  EXPECT_TRUE(config->LoadControlFile(path.c_str()));
  EXPECT_EQ(Describe(*config), defaults);
}

// A fifo or device at the bindings' name is named in the log and read as no
// file, at once: the defaults apply, nothing is written over it at load, and
// the save after neither waits nor writes into it nor puts a file in its place.
TEST_F(BindingsFile, AFifoOrDeviceAtTheNameIsRefusedAndLeftInPlace) {
  struct Case {
    const char* what;
    const char* kind;
  };
  const Case kCases[] = {
      {"a fifo", "a fifo"},
      {"a link to /dev/null", "a character device"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::remove(path.c_str());
    const bool fifo = std::string(c.what) == "a fifo";
    ASSERT_TRUE(fifo ? trov_test::MakeFifo(path) : ::symlink("/dev/null", path.c_str()) == 0);
    const std::string report = trov_test::ReportFromChild([&] {
      std::string wrong;
      game->logging = true;
      trov_test::CapturedOutput log;
      config->AddInputForControl(N("Menus"), N("Accept"), Key(4));
      if (config->LoadControlFile(path.c_str())) wrong += "loaded\n";
      if (Describe(*config) != defaults) wrong += "not the defaults\n";
      const std::string line = "Bindings file " + path + ": not read (it is " + c.kind + ", not a plain file)";
      if (log.Lines(line.c_str()) != 1 || log.Lines(": not read") != 1) wrong += "logged:\n" + log.Text();
      if (fifo && !trov_test::IsFifo(path)) wrong += "replaced at load\n";
      if (config->SaveControlFile(path.c_str())) wrong += "saved\n";
      return wrong;
    });
    EXPECT_EQ(report, "");
    EXPECT_TRUE(fifo ? trov_test::IsFifo(path) : trov_test::IsLink(path));
    EXPECT_TRUE(trov_test::WriteLeftovers(folder.root()).empty());
  }
}

// The bindings are written only as a plain file: whatever else stands at
// their name is left in place and never written into, and a failure is
// logged as the bindings', not as a save's.
TEST_F(BindingsFile, BindingsAreWrittenOnlyAsAPlainFile) {
  EXPECT_EQ(trov_test::SaveLeavesWhatIsNoPlainFile(path, "Bindings file",
                                                   [&](const std::string& at) { return config->SaveControlFile(at.c_str()); }),
            "");
}

TEST_F(BindingsFile, FilesOfAnotherFormatAreIgnoredAndLeftAlone) {
  struct Case {
    const char* what;
    Bytes header;
  };
  const Case kCases[] = {
      {"old magic", Header(1, ".bnd")},
      {"unknown magic, version 2", Header(1, "abcd", 2)},
      {"unknown magic, another tag", Header(1, "abcd", 3, "VELM")},
      {"version 2", Header(1, "xbnd", 2)},
      {"another tag", Header(1, "xbnd", 3, "vELm")},
      {"empty", Bytes()},
      {"cut in the magic", Bytes{'x', 'b'}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes file = c.header;
    if (file.size() >= 16) {
      PutName(file, "Menus");
      PutU32(file, 1);
      PutName(file, "Accept");
      PutU32(file, 0);
    }
    config->AddInputForControl(N("Menus"), N("Accept"), Key(4));
    EXPECT_FALSE(Load(file));
    EXPECT_EQ(Describe(*config), defaults);
    EXPECT_EQ(trov_test::ReadFileBytes(path), file);
  }
}

// A file turned away is named in the log with the control bytes of its
// name escaped.
TEST_F(BindingsFile, ARefusedFileIsNamedEscaped) {
  path = folder.root() + "/Bindings\x1b[2J.bnd";
  trov_test::CapturedOutput log;
  game->logging = true;
  EXPECT_FALSE(Load(Header(1, ".bnd")));
  game->logging = false;
  const std::string line =
      "LoadControlFile: " + folder.root() + "/Bindings\\x1B[2J.bnd is not a bindings file (old format)";
  EXPECT_EQ(log.Lines(line.c_str()), 1) << log.Text();
  EXPECT_EQ(log.Text().find('\x1b'), std::string::npos) << log.Text();
  EXPECT_EQ(Describe(*config), defaults);
  std::remove(path.c_str());
}

// Only the old format's magic is refused: a file under any other magic with
// version 3 and the tag "velm" is read like one of ours.
TEST_F(BindingsFile, AnyMagicButTheOldOneIsReadOn) {
  for (const char* magic : {"abcd", "XBND", "\0\0\0\0", "xbnd"}) {
    SCOPED_TRACE(magic);
    Bytes file = Header(1, "xbnd");
    std::memcpy(file.data(), magic, 4);
    PutName(file, "Menus");
    PutU32(file, 2);
    PutName(file, "Accept");
    PutU32(file, 0);
    PutName(file, "Cancel");
    PutU32(file, 1);
    PutInput(file, Key(19));
    config->ResetToDefaults();
    EXPECT_TRUE(Load(file));
    EXPECT_EQ(Describe(*config, "Menus", "Accept"), "");
    EXPECT_EQ(Describe(*config, "Menus", "Cancel"), "1/1/19 ");
    // Unlisted: its defaults, "W", "Up" and "Keypad 8" first.
    EXPECT_EQ(Describe(*config, "Menus", "NavUp").rfind("1/1/26 1/1/82 1/1/96 ", 0), 0u);
  }
}

TEST_F(BindingsFile, ListedControlsTakeTheFileAndTheRestKeepTheirDefaults) {
  config->RegisterGroup(N("Gameplay"), true, true, false, false);
  for (const char* name : {"Jump", "Enter"}) config->RegisterControl(N("Gameplay"), N(name), false);
  NUtilVector<NHashedString> pair;
  pair.push(N("Jump"));
  pair.push(N("Enter"));
  config->RegisterMutualInputRule(N("Gameplay"), pair);
  defaults = Describe(*config);

  Bytes file = Header(4);
  PutName(file, "Retired");  // a group this version no longer has
  PutU32(file, 1);
  PutName(file, "Accept");
  PutU32(file, 1);
  PutInput(file, Key(4));
  PutName(file, "Menus");
  PutU32(file, 4);
  PutName(file, "Accept");  // listed with nothing: unbound
  PutU32(file, 0);
  PutName(file, "NavUp");  // the same key on two controls: the later keeps it
  PutU32(file, 1);
  PutInput(file, Key(30));
  PutName(file, "Dropped");  // a control this version no longer has
  PutU32(file, 1);
  PutInput(file, Key(31));
  PutName(file, "NavDown");
  PutU32(file, 2);
  PutInput(file, Key(30));
  PutInput(file, NDefinedInput::Axis(35, -1));
  PutName(file, "gameplay");  // names ignore case; paired controls share
  PutU32(file, 2);
  PutName(file, "Jump");
  PutU32(file, 1);
  PutInput(file, Key(44));
  PutName(file, "Enter");
  PutU32(file, 2);
  PutInput(file, Key(44));
  PutInput(file, NDefinedInput::Axis(1, NAN));  // a direction that is no number is dropped
  PutName(file, "General");
  PutU32(file, 0);
  EXPECT_TRUE(Load(file));

  EXPECT_EQ(Describe(*config, "Menus", "Accept"), "");
  EXPECT_EQ(Describe(*config, "Menus", "NavUp"), "");
  const std::string axisDown = "2/35/" + std::to_string(0xBF800000u) + " ";
  EXPECT_EQ(Describe(*config, "Menus", "NavDown"), "1/1/30 " + axisDown);
  EXPECT_EQ(Describe(*config, "Gameplay", "Jump"), "1/1/44 ");
  EXPECT_EQ(Describe(*config, "Gameplay", "Enter"), "1/1/44 ");
  // Unlisted controls keep their defaults; the other groups keep the same keys.
  EXPECT_EQ(config->GetControl(N("Menus"), N("Cancel"))->inputs.size(), 3u);
  EXPECT_EQ(config->GetControl(N("General"), N("Pause"))->inputs.size(), 3u);
  EXPECT_EQ(config->GetControl(N("GameTimeSubs"), N("Accept"))->inputs.size(), 6u);

  // The next save has no trace of the retired names.
  ASSERT_TRUE(config->SaveControlFile(path.c_str()));
  const Bytes saved = trov_test::ReadFileBytes(path);
  const std::string text(saved.begin(), saved.end());
  EXPECT_EQ(text.find("Retired"), std::string::npos);
  EXPECT_EQ(text.find("Dropped"), std::string::npos);
}

// A file cut anywhere, or with a forged length or count, applies what it
// holds up to the damage and nothing after; no read leaves the file.
TEST_F(BindingsFile, DamagedFilesKeepTheDefaultsPastTheDamage) {
  config->AddInputForControl(N("Menus"), N("Accept"), Key(4));
  config->AddInputForControl(N("Menus"), N("Cancel"), Key(5));
  config->AddInputForControl(N("VisOnly"), N("PressStart"), Key(6));
  ASSERT_TRUE(config->SaveControlFile(path.c_str()));
  const Bytes whole = trov_test::ReadFileBytes(path);
  const std::string saved = Describe(*config);

  // Per control, either the defaults or the file's list: never a part.
  config->ResetToDefaults();
  const NControlConfig& c = *config;
  std::vector<std::string> before, after;
  for (const NControlGroup* g : c.groups)
    for (const NNamedControl* n : g->controls)
      before.push_back(Describe(c, g->name.getString(), n->name.getString()));
  ASSERT_TRUE(Load(whole));
  for (const NControlGroup* g : c.groups)
    for (const NNamedControl* n : g->controls)
      after.push_back(Describe(c, g->name.getString(), n->name.getString()));

  trov_test::CapturedOutput log;
  game->logging = true;
  for (size_t cut = 16; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(Load(Bytes(whole.begin(), whole.begin() + long(cut))));
    unsigned i = 0, fromFile = 0;
    bool past = false;
    for (const NControlGroup* g : c.groups) {
      for (const NNamedControl* n : g->controls) {
        const std::string now = Describe(c, g->name.getString(), n->name.getString());
        ASSERT_TRUE(now == before[i] || now == after[i]) << n->name.getString();
        // Once one control is left at its default, every later one is too.
        if (before[i] != after[i]) {
          if (now == after[i]) {
            EXPECT_FALSE(past);
            ++fromFile;
          } else {
            past = true;
          }
        }
        ++i;
      }
    }
    (void)fromFile;
  }
  game->logging = false;
  EXPECT_GT(log.Lines("LoadControlFile:"), 0);

  // Forged lengths and counts.
  struct Forged {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  const Forged kForged[] = {
      {"group count", 12, 0x7FFFFFFF},           {"group count", 12, 0xFFFFFFFF},
      {"group name length", 16, 0xFFFFFFFF},     {"group name length", 16, 0x10000},
      {"control count", 16 + 4 + 8, 0x40000000},
  };
  for (const Forged& f : kForged) {
    SCOPED_TRACE(f.what);
    Bytes forged = whole;
    for (int b = 0; b < 4; ++b) forged[f.offset + size_t(b)] = uint8_t(f.value >> (8 * b));
    Load(forged);
    // "General" is the first group: it keeps its defaults whatever follows.
    EXPECT_EQ(Describe(c, "General", "Pause"), before[0]);
    EXPECT_EQ(Describe(c, "Menus", "Accept"), before[3 + 5]);
  }

  // Random byte flips, seeded: only the sanitizers and the per-control rule judge.
  const unsigned seed = 20240611;
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  for (int round = 0; round < 300; ++round) {
    Bytes flipped = whole;
    for (int k = 0; k < 3; ++k)
      flipped[16 + random() % (flipped.size() - 16)] ^= uint8_t(1u << (random() % 8));
    Load(flipped);
  }
  EXPECT_TRUE(Load(whole));
  EXPECT_EQ(Describe(*config), saved);
}

// The writer stores no negative count: one is damage, logged, and the
// control it stands for keeps its defaults rather than losing its bindings.
TEST_F(BindingsFile, NegativeCountsAreLoggedAsDamage) {
  ASSERT_TRUE(config->SaveControlFile(path.c_str()));
  const Bytes whole = trov_test::ReadFileBytes(path);
  // "General" is the first group, its first control follows its count.
  const size_t controlCount = 16 + 4 + 8;
  const size_t firstControl = controlCount + 4;
  const size_t inputCount = firstControl + 4 + whole[firstControl];
  ASSERT_GT(config->groups[0]->controls[0]->inputs.inputs.size(), 0u);
  struct Forged {
    const char* what;
    size_t offset;
    int32_t value;
  };
  const Forged kForged[] = {
      {"group count", 12, -5},
      {"group count", 12, INT32_MIN},
      {"control count", controlCount, -1},
      {"input count", inputCount, -1},
  };
  for (const Forged& f : kForged) {
    SCOPED_TRACE(testing::Message() << f.what << " " << f.value);
    Bytes forged = whole;
    for (int b = 0; b < 4; ++b) forged[f.offset + size_t(b)] = uint8_t(uint32_t(f.value) >> (8 * b));
    config->RemoveAllInputs(false);
    trov_test::CapturedOutput log;
    game->logging = true;
    EXPECT_FALSE(Load(forged));
    game->logging = false;
    EXPECT_EQ(log.Lines(f.what), 1);
    EXPECT_EQ(Describe(*config), defaults);
    EXPECT_EQ(trov_test::ReadFileBytes(path), forged);
  }
}

TEST_F(BindingsFile, AFailedWriteKeepsTheOldFile) {
  ASSERT_TRUE(config->SaveControlFile(path.c_str()));
  const Bytes old = trov_test::ReadFileBytes(path);
  config->AddInputForControl(N("Menus"), N("Accept"), Key(4));
  for (ESaveFileStep step : {SaveFileStep_Write, SaveFileStep_Sync, SaveFileStep_Rename}) {
    SCOPED_TRACE(int(step));
    static ESaveFileStep failing;
    failing = step;
    NSaveFile::FaultHook = [](ESaveFileStep s, size_t) { return s != failing; };
    trov_test::CapturedOutput log;
    game->logging = true;
    EXPECT_FALSE(config->SaveControlFile(path.c_str()));
    game->logging = false;
    NSaveFile::FaultHook = nullptr;
    EXPECT_EQ(trov_test::ReadFileBytes(path), old);
    EXPECT_EQ(log.Lines("SaveControlFile:"), 1);
  }
  EXPECT_TRUE(config->SaveControlFile(path.c_str()));
  EXPECT_NE(trov_test::ReadFileBytes(path), old);
}

}  // namespace
