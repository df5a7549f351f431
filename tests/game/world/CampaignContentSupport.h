#pragma once
// Shared by the campaign content tests: the game object in the core slot
// with the classes, creation chains, logic callbacks and damage rules its
// start-up installs, the data build's output on the stream path, a recorded
// renderer to load the sprite sheets into, its log captured, and the world
// entity built from the shipped definition. Entities are built as the game
// builds them, and each built definition is checked for what the game's
// code asks of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/NLogger.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/gameplay/NDialogProviderComponent.h"
#include "engine/ui/NLocMgr.h"
#include "engine/gameplay/NEngineServices.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "game/actors/ActorComponents.h"
#include "game/actors/ClimbComponent.h"
#include "game/actors/CrawlComponent.h"
#include "game/actors/DamageComponent.h"
#include "engine/entity/NHealthInterface.h"
#include "game/crt/HUDComponent.h"
#include "game/frame/SeedComponent.h"
#include "game/frame/VorlikGame.h"
#include "game/frame/VorlikQueryCallbacks.h"
#include "game/items/ItemComponents.h"
#include "game/menus/IdleComponent.h"
#include "game/player/MapPlayer.h"
#include "game/player/Player.h"
#include "game/player/PlayerComponents.h"
#include "game/sequences/SequenceComponents.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldComponents.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldSmallComponents.h"
#include "tests/game/world/CampaignClasses.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/game/GameChains.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace content_test {

inline NHashedString H(const char* text) { return NHashedString(text); }
inline std::string Str(NHashedString name) { return name.getString() ? name.getString() : ""; }

// The game with its log echoed to standard output.
class LoggingGame : public VorlikGame {
 public:
  bool DoLogging() override { return true; }
};

// Log lines that say something went wrong. The game's and the engine's
// messages for a damaged or missing file, a refused value, a sheet that
// did not load or an entity that could not be made all use one of these
// words; a clean load logs none of them.
inline bool IsErrorLine(const std::string& line) {
  static const char* const kWords[] = {"missing", "not ",    "no ",      "nothing", "without", "fail",
                                       "cannot",  "can't",   "error",    "unknown", "refus",   "damaged",
                                       "invalid", "bad ",    "too long", "skipp",   "ignor",   "unable"};
  std::string lower;
  for (char c : line) lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* word : kWords)
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

inline std::vector<std::string> ErrorLines(const std::string& log) {
  std::vector<std::string> errors;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (IsErrorLine(line)) errors.push_back(line);
    start = end + 1;
  }
  return errors;
}

// Whether the player's body passes through a cell of the collision type.
// Cells that kill count as closed.
inline bool LetsThrough(int type) {
  switch (type) {
    case VTT_None:
    case VTT_Ladder:
    case VTT_Ledge:
    case VTT_Water:
    case VTT_Water_Exit:
    case VTT_Toxic:
    case VTT_HintEdge:
    case VTT_HintWall:
      return true;
    default:
      return false;
  }
}

// Every action text in a definition's tree, in file order.
inline void CollectActions(const NDefFileNode& node, std::vector<std::string>& out) {
  static const NHashedString action("Action"), text("Text");
  if (node.Name == action && node.Keys.exists(text)) out.push_back(node.GetKeyValue(text).text);
  for (const NDefFileNode& child : node.Children) CollectActions(child, out);
}

// The words of an action text.
inline std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j > i) words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

// The sequences the game's code plays on an entity, from what it is and
// what its definition's own actions play on it.
inline std::vector<std::string> SequencesPlayed(NEntity* entity, const NDefFileNode& root) {
  std::vector<std::string> names;
  if (NHealthComponent* health = entity->GetComponent<NHealthComponent>())
    if (health->MyHurtAnim != gNullStr) names.push_back(Str(health->MyHurtAnim));
  if (entity->GetComponent<CrawlComponent>())
    for (const char* side : {"Up", "Right", "Down", "Left"}) names.push_back(side);
  if (entity->GetComponent<ClimbComponent>()) names.push_back("Climb");
  if (entity->IsA(Player::StaticGetClassName()))
    for (const char* name : {"Walk", "Jump", "Land", "Crouch", "LookUp", "AttackHighWindup", "AttackHigh",
                             "AttackHighCooldown", "AIR_AttackHighWindup", "AIR_AttackHigh",
                             "AIR_AttackHighCooldown", "AttackLow", "StabUp", "UpThrust", "DownThrust", "Throw",
                             "AIR_Throw", "Drop"})
      names.push_back(name);
  if (entity->IsA(MapPlayer::StaticGetClassName()))
    for (const char* name : {"North", "South", "East", "West"}) names.push_back(name);
  std::vector<std::string> actions;
  CollectActions(root, actions);
  for (const std::string& action : actions) {
    const std::vector<std::string> w = Words(action);
    if (w.size() >= 4 && w[0] == "anim" && w[1] == "Self" && w[2] != "stop" && w[2] != "stopall")
      names.push_back(w[3]);
  }
  return names;
}

class ContentTest : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    NCore::Instance = &game;
    // As the game's start-up installs them; each only once per program.
    static const bool once = [] {
      NEngineServices::InstallAll();
      game_test::InstallCreationChains(true);
      NLogicApplicator::AddQueryCallback(&VorlikQueryCallbacks::ExtendedQuery);
      NHealthInterface::dModifyDamage.functions.pushUniqueElement(&VorlikDamageModifiers::ModifyDamage);
      return true;
    }();
    (void)once;
    game_test::RegisterCampaignClasses();
    SequenceComponents::Register();
    SeedComponent::Register();
    NPhysicsGlobals::WorldUp = NVec3(0.0f, -1.0f, 0.0f);
    r->CreateRenderGroup(game.GetSpriteRenderableGroupName());
    NStreamMgr::GetInstance()->AddSourceFolder(runtime.c_str());
    game.PreSelectZeroContent();
    // The titles and the map texts read the campaign's and kernel's string files.
    game.AddLocStringFiles();
    NLocMgr::GetInstance()->SetDefaultPath("", false);
    game.StaticWorldEntity = NEntityFactory::BuildEntity<WorldEntity>(H("World.ndd"));
    ASSERT_NE(game.StaticWorldEntity, nullptr);
    location = game.StaticWorldEntity->GetComponent<WorldComponent>();
    ASSERT_NE(location, nullptr);
  }
  void TearDown() override {
    game.ClearDynamicEntities(false);
    game.PlayerEntity = nullptr;
    game.StaticWorldEntity = nullptr;
    while (NEntityFactory::AllEntities.size() != 0) NEntityFactory::DestroyEntity(NEntityFactory::AllEntities.first()->key);
    NSerialResource::DestroyInstance();
    NStreamMgr::GetInstance()->RemoveSourceFolder(runtime.c_str());
    NDefMgr::DestroyInstance();
    IdleComponent::Withdraw();
    SeedComponent::Withdraw();
    WorldSmallComponents::Withdraw();
    SequenceComponents::Withdraw();
    WorldComponents::Withdraw();
    WorldEntity::WithdrawClasses();
    ItemComponents::Withdraw();
    HUDComponent::Withdraw();
    PlayerComponents::Withdraw();
    ActorComponents::Withdraw();
    NPhysicsGlobals::WorldUp = NVec3(0.0f, 0.0f, 1.0f);
    NCore::Instance = nullptr;
    RecordedRenderer::TearDown();
  }

  // Builds a definition as the game builds loot and spawns: its class from
  // its own "Class" children. Null when nothing is built.
  NEntity* Build(const std::string& file) {
    const NHashedString name(file.c_str());
    NEntity* entity =
        NEntityFactory::BuildEntity(name, NEntityFactory::FindClassInDefinition(name, NEntity::StaticGetClassName()));
    return entity;
  }

  // Checks one built entity: its played sequences are on its sheet, and the
  // definitions its own definition names build (once each) and pass too.
  void CheckEntity(NEntity* entity, const std::string& file) {
    for (auto& component : entity->Components) classes.insert(Str(component.key));
    const NDefFileNode& root = NDefMgr::GetInstance()->GetDefMapRef(H(file.c_str()));
    NAnimComponent* anim = entity->GetComponent<NAnimComponent>();
    for (const std::string& sequence : SequencesPlayed(entity, root)) {
      SCOPED_TRACE(file + " plays " + sequence);
      ASSERT_NE(anim, nullptr);
      EXPECT_TRUE(anim->HasSequence(H(sequence.c_str())));
    }
    // A conversation of its own must make a dialog tree.
    if (!root.GetChildByName(H("DialogProvider")).Null) {
      SCOPED_TRACE(file + " talks");
      NDialogProviderComponent* provider = entity->GetComponent<NDialogProviderComponent>();
      ASSERT_NE(provider, nullptr);
      EXPECT_NE(provider->Template, nullptr);
    }
    if (!checked.insert(file).second) return;
    std::vector<std::string> referenced = References(root);
    // The side-view hero throws the campaign's bomb.
    if (entity->IsA(Player::StaticGetClassName())) referenced.push_back(ByName("Bomb"));
    for (const std::string& name : referenced) CheckReference(name, file);
  }

  void CheckReference(const std::string& referenced, const std::string& by) {
    SCOPED_TRACE(by + " names " + referenced);
    if (checked.count(referenced)) return;
    const NDefFileNode& root = NDefMgr::GetInstance()->GetDefMapRef(H(referenced.c_str()));
    ASSERT_FALSE(root.Null) << "not in the data build";
    NEntity* entity = Build(referenced);
    ASSERT_NE(entity, nullptr);
    CheckEntity(entity, referenced);
    NEntityFactory::DestroyEntity(entity);
  }

  // The definition files a definition makes the game build: its loot, the
  // template it spawns, the bullets it fires, the effects it plays and the
  // items it equips or throws (through the campaign's names).
  std::vector<std::string> References(const NDefFileNode& root) {
    std::vector<std::string> out;
    static const NHashedString loot("Loot"), opportunity("Opportunity"), roll("Roll"), drop("Drop"), spawn("Spawn"),
        templateKey("Template"), bullet("Bullet");
    for (const NDefFileNode& node : root.Children) {
      if (node.Name == loot)
        for (const NDefFileNode& o : node.Children)
          if (o.Name == opportunity)
            for (const NDefFileNode& r : o.Children)
              if (r.Name == roll && r.GetKeyValue(drop).length > 0) out.push_back(Source(r.GetKeyValue(drop)));
      if (node.Name == spawn && node.Keys.exists(templateKey)) out.push_back(Source(node.GetKeyValue(templateKey)));
      if (node.Name == bullet) out.push_back("Bullet.ndd");
    }
    std::vector<std::string> actions;
    CollectActions(root, actions);
    for (const std::string& action : actions) {
      const std::vector<std::string> w = Words(action);
      if (w.size() >= 2 && w[0] == "playfx") out.push_back(Source(NString(w[1].c_str())));
      if (w.size() >= 4 && w[0] == "equip") out.push_back(ByName(w[3]));
    }
    return out;
  }

  // The file the game builds for a definition name, as loot and spawns
  // find it; the name itself when no source holds it.
  std::string Source(NString const& name) {
    const NString file = game.ResolveSource(name + ".ndd");
    return file.length > 0 ? file.text : std::string(name.text) + ".ndd";
  }

  // The file the campaign maps an item name to.
  static std::string ByName(const std::string& name) {
    auto* entry = NDefMgr::GetInstance()->NameToFile.find(H(name.c_str()));
    return entry ? Str(entry->value) : "(no file for the name " + name + ")";
  }

  // What the game has logged so far: the log file of the test's own
  // per-user folder (the logger is closed first, so the file is whole).
  std::string LogText() {
    NLogger::DestroyInstance();
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(user.root())) {
      if (!entry.is_regular_file() || entry.path().filename() != "Log.txt") continue;
      std::ifstream in(entry.path());
      std::stringstream lines;
      lines << in.rdbuf();
      text += lines.str();
    }
    return text;
  }

  const std::string runtime = trov_test::RuntimeDir() + "/";
  trov_test::TempUserFolder user;
  LoggingGame game;
  WorldComponent* location = nullptr;
  std::set<std::string> classes;
  std::set<std::string> checked;
};

}  // namespace content_test
