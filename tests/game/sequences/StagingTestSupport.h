#pragma once
// Shared by the sequence tests: the game and world seam as a record of
// calls, the real save store in a temporary per-user folder, the game's
// string files read from the data sources, a font whose every character is
// 8 pixels wide, and save packages of a player with lives and play time.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "game/sequences/SequenceGameInterface.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace staging_test {

inline NHashedString H(const char* text) { return NHashedString(text); }
inline std::string S(const NString& s) { return s.text ? std::string(s.text, size_t(s.length)) : std::string(); }

// Every call the sequences make on the seam, in order, as text.
class RecordingGame : public SequenceGameInterface {
 public:
  RecordingGame() : previous_(Instance) { SetInstance(this); }
  ~RecordingGame() override { SetInstance(previous_); }
  RecordingGame(const RecordingGame&) = delete;
  RecordingGame& operator=(const RecordingGame&) = delete;

  NPlayerProfile GetCurrentProfile() override { return NPlayerProfile(NHashedString("slot1")); }
  NHandle GetPlayerHandle() override { return player; }
  void ForgetPlayer() override {
    calls.push_back("forget player");
    player = NHandle();
  }
  NFont* GetInGameFont() override { return font; }
  NGameMenu* NewTitleScreenMenu() override {
    calls.push_back("title menu");
    return new NGameMenu();
  }
  void ClearDynamicEntities() override { calls.push_back("clear dynamic"); }
  void ResetGame(bool destroyPlayer) override { calls.push_back(destroyPlayer ? "reset true" : "reset false"); }
  void RerollFixedTimeSeed(bool step) override { calls.push_back(step ? "seed step" : "seed clock"); }
  void DestroySessionEntity() override { calls.push_back("session"); }
  void DestroyWorldLootEntity() override { calls.push_back("loot"); }
  void ClearDynEntRecords() override { calls.push_back("records"); }
  void ClearMapData() override { calls.push_back("map data"); }
  void ClearWorld() override { calls.push_back("world"); }
  NString GetMapText(NHashedString key) override { return NString((std::string("map ") + key.getString()).c_str()); }
  void SetRoomMusicAutoPlay(NEntity*, bool on) override { calls.push_back(on ? "music on" : "music off"); }
  void PrimaryRoomLoad(NString const& map, POINT room, NHashedString entrance, uint32_t flags) override {
    calls.push_back("load " + S(map) + " " + std::to_string(room.x) + "," + std::to_string(room.y) + " " +
                    (entrance == NHashedString() ? "-" : entrance.getString()) + " " + std::to_string(flags));
  }
  void CreatePendingEntities(bool onlySome) override { calls.push_back(onlySome ? "pending some" : "pending all"); }
  void EndCycleMeshes() override { calls.push_back("end cycle"); }

  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }

  NHandle player;
  NFont* font = nullptr;
  std::vector<std::string> calls;

 private:
  SequenceGameInterface* previous_;
};

// The player's save package: "Lives" and "PlayTime" children with their
// values under "EZNode"; a null text leaves the child out.
inline NSerialDataPackage PlayerPackage(const char* lives, const char* playTime) {
  NSerialDataPackage package;
  auto add = [&package](const char* name, const char* value) {
    if (!value) return;
    NDefFileNode values;
    values.Name = NHashedString("EZNode");
    values.SetKeyValue(NHashedString(name), value);
    NDefFileNode child;
    child.Name = NHashedString(name);
    child.AddChild(values);
    package.node.AddChild(child);
  };
  add("Lives", lives);
  add("PlayTime", playTime);
  return package;
}

// A saved value of a package, or "" when it is missing.
inline std::string SavedValue(const NSerialDataPackage& package, const char* name) {
  const NDefFileNode& child = package.node.GetChildByName(NHashedString(name));
  return S(child.GetChildByName(NHashedString("EZNode")).GetKeyValue(NHashedString(name)));
}

class StagingTest : public RecordedRenderer {
 protected:
  static constexpr unsigned kPlayer = 0x80000001u;

  void SetUp() override {
    RecordedRenderer::SetUp();
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::SourcePath(SEQUENCES_DATA_DIR).c_str());
    NLocMgr::DestroyInstance();
    NLocMgr::GetInstance()->AddStringFile("VorlikGame.txt");
    NLocMgr::GetInstance()->SetDefaultPath("", false);
    scene = r->CreateRenderPass<NRenderPass_Subpasses>(H("Scene View (Inner)"));
    font = std::make_unique<NFont>();
    int32_t lineHeight = 8;
    std::memcpy(font->metrics, &lineHeight, 4);
    for (int c = 33; c < 127; ++c) font->glyphMap.insert(NFontMapping{0, 0, 0.1f, 0.1f, 6, 0, 2}, uint16_t(c));
    font->glyphMap.insert(NFontMapping{0, 0, 0, 0, 0, 0, 8}, uint16_t(' '));
    game.font = font.get();
  }
  void TearDown() override {
    NSubroutineMgr::DestroyInstance();
    NMenuMgr::DestroyInstance();
    NSerialResource::DestroyInstance();
    NSubPalMgr::DestroyInstance();
    NLocMgr::DestroyInstance();
    NStreamMgr::GetInstance()->RemoveSourceFolder(trov_test::SourcePath(SEQUENCES_DATA_DIR).c_str());
    font.reset();
    RecordedRenderer::TearDown();
  }

  static float Fade() { return NSubPalMgr::GetInstance()->GetFadePct(); }
  static NSerialResource* Saves() { return NSerialResource::GetInstance(); }
  static NSavedGame DefaultSave() {
    return Saves()->GetSavedGame(NPlayerProfile(H("slot1")), H("defaultsave"));
  }
  // Writes "defaultsave" holding the given player packages in the two
  // checkpoint sets (null: the set is left out), then loads it back.
  static void WriteCheckpoints(const NSerialDataPackage* death, const NSerialDataPackage* gameOver) {
    Saves()->ClearMemory();
    if (death) Saves()->SetSerialData(kPlayer, *death, H("checkpoint_death"));
    if (gameOver) Saves()->SetSerialData(kPlayer, *gameOver, H("checkpoint_gameover"));
    ASSERT_TRUE(Saves()->Save(NPlayerProfile(H("slot1")), DefaultSave()));
    // As the slot select leaves it: the save loaded, the live set empty.
    ASSERT_TRUE(Saves()->Load(NPlayerProfile(H("slot1")), DefaultSave()));
  }
  // The player package of a set in "defaultsave" on disk, or "none".
  static std::string LivesOnDisk(const char* set) {
    NSerialDataPackage package;
    if (!Saves()->SnoopAtDisk(package, kPlayer, NPlayerProfile(H("slot1")), DefaultSave(), H(set))) return "none";
    return SavedValue(package, "Lives");
  }
  // The texts the font was asked to draw, as "x,y:text".
  std::vector<std::string> Drawn() const {
    std::vector<std::string> out;
    for (const NFont::QueuedString& q : font->queue)
      out.push_back(std::to_string(int(q.x)) + "," + std::to_string(int(q.y)) + ":" +
                    std::string(q.text, size_t(q.length)));
    return out;
  }

  trov_test::TempUserFolder folder;
  present_test::ScopedGame<> scoped;
  RecordingGame game;
  std::unique_ptr<NFont> font;
  NRenderPassInterface* scene = nullptr;
};

}  // namespace staging_test
