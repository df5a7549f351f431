// Titles resolved through the game's "Strings" localisation source.

#include "game/player/TitleComponent.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/ui/NLocMgr.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/player/PlayerComponents.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/support/TestPaths.h"

namespace {

using entity_test::Node;

// The string files of the game: the plain one, the kernel's and the
// campaign's, each known by its base name.
class TitleTest : public testing::Test {
 protected:
  void SetUp() override {
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::SourcePath(GAME_PLAYER_FIXTURE_DIR).c_str());
    NLocMgr::DestroyInstance();
    for (const char* file : {"Strings.txt", "K1_Strings.txt", "C7_Strings.txt"})
      NLocMgr::GetInstance()->AddStringFile(file);
    NLocMgr::GetInstance()->SetDefaultPath("", false);
    PlayerComponents::Register();
  }
  void TearDown() override {
    PlayerComponents::Withdraw();
    NLocMgr::DestroyInstance();
    NStreamMgr::GetInstance()->RemoveSourceFolder(trov_test::SourcePath(GAME_PLAYER_FIXTURE_DIR).c_str());
  }

  // A title made through the game's creation callbacks from a "Title" node.
  TitleComponent* Titled(entity_test::KeyList keys) {
    NDefinedComponent* made = VorlikCreationCallbacks::ExtendedCreation(&entity, NHashedString("Title"));
    EXPECT_NE(made, nullptr);
    TitleComponent* title = Cast<TitleComponent>(made);
    NUtilVector<NString> strings;
    if (title) title->ApplyDefinitionData(Node("Title", keys), strings, false);
    return title;
  }
  static std::string Text(const NString& s) { return std::string(s.text, size_t(s.length)); }

  NEntity entity;
};

TEST_F(TitleTest, ATitleResolvesOrSaysWhatItCouldNotResolve) {
  const struct Case {
    const char* name;
    const char* kernel;
    const char* campaign;
    entity_test::KeyList keys;
    const char* title;
  } kCases[] = {
      // Without a campaign both prefixes are empty: the plain file, asked twice.
      {"plain", "", "", {{"Section", "Enemies"}, {"Text", "Goblin"}}, "Cave Goblin"},
      {"keys in another case", "", "", {{"Section", "ENEMIES"}, {"Text", "goblin"}}, "Cave Goblin"},
      // The kernel's file before the campaign's; the plain one is not asked.
      {"kernel first", "K1_", "C7_", {{"Section", "Enemies"}, {"Text", "Goblin"}}, "Kernel Goblin"},
      {"then the campaign", "K1_", "C7_", {{"Section", "Enemies"}, {"Text", "Ogre"}}, "Campaign Ogre"},
      {"missing entry",
       "",
       "",
       {{"Section", "Enemies"}, {"Text", "Troll"}},
       "[Unable to resolve string Strings.Enemies.Troll.]"},
      {"no such prefixed files",
       "K9_",
       "C9_",
       {{"Section", "Enemies"}, {"Text", "Goblin"}},
       "[Unable to resolve string Strings.Enemies.Goblin.]"},
  };
  VorlikGame game;
  NCore* previous = NCore::Instance;
  NCore::Instance = &game;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    game.KernelPrefix = c.kernel;
    game.CampaignPrefix = c.campaign;
    NEntity holder;
    TitleComponent* title = holder.AddComponent<TitleComponent>();
    NUtilVector<NString> strings;
    title->ApplyDefinitionData(Node("Title", c.keys), strings, false);
    EXPECT_EQ(Text(title->GetTitle()), c.title);
  }
  NCore::Instance = previous;
}

TEST_F(TitleTest, WithoutKeysTheNullNamesAreAskedFor) {
  TitleComponent* title = Titled({});
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Section, NHashedString());
  EXPECT_EQ(title->Text, NHashedString());
  const std::string null = NHashedString().getString() ? NHashedString().getString() : "";
  // No game object: the plain file with empty prefixes.
  EXPECT_EQ(Text(title->GetTitle()), "[Unable to resolve string Strings." + null + "." + null + ".]");

  // A later definition node without a key keeps what an earlier one gave.
  NUtilVector<NString> strings;
  title->ApplyDefinitionData(Node("Title", {{"Section", "Enemies"}, {"Text", "Goblin"}}), strings, false);
  title->ApplyDefinitionData(Node("Title", {{"Section", "Elsewhere"}}), strings, false);
  EXPECT_EQ(title->Text, NHashedString("Goblin"));
  EXPECT_EQ(title->Section, NHashedString("Elsewhere"));
}

TEST_F(TitleTest, SavingAndLoadingNeverChangesATitle) {
  TitleComponent* title = Titled({{"Section", "Enemies"}, {"Text", "Goblin"}});
  ASSERT_NE(title, nullptr);
  NDefFileNode section;
  NUtilVector<NString> strings;
  title->CollateSerialData(section, strings);
  EXPECT_EQ(section.Keys.size() + section.Children.size(), 0u);
  // The saved section goes back in as the entity is loaded.
  title->ApplyDefinitionData(section, strings, true);
  EXPECT_EQ(Text(title->GetTitle()), "Cave Goblin");
  EXPECT_EQ(title->GetSerialDataTag(), NHashedString("Title"));
  for (const char* name :
       {"TitleComponent", "NSerialComponent", "NDefinedComponent", "NComponent", "NRTTIBase"})
    EXPECT_TRUE(title->IsA(NHashedString(name))) << name;
}

}  // namespace
