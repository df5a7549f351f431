// Where the game's content comes from: the packs added at start-up and their
// order, the string files of every campaign and kernel, a plain content name
// resolved through the kernel's and the campaign's prefixes, localised texts
// of the kernel before the campaign's, and IDs from data that would make a
// file name leave the data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/app/NLocSetup.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/ui/NLocMgr.h"
#include "game/frame/VorlikGame.h"
#include "tests/game/QuietGame.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/game/frame/FrameTestSupport.h"

namespace {

using frame_test::H;
// Turns a null text into an empty string, so a name that was not resolved can be compared with "".
std::string Str(const NString& s) { return s.text ? std::string(s.text) : std::string(); }

using game_test::QuietGame;

// A data folder of the test's own as the only stream source, the game in the
// core slot, and the working folder there for the packs found by name.
class GameContent : public ::testing::Test {
 protected:
  // The stream and text managers are singletons, so they are dropped first to lose sources and
  // string files left by other tests. The folder added at the end is then the single source, which
  // the test without packs counts on.
  void SetUp() override {
    NStreamMgr::DestroyInstance();
    NLocMgr::DestroyInstance();
    previous = NCore::Instance;
    NCore::Instance = &game;
    char buffer[4096];
    // The old working folder must be read before chdir, since TearDown needs it to get back. An
    // ASSERT here ends SetUp early when either step fails.
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    workingFolder = buffer;
    ASSERT_EQ(chdir(folder.root().c_str()), 0);
    NStreamMgr::GetInstance()->AddSourceFolder("");
  }
  void TearDown() override {
    // Goes back first, so that relative paths in later tests do not depend on this test's
    // temporary folder.
    EXPECT_EQ(chdir(workingFolder.c_str()), 0);
    NStreamMgr::DestroyInstance();
    NLocMgr::DestroyInstance();
    NCore::Instance = previous;
  }
  void Write(const std::string& name, const std::string& text) {
    // An ASSERT inside a helper ends the helper, not the test that called it; the file name is
    // streamed out to show which write failed.
    ASSERT_TRUE(trov_test::WriteFileText(folder.root() + "/" + name, text)) << name;
  }
  void WritePack(const std::string& name, const std::vector<trov_test::PackEntryImage>& entries) {
    ASSERT_TRUE(trov_test::WriteFileBytes(folder.root() + "/" + name, trov_test::PackImage(entries))) << name;
  }
  // A cooked definition whose root holds the given nodes with their IDs.
  void WriteDefinition(const std::string& name, std::vector<std::pair<const char*, const char*>> nodes) {
    NDefFile definition;
    for (const auto& [node, id] : nodes) {
      NDefFileNode child;
      child.Name = H(node);
      // A null id leaves the node without an ID key, which is a different case from an ID that is
      // empty.
      if (id) child.SetKeyValue(H("ID"), id);
      definition.Root.AddChild(child);
    }
    ASSERT_TRUE(definition.SaveCooked((folder.root() + "/" + name).c_str())) << name;
  }
  std::string Read(const char* name) {
    // ReadContentsAllocChar hands over a buffer that the caller must release with delete[]. If
    // data stays null the answer is "(none)", which no file in these tests contains.
    char* data = nullptr;
    int size = 0;
    NStreamMgr::GetInstance()->ReadContentsAllocChar(name, data, size);
    const std::string text = data ? std::string(data, size_t(size)) : "(none)";
    delete[] data;
    return text;
  }

  trov_test::TempUserFolder folder;
  std::string workingFolder;
  QuietGame game;
  NCore* previous = nullptr;
};

// Gives several packs the same file names with different texts, so that the text read back shows
// which pack was asked first.
TEST_F(GameContent, TheGamesPacksComeAfterTheEnginesAndTheFoundPacksLast) {
  WritePack("Engine.npk", {{"a.txt", "engine"}});
  WritePack("VorPreqVersion.npk", {{"a.txt", "version"}, {"b.txt", "version"}});
  WritePack("VorPreq.npk", {{"a.txt", "preq"}, {"b.txt", "preq"}, {"c.txt", "preq"}});
  // Zed is written before Alpha, yet Alpha is expected first: the found packs are ordered by name,
  // not by when they were made.
  WritePack("Zed.xpk", {{"d.txt", "zed"}});
  WritePack("Alpha.xpk", {{"d.txt", "alpha"}, {"e.txt", "alpha"}});
  Write("Loose.txt", "not a pack");

  game.addStreamSources();
  NStreamMgr* streams = NStreamMgr::GetInstance();
  std::vector<std::string> packs;
  // A source without a pack is a plain folder, such as the one SetUp adds, and is passed over; the
  // rest keep their search order.
  for (int i = 0; i < streams->GetSourceCount(); ++i)
    if (const NPackFile* pack = streams->GetSource(i).pack.get()) packs.push_back(pack->GetPath());
  EXPECT_EQ(packs, (std::vector<std::string>{"Engine.npk", "VorPreq.npk", "VorPreqVersion.npk", "Alpha.xpk",
                                             "Zed.xpk"}));
  // Among the packs the earlier one wins.
  EXPECT_EQ(Read("a.txt"), "engine");
  EXPECT_EQ(Read("b.txt"), "preq");
  EXPECT_EQ(Read("c.txt"), "preq");
  EXPECT_EQ(Read("d.txt"), "alpha");
}

TEST_F(GameContent, MissingPacksAddNothing) {
  game.addStreamSources();
  // The one source left is the fixture's folder. A pack that is not on disk must not leave an
  // empty entry behind.
  EXPECT_EQ(NStreamMgr::GetInstance()->GetSourceCount(), 1);
}

// At file scope so that the lambda put into NLocServices::AddStringFile can reach it without a
// capture.
std::vector<std::string> gStringFiles;

TEST_F(GameContent, EachCampaignOrKernelIDBringsItsStringFile) {
  WriteDefinition("a_campaign.xdd", {{"Campaign", "Moor"}});
  WriteDefinition("b_kernel.xdd", {{"Kernel", "Core"}});
  // One file with both nodes yields a single string file. The campaign's ID wins although the
  // kernel's node comes first, so "Outer" is expected and "Inner" is not.
  WriteDefinition("c_both.xdd", {{"Kernel", "Inner"}, {"Campaign", "Outer"}});
  // Neither node counts: the Campaign has no ID, and "Other" is not a node that brings strings.
  WriteDefinition("d_neither.xdd", {{"Campaign", nullptr}, {"Other", "Nope"}});
  // These last files must add nothing: an ID with path parts, one with a tab, a damaged
  // definition, and a file whose extension is not .xdd. None of them may stop the scan.
  WriteDefinition("e_escape.xdd", {{"Campaign", "../../etc/x"}});
  WriteDefinition("f_control.xdd", {{"Kernel", "bad\tid"}});
  Write("g_damaged.xdd", ".ndd\x01");
  Write("not_a_definition.ndd", "");

  gStringFiles.clear();
  NLocServices::AddStringFile = [](const char* name) { gStringFiles.push_back(name); };
  game.AddLocStringFiles();
  NLocServices::AddStringFile = nullptr;

  // Nine fixed files come first, then one for each usable definition in the order of the file
  // names: a_campaign, b_kernel, c_both.
  const std::vector<std::string> expected = {
      "Startup.txt",  "General.txt",     "Input.txt",      "EngineControls.txt", "Menus.txt",
      "Controls.txt", "VorlikMenus.txt", "VorlikGame.txt", "VorlikMaps.txt",     "Moor_Strings.txt",
      "Core_Strings.txt", "Outer_Strings.txt",
  };
  EXPECT_EQ(gStringFiles, expected);
}

TEST_F(GameContent, APlainNameBeatsTheKernelsWhichBeatsTheCampaigns) {
  // There is deliberately no plain "both.nm2", so that name can be found through a prefix and in
  // no other way.
  for (const char* name : {"plain.nm2", "K_both.nm2", "C_both.nm2", "C_campaign.nm2", "K_kernel.nm2",
                           "_loose.nm2", "plain.xdd"})
    Write(name, "x");
  struct Case {
    const char* kernel;
    const char* campaign;
    const char* name;
    const char* expected;
  };
  // With "K_" and "C_", "both.nm2" is tried plain and not found, then K_both.nm2 exists and is
  // taken before C_both.nm2 is considered. "campaign.nm2" needs the third try. An empty expected
  // text means that no try found a file.
  const Case kCases[] = {
      {"", "", "plain.nm2", "plain.nm2"},
      {"", "", "both.nm2", ""},  // no prefixes: the plain name three times
      {"K_", "C_", "plain.nm2", "plain.nm2"},
      {"K_", "C_", "both.nm2", "K_both.nm2"},
      {"K_", "C_", "campaign.nm2", "C_campaign.nm2"},
      {"K_", "", "kernel.nm2", "K_kernel.nm2"},
      {"", "C_", "campaign.nm2", "C_campaign.nm2"},
      {"", "C_", "kernel.nm2", ""},
      {"K_", "C_", "nowhere.nm2", ""},
      {"K_", "C_", "plain.xdd", "plain.xdd"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.kernel << "|" << c.campaign << "|" << c.name);
    game.KernelPrefix = c.kernel;
    game.CampaignPrefix = c.campaign;
    EXPECT_EQ(Str(game.ResolveSource(NString(c.name))), c.expected);
  }
}

TEST_F(GameContent, IDsThatWouldLeaveTheDataFolderGiveNoPrefix) {
  struct Case {
    const char* id;
    bool safe;
  };
  // A single dot is allowed, but two in a row are refused even inside a name, as in "x..y".
  // Slashes of both kinds and control characters are refused too. An empty ID passes and gives the
  // prefix "_".
  const Case kCases[] = {
      {"Campaign1", true}, {"My Kernel-2", true}, {"", true},   {"a.b", true},
      {"a/b", false},      {"a\\b", false},       {"..", false}, {"x..y", false},
      {"/abs", false},     {"tab\there", false},  {"nl\n", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    const NString id(c.id);
    EXPECT_EQ(VorlikGame::IsSafeContentId(id), c.safe);
    // Both prefixes start with an old value, so a refused ID is seen to clear its prefix and not
    // merely to leave it unchanged.
    game.KernelPrefix = "old_";
    game.CampaignPrefix = "old_";
    // A refused kernel ID makes the call return false, yet the campaign prefix is still set to
    // "Camp_". The two IDs are judged separately, and the second call tries the same ID in the
    // other position.
    EXPECT_EQ(game.SetContentPrefixes(id, NString("Camp")), c.safe);
    EXPECT_EQ(Str(game.KernelPrefix), c.safe ? std::string(c.id) + "_" : "");
    EXPECT_EQ(Str(game.CampaignPrefix), "Camp_");
    EXPECT_EQ(game.SetContentPrefixes(NString("Kern"), id), c.safe);
    EXPECT_EQ(Str(game.CampaignPrefix), c.safe ? std::string(c.id) + "_" : "");
  }

  // A prefix set around the check is not used either, though the stream
  // manager would find the file it names.
  ASSERT_EQ(mkdir((folder.root() + "/sub").c_str(), 0700), 0);
  Write("secret.nm2", "x");
  // The manager is built again with the subfolder as its source, which puts secret.nm2 one level
  // above it.
  NStreamMgr::DestroyInstance();
  NStreamMgr::GetInstance()->AddSourceFolder((folder.root() + "/sub").c_str());
  // Shows that the file really can be reached this way. Without this check the empty answer below
  // could simply mean that the file was not found.
  ASSERT_TRUE(NStreamMgr::GetInstance()->FileExistsS("../secret.nm2"));
  game.KernelPrefix = "../";
  game.CampaignPrefix = "sub/../../";
  EXPECT_EQ(Str(game.ResolveSource(NString("secret.nm2"))), "");
}

TEST_F(GameContent, TextsComeFromTheKernelsStringFileBeforeTheCampaigns) {
  Write("K_Strings.txt", "[Map]\r\nTitle = Kernel title\r\nOnlyKernel = From the kernel\r\n");
  Write("C_Strings.txt", "[Map]\r\nTitle = Campaign title\r\nOnlyCampaign = From the campaign\r\n");
  Write("Strings.txt", "[Map]\r\nPlain = Plain file\r\n");
  NLocMgr* loc = NLocMgr::GetInstance();
  // All three files are loaded, so a text that is not found below was not asked for in that file,
  // not missing from memory.
  for (const char* file : {"K_Strings.txt", "C_Strings.txt", "Strings.txt"}) loc->AddStringFile(file);
  loc->SetDefaultPath("", false);

  struct Case {
    const char* kernel;
    const char* campaign;
    const char* key;
    const char* expected;
  };
  // The file name is prefix plus "Strings", the kernel's first. With an empty kernel prefix and
  // "C_", "Title" is looked for in Strings, which lacks it, and then found in C_Strings.
  const Case kCases[] = {
      {"K_", "C_", "Title", "Kernel title"},
      {"K_", "C_", "OnlyKernel", "From the kernel"},
      {"K_", "C_", "OnlyCampaign", "From the campaign"},
      {"", "C_", "Title", "Campaign title"},
      {"K_", "C_", "Plain", "[Unable to resolve string Strings.Map.Plain.]"},  // not asked
      {"", "", "Plain", "Plain file"},  // no campaign yet: the plain file, twice
      {"K_", "C_", "Missing", "[Unable to resolve string Strings.Map.Missing.]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.kernel << "|" << c.campaign << "|" << c.key);
    game.KernelPrefix = c.kernel;
    game.CampaignPrefix = c.campaign;
    EXPECT_EQ(Str(game.ResolveLocSource("Strings", H("Map"), H(c.key))), c.expected);
  }

  // Names of any length and with '%' come back whole.
  const std::string longName(5000, 'n');
  const NString text = game.ResolveLocSource(longName.c_str(), H("100%s"), H("%n%n"));
  EXPECT_EQ(std::string(text.text), "[Unable to resolve string " + longName + ".100%s.%n%n.]");
}

TEST_F(GameContent, TheDialogStringFileIsTheCampaigns) {
  // The prefix is joined to "Strings" without an extension, and the kernel's prefix plays no part
  // here.
  game.CampaignPrefix = "Moor_";
  EXPECT_EQ(game.GetDialogLocFilename(), H("Moor_Strings"));
  game.CampaignPrefix = "";
  EXPECT_EQ(game.GetDialogLocFilename(), H("Strings"));
}

}  // namespace
