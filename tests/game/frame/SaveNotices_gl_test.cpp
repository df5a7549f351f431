// A quick save that works, and a quick save or quick load that cannot do
// its work, tell the player: the shipped player carries a popup, the game makes the popup panel, and the
// message of the game's strings shows over the panel at the foot of the
// screen, read back on a real GL context. The disk refusing a write is
// played by the save file's fault hook; the previous good quick save stays
// usable.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/entity/NSaveFile.h"
#include "engine/entity/NSerialResource.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NPopupBackdrop.h"
#include "engine/ui/NPopupComponent.h"
#include "game/player/PlayerBase.h"
#include "tests/game/world/CampaignRunStage.h"

namespace {

using namespace campaign_run;

// A grey ground, then the panel and the text over it, as the game's HUD
// and menu passes draw them.
const char* kPopupPath = R"(
<pass Name="Popup Check">
  <clear Name="Popup Check Ground" Color="#808080FF" Depth="1"/>
  <draw Name="Popup Check Draw">
    <group Name="Popup Backdrop Group"/>
    <group Name="__TROV_HUD_Group"/>
    <group Name="__TROV_Menu_Group"/>
  </draw>
</pass>)";

constexpr int kWindowW = 640, kWindowH = 480;

bool RefuseEveryStep(ESaveFileStep, size_t) { return false; }

class SaveNotices : public CampaignRun {
 protected:
  SaveNotices() : CampaignRun(kWindowW, kWindowH) {}
  void SetUp() override {
    CampaignRun::SetUp();
    if (!started) return;
    s.ApplyPath(kPopupPath);
    // The engine's assets as start-up makes them; the default font draws
    // the message.
    game.PreLoadEngineAssets();
    game.LoadEngineAssets();
    NLocMgr* loc = NLocMgr::GetInstance();
    loc->AddStringFile("VorlikGame.txt");
    loc->SetDefaultPath("", false);
    // As the game's start-up makes it, before any player.
    game.CreatePopupBackdrop();
    game.ProfileName = H("slot1");
    // The window's size, as the frame keeps it.
    game.screenWidth = kWindowW;
    game.screenHeight = kWindowH;
  }
  void TearDown() override {
    NSaveFile::FaultHook = nullptr;
    if (started) {
      NLocMgr::DestroyInstance();
      game.UnloadEngineAssets();
    }
    CampaignRun::TearDown();
  }

  static NString Text(const char* key) {
    return NLocMgr::GetInstance()->GetString(H("VorlikGame"), H("Saves"), H(key));
  }
  bool QuickSaveUsable() { return game.CanRebuildFrom(H("quicksave")); }
};

TEST_F(SaveNotices, AQuickSaveOrAFailedQuickLoadShowsItsMessageOverThePanel) {
  enum Before { kGoodSaveThenTheDiskRefuses, kNothing, kDamagedSave };
  struct Case {
    const char* name;
    Before before;
    bool save;  // F5, else F8
    const char* key;
  };
  const Case kCases[] = {
      {"a quick save that works", kNothing, true, "QuickSaved"},
      {"the disk refuses the quick save", kGoodSaveThenTheDiskRefuses, true, "QuickSaveFailed"},
      {"no quick save", kNothing, false, "NoQuickSave"},
      {"a damaged quick save", kDamagedSave, false, "QuickLoadFailed"},
  };
  std::vector<std::string> shown;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    trov_test::TempUserFolder fresh;
    auto* player = Cast<PlayerBase>(Enter("Sample", POINT(0, 0), nullptr));
    ASSERT_NE(player, nullptr);
    NPopupComponent* popup = player->GetComponent<NPopupComponent>();
    ASSERT_NE(popup, nullptr) << "the shipped player has no popup";
    if (c.before != kNothing) {
      game.DoQuickSave();
      ASSERT_TRUE(QuickSaveUsable());
    }
    if (c.before == kGoodSaveThenTheDiskRefuses) NSaveFile::FaultHook = &RefuseEveryStep;
    if (c.before == kDamagedSave) {
      const NString path = NSerialResource::GetInstance()->GetNSDFilename(NPlayerProfile(game.ProfileName),
                                                                         NSavedGame(H("quicksave")), false);
      std::ofstream(path.text, std::ios::binary | std::ios::trunc) << "not a save";
    }
    // The same player goes on from case to case.
    popup->queue.clear();

    if (c.save)
      game.DoQuickSave();
    else
      game.DoQuickLoad();
    NSaveFile::FaultHook = nullptr;
    // The running game goes on with the same player.
    ASSERT_EQ(game.PlayerEntity, player);
    ASSERT_EQ(popup->queue.size(), 1u);
    const NString& text = popup->queue[0].text;
    ASSERT_GT(text.length, 0);
    EXPECT_NE(text.text[0], '[') << "unresolved: " << text.text;
    EXPECT_TRUE(text == Text(c.key)) << text.text;
    shown.push_back(text.text);
    if (c.save) {
      EXPECT_TRUE(QuickSaveUsable()) << "the previous quick save was lost";
    }

    // Past its fade-in, in the player's render tick: the panel lies on the
    // bottom edge, darker than the ground, the message lit over it, and the
    // screen above is left alone.
    player->Tick_CommitUpdate(0.6f, 4);
    PopupBackdropQuad* quad = NPopupBackdrop::FindQuad();
    ASSERT_NE(quad, nullptr);
    EXPECT_TRUE(quad->visible);
    const float height = quad->GetPopupMaterial()->height;
    ASSERT_GT(height, 0.0f);
    EXPECT_LT(height, 0.5f);
    s.Draw();
    const int panelRows = int(height * kWindowH);
    int darkest = 3 * 255, brightest = 0;
    for (int y = 1; y < panelRows - 1; ++y)
      for (int x = 0; x < kWindowW; ++x) {
        const crt_gl::RGB c = crt_gl::At(s.ctx, x, y);
        darkest = std::min(darkest, c.r + c.g + c.b);
        brightest = std::max(brightest, c.r + c.g + c.b);
      }
    EXPECT_LT(darkest, 3 * 0x80 / 2) << "no panel at the foot of the screen";
    EXPECT_GT(brightest, 3 * 200) << "no text on the panel";
    const crt_gl::RGB above = crt_gl::At(s.ctx, kWindowW / 2, panelRows + 8);
    EXPECT_EQ(above.r + above.g + above.b, 3 * 0x80);
  }
  // Each outcome says its own thing.
  ASSERT_EQ(shown.size(), 4u);
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) EXPECT_NE(shown[i], shown[j]) << i << " " << j;
}

}  // namespace
