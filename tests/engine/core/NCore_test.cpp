/*
 * Checks how the shared core object is obtained and what it answers when no application has
 * supplied its own. GetInstance returns the object in the static slot, or creates one when the
 * slot is empty, unless quitting has been requested. The fixture empties the slot and clears the
 * quit flag before a test, then restores both.
 */
#include "engine/core/NCore.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Leaves the core slot as it found it.
class NCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = NCore::Instance;
    savedQuit = NCore::WantsToQuit;
    NCore::Instance = nullptr;
    NCore::WantsToQuit = false;
  }
  void TearDown() override {
    // This frees a core that GetInstance created during the test. An object on the stack must
    // therefore be taken out of the slot before the test ends.
    if (NCore::Instance != saved) delete NCore::Instance;
    NCore::Instance = saved;
    NCore::WantsToQuit = savedQuit;
  }
  NCore* saved = nullptr;
  bool savedQuit = false;
};

TEST_F(NCoreTest, BareCoreAnswersTheDefaults) {
  NCore* core = NCore::GetInstance();
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(NCore::GetInstance(), core);
  EXPECT_STREQ(core->GetConfigFolderName(), "Config/");
  EXPECT_STREQ(core->GetLocalizationFolderName(), "Localization/");
  EXPECT_STREQ(core->GetLogsFolderName(), "Logs/");
  EXPECT_STREQ(core->GetLocalAppDataPathName(), "TROV Core");
  EXPECT_STREQ(core->GetPublisherName(), "Hollowbrine");
  EXPECT_STREQ(core->GetLocalAppDataSubfolderName(), "My Games");
  EXPECT_TRUE(core->IsUTF8());
  EXPECT_TRUE(core->IsCommandLineTool());
  EXPECT_FALSE(core->DoLogging());
  core->SetDoLogging(true);
  // The base class ignores the setter, so logging stays off.
  EXPECT_FALSE(core->DoLogging());
}

TEST_F(NCoreTest, QuittingWithEmptySlotCreatesNothing) {
  NCore::WantsToQuit = true;
  EXPECT_EQ(NCore::GetInstance(), nullptr);
  EXPECT_EQ(NCore::Instance, nullptr);
}

TEST_F(NCoreTest, StoredApplicationObjectAnswers) {
  struct Game : NCore {
    const char* GetLocalAppDataPathName() override { return "Cindervale"; }
  };
  Game game;
  NCore::Instance = &game;
  EXPECT_STREQ(NCore::GetInstance()->GetLocalAppDataPathName(), "Cindervale");
  // Names that are not overridden still come from the base class.
  EXPECT_STREQ(NCore::GetInstance()->GetPublisherName(), "Hollowbrine");
  NCore::Instance = nullptr;
}

TEST(NCoreInfo, BuildStringsEndInCarriageReturnLineFeed) {
  EXPECT_STREQ(TROV_Util_Info::GetConfigString(), "TROV Util:  _VELM _FINALRELEASE _PLAT_LINUX\r\n");
  EXPECT_STREQ(TROV_Math_Info::GetConfigString(), "TROV Math:  _VELM _FINALRELEASE _PLAT_LINUX\r\n");
}

}  // namespace
