// The seam slots the game relies on, held against the sources and against
// the program's own start-up: every function slot a header of the engine or
// the game declares, and every registration, is in the game's report; after
// the start-up (every engine service installed, every game folder
// registered) none of them is empty but the excused ones, and a slot emptied
// there is the one the check names. Shut-down takes the process's engine
// singletons down, so the start-up runs last, in an executable of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NSeamCheck.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NSoundInterface.h"
#include "engine/physics/NPhysicsHooks.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/player/PlayerGameInterface.h"
#include "game/world/WorldMesh.h"
#include "tests/game/RunGame.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

using SeamSlotNames = std::vector<std::string>;

// Replaceable function pointers that are no seam: the program works with
// what they hold from the start, and only tests put another in their place.
const char* const kTestReplacementPoints[] = {
    "NSaveFile::Clock",
    "NSaveFile::FaultHook",
    "NOutputFile::TemporaryNameHook",
    "NAudioDevice::Open",
    "NAudioDevice::Pause",
    "NAudioDevice::Close",
    "NStreamingAudioMgr::Sleep",
    "NInputHandler::EnumOpen",
    "NPloventaClient::ConsoleOutput",
    "CameraEffectsMaterial::Random",
    "SeedComponent::CalendarTime",
    "VorlikGame::BuildPendingEntity",
    "VorlikGame::PackClock",
};

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text with its comments blanked out, so that neither a brace nor the
// word "class" in a comment counts.
std::string WithoutComments(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '/' && out[i + 1] == '/') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out[i] == '/' && out[i + 1] == '*') {
      while (i + 1 < out.size() && !(out[i] == '*' && out[i + 1] == '/')) out[i++] = ' ';
      if (i + 1 < out.size()) out[i] = out[i + 1] = ' ';
    }
  }
  return out;
}

// The innermost class or struct open at `at`, or "" at namespace scope.
std::string EnclosingClass(const std::string& text, size_t at) {
  static const std::regex kHead(R"((?:class|struct)\s+(\w+)[^;{}()]*$)");
  std::vector<std::string> scopes;
  size_t statement = 0;
  for (size_t i = 0; i < at; ++i) {
    const char c = text[i];
    if (c == '{') {
      std::smatch head;
      const std::string before = text.substr(statement, i - statement);
      scopes.push_back(std::regex_search(before, head, kHead) ? head[1].str() : "");
      statement = i + 1;
    } else if (c == '}') {
      if (!scopes.empty()) scopes.pop_back();
      statement = i + 1;
    } else if (c == ';') {
      statement = i + 1;
    }
  }
  for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope)
    if (!scope->empty()) return *scope;
  return "";
}

// "<class>::<slot>" of every static function pointer and every registration
// (a class's SetInstance) declared in the headers under the folder, each with
// the header it stands in.
std::map<std::string, std::string> DeclaredSlots(const std::string& folder) {
  static const std::regex kFunctionSlot(R"(static\s+[^;(){}]*\(\s*\*\s*(\w+)\s*\)\s*\()");
  static const std::regex kRegistration(R"(static\s+void\s+SetInstance\s*\(\s*(\w+)\s*\*)");
  std::map<std::string, std::string> declared;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".h") continue;
    const std::string text = WithoutComments(ReadText(entry.path()));
    const std::string header = entry.path().lexically_relative(trov_test::SourceDir()).string();
    for (std::sregex_iterator m(text.begin(), text.end(), kFunctionSlot), end; m != end; ++m) {
      const std::string owner = EnclosingClass(text, size_t(m->position(0)));
      if (!owner.empty()) declared[owner + "::" + (*m)[1].str()] = header;
    }
    for (std::sregex_iterator m(text.begin(), text.end(), kRegistration), end; m != end; ++m)
      declared[(*m)[1].str() + "::Instance"] = header;
  }
  return declared;
}

bool Reported(const NSeamReport& report, const std::string& name) {
  const size_t colons = name.find("::");
  const std::string table = name.substr(0, colons), slot = name.substr(colons + 2);
  return report.Reported(table.c_str(), slot.c_str());
}

TEST(VorlikSeams, EverySlotAndRegistrationTheSourcesDeclareIsInTheGamesReport) {
  VorlikGame game;
  NSeamReport report;
  game.ListSeamSlots(report);

  std::map<std::string, std::string> declared = DeclaredSlots(trov_test::SourceDir() + "/engine");
  declared.merge(DeclaredSlots(trov_test::SourceDir() + "/game"));
  // The scan finds what it looks for: a slot of each kind and folder.
  for (const char* known :
       {"NAppServices::PollInput", "NPhysicsHooks::GetChildren", "VorlikActionSlots::GroupSet",
        "NSoundInterface::Instance", "PlayerGameInterface::Instance"}) {
    SCOPED_TRACE(known);
    EXPECT_EQ(declared.count(known), 1u);
  }
  for (const char* replaceable : kTestReplacementPoints) {
    SCOPED_TRACE(replaceable);
    EXPECT_EQ(declared.count(replaceable), 1u) << "no longer declared: drop it from the list";
    declared.erase(replaceable);
  }
  for (const auto& [name, header] : declared) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Reported(report, name)) << "declared in " << header << " but not in the seam check";
  }
}

// What the game saw once its own start-up was done.
struct SeamsSeen {
  bool started = false;
  SeamSlotNames empty;
  SeamSlotNames stale;
  // For each slot emptied in turn: the slots the check then named.
  std::map<std::string, SeamSlotNames> named;
};
SeamsSeen gSeams;

class SeamsGame : public VorlikGame {
 public:
  void addStreamSources() override {
    VorlikGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  }
  void postinit() override {
    VorlikGame::postinit();
    gSeams.started = true;
    NSeamReport report;
    ListSeamSlots(report);
    gSeams.empty = report.EmptySlots();
    gSeams.stale = report.StaleExcuses();
    // A slot of each kind, across the folders that fill them.
    Emptied("NAppServices::RenderFrame", NAppServices::RenderFrame);
    Emptied("NPhysicsHooks::Land", NPhysicsHooks::Land);
    Emptied("NInterfaceAssets::NewControllerGlyphs", NInterfaceAssets::NewControllerGlyphs);
    Emptied("NSoundInterface::Instance", NSoundInterface::Instance);
    Emptied("VorlikGameFactories::NewLevelTitleCard", VorlikGameFactories::NewLevelTitleCard);
    Emptied("VorlikActionSlots::SetBGMusicOverride", VorlikActionSlots::SetBGMusicOverride);
    Emptied("PlayerGameInterface::Instance", PlayerGameInterface::Instance);
    Emptied("WorldMesh::CurrentRoomSource", WorldMesh::CurrentRoomSource);
    Emptied("VorlikWorld::EventLockQuery", World.EventLockQuery);
  }
  // One frame, then the window closes.
  void update_engine() override {
    VorlikGame::update_engine();
    if (++frames == 1) game_test::CloseGameWindow(*this);
  }

 private:
  template <typename Slot>
  void Emptied(const char* name, Slot& slot) {
    const Slot kept = slot;
    slot = nullptr;
    NSeamReport report;
    ListSeamSlots(report);
    gSeams.named[name] = report.EmptySlots();
    slot = kept;
  }
  int frames = 0;
};

TEST(VorlikSeams, TheProgramsStartUpLeavesNoSlotEmptyAndAnEmptiedOneIsNamed) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  // A dev build stops right after postinit when a slot is empty, naming it.
  ASSERT_EQ(game_test::RunGameProgram(new SeamsGame), 0);
  ASSERT_TRUE(gSeams.started);
  EXPECT_EQ(gSeams.empty, SeamSlotNames{});
  EXPECT_EQ(gSeams.stale, SeamSlotNames{});
  ASSERT_EQ(gSeams.named.size(), 9u);
  for (const auto& [name, named] : gSeams.named) {
    SCOPED_TRACE(name);
    EXPECT_EQ(named, SeamSlotNames{name});
  }
}

}  // namespace
