// The game's controls: the bindings file a first run writes (groups,
// controls and inputs in order), a reset to the defaults, the shared Up of
// "Jump" and "Enter", one key serving two groups, and input held back while
// a sequence blocks it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/entity/NSubroutine.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NEngineControls.h"
#include "engine/input/NInputHandler.h"
#include "game/frame/VorlikGame.h"
#include "tests/game/QuietGame.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/game/frame/FrameTestSupport.h"

namespace {

using frame_test::H;

using game_test::QuietGame;

// One input as the bindings file stores it.
struct Input {
  // For a button, kind is 1, code tells the device and extra is the button number. For an axis
  // half, kind is 2, code is the axis and extra holds the bits of the direction.
  int32_t kind, code;
  uint32_t extra;
  bool operator==(const Input& o) const { return kind == o.kind && code == o.code && extra == o.extra; }
};
// Lets gtest print an input when a comparison fails. The stream is set back to decimal so that
// numbers printed after it are not shown in hex.
std::ostream& operator<<(std::ostream& out, const Input& i) {
  return out << "{" << i.kind << ", " << i.code << ", 0x" << std::hex << i.extra << std::dec << "}";
}
struct Control {
  std::string name;
  std::vector<Input> inputs;
};
struct Group {
  std::string name;
  std::vector<Control> controls;
};

// Written out from the binding table: keys (SDL scancodes), controller
// buttons, axis halves (direction as float bits) and joystick buttons.
Input K(int32_t scancode) { return {1, 1, uint32_t(scancode)}; }
Input C(int32_t button) { return {1, 4, uint32_t(button)}; }
Input J(int32_t button) { return {1, 3, uint32_t(button)}; }
// The bit patterns of the floats 1.0 and -1.0. Comparing bits avoids reading the stored field back
// as a float.
constexpr uint32_t kPlus = 0x3F800000u, kMinus = 0xBF800000u;
// Left stick X and Y (Y up positive), hat X and Y (up positive), joystick
// X and Y (Y down positive).
Input LSX(bool plus) { return {2, 34, plus ? kPlus : kMinus}; }
Input LSY(bool plus) { return {2, 35, plus ? kPlus : kMinus}; }
Input HatX(bool plus) { return {2, 32, plus ? kPlus : kMinus}; }
Input HatY(bool plus) { return {2, 33, plus ? kPlus : kMinus}; }
Input JoyX(bool plus) { return {2, 4, plus ? kPlus : kMinus}; }
// This axis runs the other way from the stick and the hat, so kDown uses JoyY(true) and kUp uses
// JoyY(false).
Input JoyY(bool plus) { return {2, 5, plus ? kPlus : kMinus}; }

// Each of these four lists serves a Gameplay control and an Overworld control. They are compared
// as vectors, so the order of the inputs counts as well as their presence.
const std::vector<Input> kLeft = {K(80), K(92), K(4), LSX(false), C(13), HatX(false), JoyX(false)};
const std::vector<Input> kRight = {K(79), K(94), K(7), LSX(true), C(14), HatX(true), JoyX(true)};
const std::vector<Input> kDown = {K(81), K(90), K(22), LSY(false), C(12), HatY(false), JoyY(true)};
const std::vector<Input> kUp = {K(82), K(96), K(26), LSY(true), C(11), HatY(true), JoyY(false)};

// Expected groups, controls and inputs in file order. The reset test picks entries by position,
// controls[4] for Jump and controls[7] for Bomb, so a control inserted before them shifts those
// indexes.
const std::vector<Group> kGameGroups = {
    {"Gameplay",
     {{"MoveLeft", kLeft},
      {"MoveRight", kRight},
      {"Enter", kUp},
      {"JumpDown", kDown},
      {"Jump", {K(27), K(29), K(44), C(0), J(1)}},
      {"Interact", {K(8), C(2), J(0)}},
      {"AltWeapon", {K(6), C(3), J(3)}},
      {"Bomb", {K(20), C(1), J(2)}},
      {"Status", {K(43), C(4), J(8)}}}},
    {"Overworld", {{"MoveWest", kLeft}, {"MoveEast", kRight}, {"MoveNorth", kUp}, {"MoveSouth", kDown}}},
    {"GameUtil", {{"QuickSave", {K(62)}}, {"QuickLoad", {K(65)}}}},
};

// The bindings file, read field by field.
struct FileReader {
  // A reference, not a copy: the bytes have to outlive the reader.
  const trov_test::Bytes& b;
  size_t at = 0;
  // Once cleared it stays false, and the loops in ReadBindings stop on it. A damaged count
  // therefore cannot keep them running past the end of the data.
  bool ok = true;
  uint32_t U32() {
    // Checked before the four bytes are read; a failed read leaves the position alone and returns
    // 0.
    if (at + 4 > b.size()) {
      ok = false;
      return 0;
    }
    // The lowest byte comes first, so the bytes 01 02 00 00 give 513. Building the value by shifts
    // keeps it independent of the machine's byte order.
    const uint32_t v = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    at += 4;
    return v;
  }
  std::string Name() {
    // The stored length includes a closing byte. For "Jump" it is 5: four characters are copied
    // and the position moves on by five. A length of 0 has no room for that byte and counts as
    // damage.
    const uint32_t length = U32();
    if (!ok || length == 0 || at + length > b.size()) {
      ok = false;
      return "";
    }
    std::string s(b.begin() + long(at), b.begin() + long(at + length - 1));
    at += length;
    return s;
  }
};
// Walks the nested counts: groups, their controls, and the three numbers of each input.
std::vector<Group> ReadBindings(const trov_test::Bytes& bytes) {
  FileReader in{bytes};
  std::vector<Group> groups;
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "xbnd");
  // The group count stands at offset 12, after the four-letter mark and eight further bytes that
  // are not checked here.
  in.at = 12;
  const uint32_t groupCount = in.U32();
  for (uint32_t g = 0; g < groupCount && in.ok; ++g) {
    Group group{in.Name(), {}};
    const uint32_t controlCount = in.U32();
    for (uint32_t c = 0; c < controlCount && in.ok; ++c) {
      Control control{in.Name(), {}};
      const uint32_t inputCount = in.U32();
      for (uint32_t i = 0; i < inputCount && in.ok; ++i) {
        Input input;
        input.kind = int32_t(in.U32());
        input.code = int32_t(in.U32());
        input.extra = in.U32();
        control.inputs.push_back(input);
      }
      group.controls.push_back(control);
    }
    groups.push_back(group);
  }
  EXPECT_TRUE(in.ok);
  // The position must land exactly on the end, so a field too many or too few in the layout shows
  // up even if the names look right.
  EXPECT_EQ(in.at, bytes.size());
  return groups;
}

// Reads the bindings live from the config, not from a file. An unknown control and a control
// without inputs both give an empty list.
std::vector<Input> InputsOf(const char* group, const char* control) {
  std::vector<Input> out;
  const NInputControl* c = NControlConfig::GetInstance()->GetControl(H(group), H(control));
  if (!c) return out;
  for (const NDefinedInput& i : c->inputs) out.push_back({i.kind, i.code, i.extra});
  return out;
}

bool Has(const char* group, const char* control, const Input& input) {
  for (const Input& i : InputsOf(group, control))
    if (i == input) return true;
  return false;
}

// The game in the core slot with the engine's controls hooked up as the
// input folder's start-up hooks them.
class GameControls : public ::testing::Test {
 protected:
  // The config and the input handler are singletons, so both are dropped first and a test starts
  // without another's bindings or held keys.
  void SetUp() override {
    NControlConfig::DestroyInstance();
    NInputHandler::DestroyInstance();
    previous = NCore::Instance;
    NCore::Instance = &game;
    NAppServices::CreateEngineControls = [] { NEngineControls::CreateControls(*NControlConfig::GetInstance()); };
    NAppServices::SetUpEngineControlBindings = [] {
      NEngineControls::SetUpDefaultControlBindings(*NControlConfig::GetInstance());
    };
    config = NControlConfig::GetInstance();
    handler = NInputHandler::GetInstance();
    // Called last, when the game is in the core slot and both engine hooks are set.
    game.CreateControls();
  }
  void TearDown() override {
    // The hooks are cleared and the singletons dropped, the subroutine manager included, because a
    // sequence that blocks input would otherwise still be there in the next test.
    NAppServices::CreateEngineControls = nullptr;
    NAppServices::SetUpEngineControlBindings = nullptr;
    NSubroutineMgr::DestroyInstance();
    NControlConfig::DestroyInstance();
    NInputHandler::DestroyInstance();
    NCore::Instance = previous;
  }
  // The keys held exactly as listed, then one game step of the controls.
  void Hold(std::initializer_list<int> keys) {
    handler->invFrameDelta = 60.0f;
    // The old state is kept before the new keys are set, since a press is the difference between
    // the two. Holding the same key in two calls in a row is thus one press, not two.
    handler->previousState = handler->currentState;
    for (uint8_t& key : handler->currentState.keys) key = 0;
    for (int k : keys) handler->currentState.keys[k] = 1;
    // The time keeps growing from call to call, by the same step that Tick is given.
    now += 1.0f / 60;
    config->Tick(1.0f / 60, now, 2);
  }

  QuietGame game;
  NCore* previous = nullptr;
  NControlConfig* config = nullptr;
  NInputHandler* handler = nullptr;
  float now = 0;
};

TEST_F(GameControls, AFirstRunWritesTheGamesGroupsFirstWithTheDefaultBindingsInOrder) {
  trov_test::TempUserFolder folder;
  const std::string path = folder.root() + "/ControlBindings.bnd";
  config->LoadControlFile(path.c_str());  // missing: written from the defaults
  const std::vector<Group> groups = ReadBindings(trov_test::ReadFileBytes(path));

  std::vector<std::string> names;
  for (const Group& g : groups) names.push_back(g.name);
  // The three groups of the game stand before those of the engine, and this order is what lets the
  // loop below use one index for both lists.
  EXPECT_EQ(names, (std::vector<std::string>{"Gameplay", "Overworld", "GameUtil", "General", "Utility", "Menus",
                                             "VisOnly", "GameTimeSubs"}));
  // ASSERT here and on the control counts below, because the loops index into the lists that were
  // read.
  ASSERT_GE(groups.size(), kGameGroups.size());
  for (size_t g = 0; g < kGameGroups.size(); ++g) {
    SCOPED_TRACE(kGameGroups[g].name);
    ASSERT_EQ(groups[g].controls.size(), kGameGroups[g].controls.size());
    for (size_t c = 0; c < kGameGroups[g].controls.size(); ++c) {
      SCOPED_TRACE(kGameGroups[g].controls[c].name);
      EXPECT_EQ(groups[g].controls[c].name, kGameGroups[g].controls[c].name);
      EXPECT_EQ(groups[g].controls[c].inputs, kGameGroups[g].controls[c].inputs);
    }
  }
  // The engine's defaults are there too: Escape pauses.
  EXPECT_TRUE(Has("General", "Pause", K(41)));

  // The game's groups: blockable and clearable, ticked with the game, listed.
  for (const char* name : {"Gameplay", "Overworld", "GameUtil"}) {
    SCOPED_TRACE(name);
    const NControlGroup* g = config->GetGroup(H(name));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->blockable);
    EXPECT_TRUE(g->clearable);
    EXPECT_FALSE(g->perFrame);
    EXPECT_FALSE(g->hidden);
    for (const NNamedControl* c : g->controls) EXPECT_FALSE(c->hidden);
  }
  // The four Overworld directions are also joined into one two-way control, in the order north,
  // south, east, west. A changed order would swap directions for whatever reads it as a stick.
  ASSERT_EQ(config->controls2D.size(), 1u);
  const NControl2D& stick = *config->controls2D[0];
  EXPECT_EQ(stick.group, H("Overworld"));
  EXPECT_EQ(stick.first, H("MoveNorth"));
  EXPECT_EQ(stick.second, H("MoveSouth"));
  EXPECT_EQ(stick.third, H("MoveEast"));
  EXPECT_EQ(stick.fourth, H("MoveWest"));
}

TEST_F(GameControls, AResetBringsBackRemovedInputsAndTheFileReplacesOnlyWhatItLists) {
  trov_test::TempUserFolder folder;
  const std::string path = folder.root() + "/ControlBindings.bnd";
  config->LoadControlFile(path.c_str());
  // Two kinds of change are saved: a control with no inputs left, and an extra key on another
  // control.
  config->RemoveAllInputsFromControlInGroup(H("Gameplay"), H("Jump"));
  config->AddInputForControl(H("Gameplay"), H("Bomb"), NDefinedInput::Button(ButtonCode_Key, 5));
  // Makes sure that the removal worked; otherwise the same check after loading would prove nothing
  // about the file.
  ASSERT_TRUE(InputsOf("Gameplay", "Jump").empty());
  ASSERT_TRUE(config->SaveControlFile(path.c_str()));

  // Loading the saved file keeps the user's changes.
  config->LoadControlFile(path.c_str());
  // An empty list in the file is a choice of the user and must not be filled from the defaults on
  // loading.
  EXPECT_TRUE(InputsOf("Gameplay", "Jump").empty());
  EXPECT_TRUE(Has("Gameplay", "Bomb", K(5)));

  config->ResetToDefaults();
  EXPECT_EQ(InputsOf("Gameplay", "Jump"), kGameGroups[0].controls[4].inputs);
  // Comparing the full list also shows that the added key 5 is gone again.
  EXPECT_EQ(InputsOf("Gameplay", "Bomb"), kGameGroups[0].controls[7].inputs);
}

TEST_F(GameControls, UpMayBeSharedByJumpAndEnterButNotByAnyOtherControl) {
  // The defaults give Up (82) to "Enter", so the line that adds it to "Jump" creates a real
  // conflict within the group.
  game.SetUpDefaultControlBindings();
  const Input up = K(82);
  config->AddInputForControl(H("Gameplay"), H("Jump"), NDefinedInput::Button(ButtonCode_Key, 82));
  EXPECT_TRUE(Has("Gameplay", "Jump", up));
  EXPECT_TRUE(Has("Gameplay", "Enter", up));

  // Giving a key to a control normally takes it from the others in its group. "Interact" is not
  // part of the exception, so both "Jump" and "Enter" lose Up.
  config->AddInputForControl(H("Gameplay"), H("Interact"), NDefinedInput::Button(ButtonCode_Key, 82));
  EXPECT_TRUE(Has("Gameplay", "Interact", up));
  EXPECT_FALSE(Has("Gameplay", "Enter", up));
  EXPECT_FALSE(Has("Gameplay", "Jump", up));
  // Another group keeps it: the exclusion works within one group only.
  EXPECT_TRUE(Has("Overworld", "MoveNorth", up));
}

TEST_F(GameControls, OneKeyServesBothGroupsAndABlockingSequenceHoldsTheGamesControls) {
  game.SetUpDefaultControlBindings();
  struct Case {
    int key;
    const char* group;
    const char* control;
  };
  // Key 82 appears under two groups, and keys 82 and 26 both lead to "Enter": neither a key nor a
  // control is tied to a single partner.
  const Case kCases[] = {
      {82, "Gameplay", "Enter"},     {82, "Overworld", "MoveNorth"}, {26, "Gameplay", "Enter"},
      {27, "Gameplay", "Jump"},      {44, "Gameplay", "Jump"},       {62, "GameUtil", "QuickSave"},
      {65, "GameUtil", "QuickLoad"}, {81, "Gameplay", "JumpDown"},   {4, "Overworld", "MoveWest"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.group << "." << c.control << " key " << c.key);
    // Releasing everything first makes the next Hold a fresh press. Without it, key 82 in the
    // second row would still be down from the first and IsDownEdge would be false.
    Hold({});
    Hold({c.key});
    EXPECT_TRUE(config->IsDown(H(c.group), H(c.control), 0.5f));
    EXPECT_TRUE(config->IsDownEdge(H(c.group), H(c.control), 0.5f));
  }

  // A sequence that does nothing except ask for input to be blocked, so the effect seen below
  // comes from BlockInput alone.
  class Blocker : public NSubroutine {
   public:
    Blocker() {
      Name = NHashedString("Blocker");
      BlockInput = true;
    }
    bool Update(float, float) override { return true; }
  };
  Hold({});
  // Both keys go down before the sequence starts, so the controls would report them if nothing
  // blocked them.
  Hold({27, 62});
  ASSERT_TRUE(NSubroutineMgr::GetInstance()->RunSubroutine(new Blocker, NHashedString(), -1));
  EXPECT_FALSE(config->IsDown(H("Gameplay"), H("Jump"), 0.5f));
  EXPECT_FALSE(config->IsDownEdge(H("GameUtil"), H("QuickSave"), 0.5f));
  EXPECT_FALSE(config->IsDown(H("GameUtil"), H("QuickSave"), 0.5f));
  NSubroutineMgr::GetInstance()->FinishAllSubroutines(true);
  // No Hold comes in between, so the block hides the held keys from the queries without clearing
  // them: the controls read as down again as soon as the sequence ends.
  EXPECT_TRUE(config->IsDown(H("Gameplay"), H("Jump"), 0.5f));
  EXPECT_TRUE(config->IsDown(H("GameUtil"), H("QuickSave"), 0.5f));
}

}  // namespace
