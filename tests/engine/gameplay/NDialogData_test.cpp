// The test conversation, cooked into the tests' fixtures, read through the
// definition manager and played through both of its choices with the
// engine's controls and string files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NEngineControls.h"
#include "engine/input/NInputHandler.h"
#include "engine/logic/NDataComponent.h"
#include "engine/ui/NLocMgr.h"
#include "tests/engine/gameplay/DialogTestSupport.h"
#include "tests/support/TestPaths.h"

namespace {

using dialog_test::Str;
using gameplay_test::H;
using gameplay_test::Node;
using logic_test::Datum;

// Starts the real managers that the cooked conversation needs and destroys them after the test, so
// that no strings, controls or definitions carry over.
class CookedDialog : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The folders go in first, since the string files and the dialog definition are named by
    // relative paths.
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::BuildPath(TROV_GAMEPLAY_FIXTURE_DIR).c_str());
    NLocMgr* loc = NLocMgr::GetInstance();
    loc->AddStringFile("General.txt");
    loc->AddStringFile("Input.txt");
    loc->SetDefaultPath("", false);
    NInputHandler::GetInstance();
    // The controls must exist before the default bindings are laid on them.
    NEngineControls::CreateControls(*NControlConfig::GetInstance());
    NEngineControls::SetUpDefaultControlBindings(*NControlConfig::GetInstance());
  }
  void TearDown() override {
    NControlConfig::DestroyInstance();
    NInputHandler::DestroyInstance();
    NSubroutineMgr::DestroyInstance();
    NLocMgr::DestroyInstance();
    NDefMgr::DestroyInstance();
    NStreamMgr::GetInstance()->RemoveSourceFolder(trov_test::BuildPath(TROV_GAMEPLAY_FIXTURE_DIR).c_str());
    NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    DialogTest::TearDown();
  }

  // Each call makes a new speaker with its own data, so coins spent in one case do not reach the
  // next.
  NDialogProviderComponent* Shopkeeper() {
    const NDefFileNode& file = NDefMgr::GetInstance()->GetDefMapRef(H("Dialogs/TestDialog.ndd"));
    EXPECT_FALSE(file.Null);
    const NDefFileNode& conversation = file.GetChildByName(H("DialogProvider"));
    EXPECT_FALSE(conversation.Null);
    // The starting values show up in the expected pages: 7 coins read as "007", and 3725.5 seconds
    // are 3600 + 120 + 5.5, shown as "1:02:05" with the half second dropped.
    return Speaker(
        conversation,
        {Node("Data", {},
              {Datum("Coins", "int", "7"), Datum("Visits", "int", "0"), Datum("Time", "float", "3725.5")})});
  }
};

}  // namespace

TEST_F(CookedDialog, BothChoicesPlayToTheEndAndTheVisitCountsAtTheClose) {
  struct Case {
    int choice;
    std::vector<std::string> after;
    int coins;
  };
  // Choice 0 takes five coins, 7 - 5 = 2, and the page after the answer differs with it; choice 1
  // leaves all 7.
  const Case kCases[] = {{0, {"A fine choice.", "Spent it all?", "Played 1:02:05."}, 2},
                         {1, {"Come back soon.", "Still rich.", "Played 1:02:05."}, 7}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.choice);
    NDialogProviderComponent* provider = Shopkeeper();
    NDataComponent* data = provider->Owner->GetComponent<NDataComponent>();
    provider->TryInitFromTemplate();
    // Taking the provider already puts up the first page, so "Welcome, traveller." is there before
    // any advance.
    listener->SetProvider(provider);
    EXPECT_EQ(Str(provider->DialogName), "TestDialog");
    EXPECT_EQ(Str(provider->Text), "Welcome, traveller.");
    // -1 stands for no choice, as this page offers none.
    ASSERT_TRUE(provider->AdvanceDialog(-1, false, false));
    EXPECT_EQ(Str(provider->Text), "Three lines\njoin as two.");
    ASSERT_TRUE(provider->AdvanceDialog(-1, false, false));
    EXPECT_EQ(Str(provider->Text), "You have 007 coins. Press Return.");
    ASSERT_EQ(provider->Options.size(), 2u);
    EXPECT_EQ(Str(provider->Options[0].Text), "Buy a map");
    EXPECT_EQ(provider->DefaultOption, 1);

    std::vector<std::string> shown;
    // Only the first advance carries the choice. The loop ends at the advance that returns false,
    // whose text is not recorded, so three pages take four calls.
    for (bool more = provider->AdvanceDialog(c.choice, false, false); more;
         more = provider->AdvanceDialog(-1, false, false))
      shown.push_back(Str(provider->Text));
    EXPECT_EQ(shown, c.after);
    EXPECT_EQ(data->Variables[H("Coins")].GetInt(), c.coins);
    // The conversation has run out here, yet the visit is not counted; CloseDialog raises it from
    // 0 to 1.
    EXPECT_EQ(data->Variables[H("Visits")].GetInt(), 0);
    listener->CloseDialog();
    EXPECT_EQ(data->Variables[H("Visits")].GetInt(), 1);
  }
}
