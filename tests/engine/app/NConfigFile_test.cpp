/*
 * Exercises the settings store in both directions, from text file to typed variables and back,
 * comparing the written files byte for byte. ConfigFileTest gives each test a new store and a
 * temporary folder. RegisterSample fills the store with a small table whose callbacks leave
 * letters in gCallbacksRun, which shows what ran and in what order. Registration has to come
 * before loading, because a key that names no registered variable is dropped. Other tests put a
 * folder, fifos, links and an oversized file at the settings' name, to pin down what is refused
 * and left in place.
 */
#include "engine/app/NConfigFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/CapturedOutput.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

namespace {

// Holds one letter per run, so repeats show as well as order.
std::vector<std::string> gCallbacksRun;
void CallbackA() { gCallbacksRun.push_back("A"); }
void CallbackB() { gCallbacksRun.push_back("B"); }
void CallbackC() { gCallbacksRun.push_back("C"); }

class ConfigFileTest : public ::testing::Test {
 protected:
  // The store is a singleton for the whole process, so whatever an earlier test registered has to
  // go before this one fetches its own.
  void SetUp() override {
    NConfigFile::DestroyInstance();
    store = NConfigFile::GetInstance();
    gCallbacksRun.clear();
  }
  void TearDown() override { NConfigFile::DestroyInstance(); }

  std::string path(const char* name) const { return folder.root() + "/" + name; }

  // A small table in the shape the engine registers: root first, then named sections.
  void RegisterSample() {
    // The order of these calls is the order of the saved file, so kDefaultText has to change along
    // with them. Registering a variable with a callback also requests that callback, which is why
    // tests that count runs clear the log afterwards.
    store->RegisterConfigVariable(gNullStr, NHashedString("Language"), NHashedString(""), nullptr);
    store->RegisterConfigVariable(gNullStr, NHashedString("QuickStart"), false, nullptr);
    store->RegisterConfigVariable(gNullStr, NHashedString("FixedEngineFPS"), 0.0f, CallbackA);
    store->RegisterConfigVariable(gNullStr, NHashedString("FOV"), 75.0f, CallbackB);
    store->RegisterConfigVariable(gNullStr, NHashedString("DemoModeHLD"), int32_t(2), nullptr);
    store->RegisterConfigVariable(NHashedString("Video"), NHashedString("WidthWindowed"), int32_t(1024),
                                  nullptr);
    store->RegisterConfigVariable(NHashedString("Video"), NHashedString("VSync"), true, CallbackC);
    store->RegisterConfigVariable(NHashedString("Video"), NHashedString("BackgroundColor"), NVec4(0, 0, 0, 1),
                                  nullptr);
    store->RegisterConfigVariable(NHashedString("Input"), NHashedString("Controller"), NHashedString(""),
                                  nullptr);
  }

  NHashedString video{"Video"};
  trov_test::TempUserFolder folder;
  NConfigFile* store = nullptr;
};

// Root variables come first without a header, and each named section follows a blank line. Floats
// have six decimals, vector components are joined by a comma and a space, and an empty string
// still leaves the space after its colon.
const char kDefaultText[] =
    "Language: \r\n"
    "QuickStart: false\r\n"
    "FixedEngineFPS: 0.000000\r\n"
    "FOV: 75.000000\r\n"
    "DemoModeHLD: 2\r\n"
    "\r\n"
    "[Video]\r\n"
    "WidthWindowed: 1024\r\n"
    "VSync: true\r\n"
    "BackgroundColor: 0.000000, 0.000000, 0.000000, 1.000000\r\n"
    "\r\n"
    "[Input]\r\n"
    "Controller: \r\n";

TEST_F(ConfigFileTest, DefaultsAreWrittenInRegistrationOrder) {
  RegisterSample();
  const std::string file = path("Config.ini");
  ASSERT_TRUE(store->SaveConfigFile(file.c_str()));
  // Read as raw bytes, so the CR LF line ends are compared too.
  const trov_test::Bytes bytes = trov_test::ReadFileBytes(file);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kDefaultText);
}

TEST_F(ConfigFileTest, GoldenFileRoundTripsByteIdentical) {
  RegisterSample();
  // Every value differs from its default, so one that failed to load would be saved as the default
  // and break the comparison. The fractions are exact in binary and survive the six decimals
  // unchanged.
  const std::string golden =
      "Language: fr\r\n"
      "QuickStart: true\r\n"
      "FixedEngineFPS: 30.000000\r\n"
      "FOV: 60.500000\r\n"
      "DemoModeHLD: -7\r\n"
      "\r\n"
      "[Video]\r\n"
      "WidthWindowed: 800\r\n"
      "VSync: false\r\n"
      "BackgroundColor: 0.250000, 0.500000, -1.000000, 1.000000\r\n"
      "\r\n"
      "[Input]\r\n"
      "Controller: 03000000de280000ff11000001000000\r\n";
  const std::string file = path("Config.ini");
  ASSERT_TRUE(trov_test::WriteFileText(file, golden));
  store->LoadConfigFile(file.c_str());
  EXPECT_EQ(store->GetVariableValue_Int(video, NHashedString("WidthWindowed")), 800);
  EXPECT_FALSE(store->GetVariableValue_Bool(video, NHashedString("VSync")));
  ASSERT_TRUE(store->SaveConfigFile(file.c_str()));
  const trov_test::Bytes once = trov_test::ReadFileBytes(file);
  EXPECT_EQ(std::string(once.begin(), once.end()), golden);
  // Saving again without changes gives the same bytes; no temporary file is left.
  ASSERT_TRUE(store->SaveConfigFile(file.c_str()));
  EXPECT_EQ(trov_test::ReadFileBytes(file), once);
  EXPECT_TRUE(trov_test::WriteLeftovers(folder.root()).empty());
}

TEST_F(ConfigFileTest, LoadingReadsEveryTypeByItsRules) {
  RegisterSample();
  // Single values use the first slot of expected and leave the others at 0. The slots are double
  // because a float cannot hold 2147483647 exactly.
  struct Case {
    const char* text;
    const char* section;
    const char* name;
    int type;
    double expected[4];
  };
  // A bool is false for an unknown word, even where the default is true, and true for 2. Vector
  // components that are not given become 0, not their default, and in "1,2, 3 ,4" the 4 after the
  // blank and comma is not read. An integer takes its leading digits, is 0 without any, and stops
  // at 2147483647. The section name NULL means the root, and "default" or "def" in any case brings
  // back the registered 75.
  const Case kCases[] = {
      // Names match in any case and "=" separates as well as ":".
      {"fov = 90\r\n", nullptr, "FOV", ConfigType_Float, {90}},
      {"[video]\r\nvsync: off\r\n", "Video", "VSync", ConfigType_Bool, {0}},
      {"[video]\r\nvsync: 2\r\n", "Video", "VSync", ConfigType_Bool, {1}},
      {"[video]\r\nvsync: maybe\r\n", "Video", "VSync", ConfigType_Bool, {0}},
      {"[Video]\r\nBackgroundColor: 0.5\r\n", "Video", "BackgroundColor", ConfigType_Vector, {0.5, 0, 0, 0}},
      {"[Video]\r\nBackgroundColor: 1,2, 3 ,4\r\n",
       "Video",
       "BackgroundColor",
       ConfigType_Vector,
       {1, 2, 3, 0}},
      {"DemoModeHLD: 12abc\r\n", nullptr, "DemoModeHLD", ConfigType_Int, {12}},
      {"DemoModeHLD: x\r\n", nullptr, "DemoModeHLD", ConfigType_Int, {0}},
      {"DemoModeHLD: 99999999999\r\n", nullptr, "DemoModeHLD", ConfigType_Int, {2147483647.0}},
      {"[NULL]\r\nFOV: 10\r\n", nullptr, "FOV", ConfigType_Float, {10}},
      {"FOV: 10\r\nfov: default\r\n", nullptr, "FOV", ConfigType_Float, {75}},
      {"FOV: 10\r\nFOV: DEF\r\n", nullptr, "FOV", ConfigType_Float, {75}},
  };
  const std::string file = path("Config.ini");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Every case starts from the defaults.
    store->SetAllDefault(gNullStr);
    // Root and Video are the only sections the rows touch, so Input needs no reset.
    store->SetAllDefault(video);
    ASSERT_TRUE(trov_test::WriteFileText(file, c.text));
    store->LoadConfigFile(file.c_str());
    // A null section in a row stands for the root, which the store knows by gNullStr.
    const NHashedString section = c.section ? NHashedString(c.section) : gNullStr;
    const NHashedString name(c.name);
    switch (c.type) {
      case ConfigType_Float:
        EXPECT_FLOAT_EQ(store->GetVariableValue_Float(section, name), float(c.expected[0]));
        break;
      case ConfigType_Bool:
        EXPECT_EQ(store->GetVariableValue_Bool(section, name), c.expected[0] != 0);
        break;
      case ConfigType_Int:
        EXPECT_EQ(store->GetVariableValue_Int(section, name), int32_t(c.expected[0]));
        break;
      case ConfigType_Vector: {
        const NVec4 v = store->GetVariableValue_Vector(section, name);
        EXPECT_FLOAT_EQ(v.x, float(c.expected[0]));
        EXPECT_FLOAT_EQ(v.y, float(c.expected[1]));
        EXPECT_FLOAT_EQ(v.z, float(c.expected[2]));
        EXPECT_FLOAT_EQ(v.w, float(c.expected[3]));
        break;
      }
    }
  }
}

// A key the store does not know is gone after the next save, so renaming a variable loses the
// value users had stored under the old name. The header of an unknown section is kept and written
// after the registered ones.
TEST_F(ConfigFileTest, UnknownKeysVanishAndUnknownSectionsSurviveEmpty) {
  RegisterSample();
  const std::string file = path("Config.ini");
  ASSERT_TRUE(trov_test::WriteFileText(file, "Bogus: 1\r\n[Mystery]\r\nKey: 3\r\n"));
  store->LoadConfigFile(file.c_str());
  EXPECT_FALSE(store->HasVariable(gNullStr, NHashedString("Bogus")));
  EXPECT_EQ(store->GetNumVariables(NHashedString("Mystery")), 0);
  ASSERT_TRUE(store->SaveConfigFile(file.c_str()));
  const trov_test::Bytes bytes = trov_test::ReadFileBytes(file);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(kDefaultText) + "\r\n[Mystery]\r\n");
}

TEST_F(ConfigFileTest, MissingFileIsWrittenFromCurrentValues) {
  RegisterSample();
  const std::string file = path("Config.ini");
  // No save is called here: the load itself creates the file when it finds none.
  store->LoadConfigFile(file.c_str());
  const trov_test::Bytes bytes = trov_test::ReadFileBytes(file);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kDefaultText);
}

// A file over 2 GiB is not read, nor replaced: the values stay, and the log
// names it with the control bytes of its name escaped.
TEST_F(ConfigFileTest, AFileThatCannotBeReadIsNamedEscapedAndKept) {
  RegisterSample();
  // The name contains an escape byte, which a terminal would act on if the log printed it raw.
  const std::string file = path("Big\x1b[2J.ini");
  ASSERT_TRUE(trov_test::WriteFileText(file, "FOV: 60\r\n"));
  // One byte more than an int can count. The cast comes before the addition, because INT_MAX + 1
  // would overflow as an int.
  ASSERT_EQ(::truncate(file.c_str(), off_t(INT_MAX) + 1), 0);  // sparse: no disk space taken
  std::string logged;
  {
    // The block limits the capture to the load, and the text is copied out before the capture
    // object goes.
    trov_test::LoggedOutput log;
    store->LoadConfigFile(file.c_str());
    logged = log.Text();
  }
  // The file begins with a valid "FOV: 60", so 75 shows that no part of it was taken in.
  EXPECT_EQ(store->GetVariableValue_Float(gNullStr, NHashedString("FOV")), 75.0f);
  struct stat info;
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The unchanged size separates this case from a missing file, in whose place the load would have
  // written the current values.
  EXPECT_EQ(info.st_size, off_t(INT_MAX) + 1);
  // The doubled backslash makes the expected text four visible characters, \x1B, in place of the
  // single byte.
  const std::string line = "NConfigFile::LoadConfigFile: cannot read \"" + path("Big\\x1B[2J.ini") + "\"";
  EXPECT_NE(logged.find(line), std::string::npos) << logged;
  EXPECT_EQ(logged.find('\x1b'), std::string::npos) << logged;
  std::remove(file.c_str());
}

// The settings are written only as a plain file: whatever else stands at
// their name is left in place and never written into.
TEST_F(ConfigFileTest, SettingsAreWrittenOnlyAsAPlainFile) {
  RegisterSample();
  // The helper returns a description of what went wrong, so an empty string means success. The
  // lambda hands it the save to try on each kind of obstacle.
  EXPECT_EQ(trov_test::SaveLeavesWhatIsNoPlainFile(path("Config.ini"), "Settings file",
                                                   [&](const std::string& at) { return store->SaveConfigFile(at.c_str()); }),
            "");
}

// What is not a plain file at the settings' name is named in the log and
// read as no file, at once: the values stay as they were, nothing is made
// from them at load, and the save after neither waits nor puts a file in its
// place. A link to a plain file is read as that file.
TEST_F(ConfigFileTest, AFifoOrDeviceAtTheNameIsRefusedAndLeftInPlace) {
  RegisterSample();
  ASSERT_TRUE(trov_test::WriteFileText(path("linked.ini"), "FOV: 60\r\n"));
  ASSERT_TRUE(trov_test::MakeFifo(path("fifo")));
  struct Case {
    const char* name;
    const char* leadsTo;  // a link to this; null: a fifo
    const char* kind;     // the kind the log names; null: read
    bool saved;           // the save after lands (only ever as a plain file)
  };
  // The first three rows are refused on both load and save. The last leads to a plain file through
  // a link, so it is read and the save succeeds.
  const Case kCases[] = {
      {"Fifo.ini", nullptr, "a fifo", false},
      {"ToFifo.ini", "fifo", "a fifo", false},
      {"ToNull.ini", "/dev/null", "a character device", false},
      {"ToFile.ini", "linked.ini", nullptr, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    if (!c.leadsTo) {
      ASSERT_TRUE(trov_test::MakeFifo(file));
    } else {
      // An absolute target is used as it stands; the other names are resolved inside the temporary
      // folder.
      ASSERT_EQ(::symlink(c.leadsTo[0] == '/' ? c.leadsTo : path(c.leadsTo).c_str(), file.c_str()), 0);
    }
    // Findings are gathered in a string and handed back, so one empty report means that every
    // check inside the lambda passed.
    const std::string report = trov_test::ReportFromChild([&] {
      std::string wrong;
      trov_test::LoggedOutput log;
      // 42 is neither the default of 75 nor the 60 in the linked file, so the value afterwards
      // tells kept, reset and read apart.
      store->SetVariableValue(gNullStr, NHashedString("FOV"), "42");
      store->LoadConfigFile(file.c_str());
      const float fov = store->GetVariableValue_Float(gNullStr, NHashedString("FOV"));
      if (fov != (c.kind ? 42.0f : 60.0f)) wrong += "FOV is " + std::to_string(fov) + "\n";
      // The row that is read searches for the bare ": not read", so a refusal for whatever reason
      // would be noticed.
      const std::string line =
          c.kind ? "Config file " + file + ": not read (it is " + c.kind + ", not a plain file)" : ": not read";
      if (log.Lines(line.c_str()) != (c.kind ? 1 : 0)) wrong += "logged:\n" + log.Text();
      // Checked before the save, so a fifo replaced by the load is not mistaken for one replaced
      // by the save.
      if (!c.leadsTo && !trov_test::IsFifo(file)) wrong += "replaced at load\n";
      if (store->SaveConfigFile(file.c_str()) != c.saved) wrong += "saved wrong\n";
      return wrong;
    });
    EXPECT_EQ(report, "");
    // A refused link has to be a link still. For the row that is saved either outcome is accepted,
    // because the save may put a plain file where the link was.
    EXPECT_TRUE(c.leadsTo ? trov_test::IsLink(file) || !c.kind : trov_test::IsFifo(file));
    // The fifo that ToFifo.ini leads to must also survive, not just the link.
    EXPECT_TRUE(trov_test::IsFifo(path("fifo")));
    EXPECT_TRUE(trov_test::WriteLeftovers(folder.root()).empty());
  }
}

TEST_F(ConfigFileTest, FailedSaveKeepsThePreviousFileAndSaysSo) {
  RegisterSample();
  // A folder that does not exist cannot take the temporary file.
  const std::string missing = path("no/such/folder/Config.ini");
  EXPECT_FALSE(store->SaveConfigFile(missing.c_str()));
  // A target that is a folder cannot be replaced; the folder stays and no temporary is left.
  const std::string dir = path("Config.ini");
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  // A file inside keeps the folder from being removed as an empty one, and losing it would show
  // that the save had cleared the way.
  ASSERT_TRUE(trov_test::WriteFileText(dir + "/keep", "x"));
  EXPECT_FALSE(store->SaveConfigFile(dir.c_str()));
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(trov_test::WriteLeftovers(folder.root()).empty());
}

TEST_F(ConfigFileTest, HeldBackCallbacksRunInRegistrationOrderWhenReleased) {
  // Has to come before the registrations, because each one that has a callback would otherwise run
  // it at once.
  store->ToggleSuppressCallbacks(true);
  RegisterSample();
  // Two registrations name A: it runs once per registration.
  store->RegisterConfigVariable(gNullStr, NHashedString("MinGameFPS"), 10.0f, CallbackA);
  EXPECT_TRUE(gCallbacksRun.empty());
  store->ToggleSuppressCallbacks(false);
  // The letters belong to FixedEngineFPS, FOV, VSync and MinGameFPS in that order. A is not merged
  // into one run, since the queue holds requests and not distinct functions.
  EXPECT_EQ(gCallbacksRun, (std::vector<std::string>{"A", "B", "C", "A"}));
  EXPECT_EQ(store->queuedCallbacks.size(), 0u);
  // From now on they run at once.
  gCallbacksRun.clear();
  // VSync is already true. Setting by text runs the callback even so, unlike an assignment, which
  // needs a change.
  store->SetVariableValue(video, NHashedString("VSync"), "true");
  EXPECT_EQ(gCallbacksRun, (std::vector<std::string>{"C"}));
}

// Requests the callback of "Later" while the queue is being run. The size check limits this to the
// first run, so the function cannot keep adding work.
void QueueMore() {
  gCallbacksRun.push_back("Q");
  if (gCallbacksRun.size() == 1)
    NConfigFile::GetInstance()->Access(gNullStr, NHashedString("Later")).TryCallback();
}

TEST_F(ConfigFileTest, CallbacksQueuedWhileTheQueueRunsJoinTheSamePass) {
  store->RegisterConfigVariable(gNullStr, NHashedString("Later"), 0, CallbackB);
  // "Later" was registered while callbacks were not held back, so B has already run once and must
  // not be counted.
  gCallbacksRun.clear();
  store->ToggleSuppressCallbacks(true);
  store->RegisterConfigVariable(gNullStr, NHashedString("First"), 0, QueueMore);
  // The queue grows while it is worked through: it starts with Q, and Q adds B. A loop over a
  // length taken beforehand would leave B waiting.
  store->ToggleSuppressCallbacks(false);
  EXPECT_EQ(gCallbacksRun, (std::vector<std::string>{"Q", "B"}));
}

TEST_F(ConfigFileTest, AssignmentRunsTheCallbackOnlyOnChange) {
  RegisterSample();
  struct Case {
    const char* what;
    void (*assign)(ConfigVariable&);
    const char* section;
    const char* name;
    bool runs;
  };
  // The tolerance is relative. 75.0001 is off by about 1.3 millionths of the value and counts as
  // equal, while 75.01 is off by about 130 millionths and does not. Against 0 even 1e-30 is a
  // change, which a fixed tolerance would miss.
  const Case kCases[] = {
      {"same float", [](ConfigVariable& v) { v = 75.0f; }, nullptr, "FOV", false},
      {"float within tolerance", [](ConfigVariable& v) { v = 75.0001f; }, nullptr, "FOV", false},
      {"float beyond tolerance", [](ConfigVariable& v) { v = 75.01f; }, nullptr, "FOV", true},
      {"zero against anything", [](ConfigVariable& v) { v = 1e-30f; }, nullptr, "FixedEngineFPS", true},
      {"same bool", [](ConfigVariable& v) { v = true; }, "Video", "VSync", false},
      {"other bool", [](ConfigVariable& v) { v = false; }, "Video", "VSync", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    store->SetAllDefault(gNullStr);
    store->SetAllDefault(video);
    // Cleared after the reset to defaults, so callbacks which that reset may run are not taken for
    // the work of the assignment.
    gCallbacksRun.clear();
    c.assign(store->Access(c.section ? NHashedString(c.section) : gNullStr, NHashedString(c.name)));
    EXPECT_EQ(!gCallbacksRun.empty(), c.runs);
  }
  // Setting by text runs the callback whether or not the value changed.
  gCallbacksRun.clear();
  store->SetVariableValue(gNullStr, NHashedString("FOV"), "75");
  EXPECT_EQ(gCallbacksRun, (std::vector<std::string>{"B"}));
}

TEST_F(ConfigFileTest, DisplayTextsAndListings) {
  RegisterSample();
  store->Access(gNullStr, NHashedString("FOV")) = 60.0f;
  NString s;
  // The last argument asks for the full form with section, value and default. Without it the text
  // is indented and has only name and value.
  store->GetVariableString(gNullStr, NHashedString("FOV"), s, true);
  // The star marks a value that differs from its default, and the root section appears as NULL.
  EXPECT_STREQ(s.text, "NULL.FOV: 60.000000* (default: 75.000000)");
  store->GetVariableString(video, NHashedString("VSync"), s, false);
  EXPECT_STREQ(s.text, "    VSync: true");
  store->SetVariableValue(video, NHashedString("BackgroundColor"), "1, 0.5, 0, 0");
  store->GetVariableString(video, NHashedString("BackgroundColor"), s, true);
  // Components are joined by a bare comma here, while the saved file puts a space after it.
  EXPECT_STREQ(s.text,
               "Video.BackgroundColor: 1.000000,0.500000,0.000000,0.000000* (default: "
               "0.000000,0.000000,0.000000,1.000000)");

  NUtilVector<NString> deltas;
  store->GetDeltaList(deltas);
  // FOV and BackgroundColor are the two variables changed so far; those still at their defaults
  // are left out.
  ASSERT_EQ(deltas.size(), 2u);
  EXPECT_STREQ(deltas[0].text, "NULL.FOV: 60.000000* (default: 75.000000)");

  NUtilVector<NString> sectionsList;
  store->GetSectionList(sectionsList);
  ASSERT_EQ(sectionsList.size(), 3u);
  EXPECT_STREQ(sectionsList[0].text, "    NULL");
  EXPECT_STREQ(sectionsList[1].text, "    Video");

  // Asking about a name nothing registered shows only the prefix and leaves nothing behind.
  const int before = store->GetNumVariables(gNullStr);
  store->GetVariableString(gNullStr, NHashedString("Nothing"), s, true);
  EXPECT_STREQ(s.text, "NULL.");
  EXPECT_FALSE(store->HasVariable(gNullStr, NHashedString("Nothing")));
  // Reading an unknown name gives 0 and adds neither section nor variable. Access is different: it
  // creates the entry it is asked for, so it is no way to test for existence.
  EXPECT_EQ(store->GetVariableValue_Int(NHashedString("NoSection"), NHashedString("Nothing")), 0);
  EXPECT_EQ(store->GetNumVariables(gNullStr), before);
  EXPECT_EQ(store->GetNumSections(), 3);
  // An index past the last section yields the null name.
  EXPECT_EQ(store->GetSectionName(7), gNullStr);
  EXPECT_EQ(store->GetVariableName(video, 1), NHashedString("VSync"));
}

TEST_F(ConfigFileTest, DuplicateRegistrationsAreBothSet) {
  store->RegisterConfigVariable(gNullStr, NHashedString("Twice"), int32_t(1), nullptr);
  store->RegisterConfigVariable(gNullStr, NHashedString("Twice"), int32_t(2), nullptr);
  // A lookup finds the first of two equal names, so the later registration's 2 is not visible
  // here.
  EXPECT_EQ(store->Access(gNullStr, NHashedString("Twice")).value.i, 1);
  EXPECT_TRUE(store->SetVariableValue(gNullStr, NHashedString("twice"), "9"));
  // Setting by text reaches both entries, so it does not matter which of the two a reader holds.
  EXPECT_EQ(store->sections[0].variables[0].value.i, 9);
  EXPECT_EQ(store->sections[0].variables[1].value.i, 9);
  // Setting an unknown name reports failure and does not create it.
  EXPECT_FALSE(store->SetVariableValue(gNullStr, NHashedString("Absent"), "9"));
  EXPECT_FALSE(store->HasVariable(gNullStr, NHashedString("Absent")));
}

// Callers may keep a reference from Access or GetConfigVarSet for as long as the store lives, so
// growth must not move existing entries. A plain vector of variables would break this as soon as
// it reallocated.
TEST_F(ConfigFileTest, ReferencesStayValidWhileTheStoreGrows) {
  ConfigVariable& first = store->Access(gNullStr, NHashedString("Kept"));
  ConfigVariableSet& root = store->GetConfigVarSet(gNullStr);
  // Adds 40 named sections with 12 or 13 variables each and 500 more variables in the root, so
  // both the list of sections and the root's own list grow many times over.
  for (int i = 0; i < 500; ++i) {
    store->RegisterConfigVariable(NHashedString(("S" + std::to_string(i % 40)).c_str()),
                                  NHashedString(("V" + std::to_string(i)).c_str()), int32_t(i), nullptr);
    store->Access(gNullStr, NHashedString(("R" + std::to_string(i)).c_str()));
  }
  // Written through the old reference and read back by a fresh lookup, so a 5 proves that both
  // reach the same storage.
  first = int32_t(5);
  EXPECT_EQ(store->GetConfigVar(gNullStr, NHashedString("Kept")).value.i, 5);
  EXPECT_EQ(&root, &store->GetConfigVarSet(gNullStr));
}

TEST_F(ConfigFileTest, SlidersReportTheirRangeDefaultAndValue) {
  store->RegisterConfigVariable(NHashedString("Audio"), NHashedString("MasterVolume"), 0.7f, nullptr);
  // The arguments are step, minimum and maximum, and GetInstrumented returns them in the same
  // order, followed by the default and the current value.
  store->InstrumentForSlider(NHashedString("Audio"), NHashedString("MasterVolume"), 0.05f, 0.0f, 1.0f);
  // Moved away from 0.7 so that default and value cannot be confused in the results.
  store->SetVariableValue(NHashedString("Audio"), NHashedString("MasterVolume"), "0.25");
  float step, lo, hi, def, value;
  store->GetInstrumented(NHashedString("Audio"), NHashedString("MasterVolume"), step, lo, hi, def, value);
  EXPECT_FLOAT_EQ(step, 0.05f);
  EXPECT_FLOAT_EQ(lo, 0.0f);
  EXPECT_FLOAT_EQ(hi, 1.0f);
  EXPECT_FLOAT_EQ(def, 0.7f);
  EXPECT_FLOAT_EQ(value, 0.25f);
  EXPECT_TRUE(store->Access(NHashedString("Audio"), NHashedString("MasterVolume")).instrumented);
}

TEST_F(ConfigFileTest, DamagedFilesLoadWithoutHarm) {
  RegisterSample();
  // Packs many kinds of damage into one text: a byte order mark, a float too large to represent, a
  // section header without its bracket, a key without separator, separators without a key, a sign
  // without digits and a vector made of commas.
  std::string text =
      "\xEF\xBB\xBF"
      "FOV: 1e999\r\n[Video\r\nVSync\r\n=\r\n:x\r\n[Video]\r\nWidthWindowed: -\r\n"
      "BackgroundColor: ,,,\r\n";
  // Appended separately, because a string built from a literal ends at the first zero byte.
  text.push_back('\0');
  text += "junk\r\n";
  const std::string file = path("Config.ini");
  // Loads every prefix from the empty file to the full text, so the end of the file falls once at
  // each position in each token. The store is not reset in between; the checks below describe the
  // last and complete load.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    ASSERT_TRUE(trov_test::WriteFileText(file, text.substr(0, cut)));
    store->LoadConfigFile(file.c_str());
  }
  // A sign without digits reads as 0 and does not keep the registered 1024. The vector likewise
  // ends with a fourth component of 0 where the default was 1.
  EXPECT_EQ(store->GetVariableValue_Int(video, NHashedString("WidthWindowed")), 0);
  const NVec4 v = store->GetVariableValue_Vector(video, NHashedString("BackgroundColor"));
  EXPECT_EQ(v, NVec4(0, 0, 0, 0));
}

}  // namespace
