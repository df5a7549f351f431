#include "tests/game/campaign/RoutePlayer.h"

#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/entity/NNameComponent.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NDialogConsumerComponent.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputRecorder.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/actors/ClimbComponent.h"
#include "game/actors/ElevatorComponent.h"
#include "game/actors/SwimComponent.h"
#include "game/frame/SeedComponent.h"
#include "game/frame/VorlikGame.h"
#include "game/items/EquipmentComponent.h"
#include "game/menus/ThreeSlot.h"
#include "game/player/PlayTimeComponent.h"
#include "game/player/PlayerBase.h"
#include "game/player/PlayerWorldInterface.h"
#include "game/world/WorldComponent.h"
#include "tests/game/RunGame.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace route {

namespace {

// The C generator's seed of every run.
constexpr unsigned kRandSeed = 8707;
// A player who cannot move for this long is stuck whatever the step says.
constexpr int kFreeWaitSteps = 900;
// A continue's title card and intro take some seconds of frames.
constexpr int kContinueSteps = 3600;

// The calendar the game reads in this process: one run per process.
int64_t gCalendarSeconds = kCalendarSeconds;
int64_t FixedCalendar() { return gCalendarSeconds; }

const char* Text(NHashedString name) { return name.getString() ? name.getString() : ""; }

bool ContainsNoCase(const char* haystack, const std::string& needle) {
  if (!haystack) return false;
  const size_t n = needle.size();
  for (const char* p = haystack; *p; ++p)
    if (strncasecmp(p, needle.c_str(), n) == 0) return true;
  return needle.empty();
}

bool Compare(double actual, const std::string& op, double value) {
  if (op == "<") return actual < value;
  if (op == ">") return actual > value;
  if (op == "<=") return actual <= value;
  if (op == ">=") return actual >= value;
  return actual == value;
}

uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// FNV-1a over 32-bit words.
uint64_t Hash(uint64_t h, uint32_t word) {
  for (int i = 0; i < 4; ++i) {
    h ^= (word >> (8 * i)) & 0xFF;
    h *= 1099511628211ull;
  }
  return h;
}
constexpr uint64_t kHashStart = 14695981039346656037ull;

bool AnyRunning(std::initializer_list<const char*> names) {
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  for (const char* name : names)
    if (subroutines->IsSubroutineRunning(NHashedString(name))) return true;
  return false;
}

// The game with the route at its controls.
class RouteGame : public VorlikGame {
 public:
  RouteGame(const Script& script, const char* source, Outcome& outcome)
      : script_(script), source_(source), outcome_(outcome) {}

  void addStreamSources() override {
    VorlikGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  }
  void preinit() override {
    VorlikGame::preinit();
    // Every frame one engine step, whatever the clock says.
    NConfigFile::GetInstance()->SetVariableValue(gNullStr, NHashedString("FixedEngineFPS"), "60");
  }
  // Straight into play: no splash, intro or title.
  NSubroutine* GetSplashCinematic() override { return nullptr; }
  // Nothing is drawn; the game's own work runs in full.
  void render() override {}

  void update_game() override {
    if (active_) BeforeStep();
    VorlikGame::update_game();
  }

  void update_engine() override {
    VorlikGame::update_engine();
    if (closing_) return;
    // The route starts once the start-up hold on time lets go, so every
    // step of play is a whole fixed step.
    if (!started_ && throttlingReleased) {
      started_ = true;
      Start();
    }
    if (done_) {
      Capture();
      closing_ = true;
      game_test::CloseGameWindow(*this);
    }
  }

  void GameDoCheckpoint(NHandle checkpoint, NHandle other, NString const& hint) override {
    const bool death = !(hint.text && *hint.text) || strcasecmp(hint.text, "death") == 0;
    checkpoints_.push_back(death ? "death" : hint.text);
    VorlikGame::GameDoCheckpoint(checkpoint, other, hint);
    // A continue restores the death set: what the player had when it was
    // taken, and where the checkpoint stands.
    if (death) {
      NEntity* flag = Resolve<NEntity>(static_cast<NRTTIBase*>(checkpoint));
      NSpatialComponent* spatial = flag ? flag->GetComponent<NSpatialComponent>() : nullptr;
      saved_ = Snapshot();
      saved_.at = spatial ? spatial->Game_Curr.Position : NVec3(0, 0, 0);
    }
  }

 private:
  void Start() {
    SeedComponent::CalendarTime = &FixedCalendar;
    std::srand(kRandSeed);

    std::string campaign = script_.campaign, map = script_.map;
    POINT room(script_.roomX, script_.roomY);
    if (campaign.empty()) {
      PreSelectZeroContent();
      campaign = CampaignFile.text;
      NString entryMap;
      GetEntryMap(CampaignFile, entryMap, room);
      map = entryMap.text;
    }
    // The command line's way into play.
    std::vector<std::string> words = {"QuickStart", campaign, map, std::to_string(room.x), std::to_string(room.y)};
    NUtilVector<char*> args;
    for (std::string& word : words) args.push(word.data());
    runCommandLine(args, true);
    if (!Cast<PlayerBase>(PlayerEntity)) {
      FailAtStart("the quick start into " + campaign + " / " + map + " made no player");
      return;
    }
    // Saves go to slot 1, as when the slot menu starts play there.
    ProfileName = ThreeSlot::SlotProfile(0).name;

    // A playback that starts at once; its events are written step by step.
    NInputRecorder* recorder = NInputRecorder::GetInstance();
    recorder->Clear();
    recorder->fixedStep = float(kStepSeconds);
    recorder->TogglePlayback();
    recorder->leadIn = 0;
    for (const Step& step : script_.steps)
      for (const auto* list : {&step.controls, &step.held})
        for (const std::string& control : *list)
          if (ChannelOf(control) < 0) {
            FailAtStart(std::string(source_) + ":" + std::to_string(step.line) + ": no game control \"" +
                        control + "\"");
            return;
          }
    held_.assign(recorder->channels.size(), false);
    active_ = true;
  }

  void FailAtStart(const std::string& why) {
    outcome_.failure = why;
    done_ = true;
  }

  // The recorder's channel of a control of the game's own groups; -1 when
  // there is none.
  int ChannelOf(const std::string& control) {
    NControlConfig* controls = NControlConfig::GetInstance();
    NInputRecorder* recorder = NInputRecorder::GetInstance();
    for (const char* group : {"Gameplay", "Overworld", "GameUtil"}) {
      const int g = controls->FindGroupIndex(NHashedString(group));
      const int c = controls->FindControlIndex(NHashedString(group), NHashedString(control.c_str()));
      if (g < 0 || c < 0) continue;
      for (unsigned i = 0; i < recorder->channels.size(); ++i)
        if (recorder->channels[i].groupIndex == g && recorder->channels[i].controlIndex == c) return int(i);
    }
    return -1;
  }

  // ---- One game step ----

  void BeforeStep() {
    ++outcome_.gameSteps;
    std::vector<bool> want(held_.size(), false);
    Decide(want);
    // TROV_ROUTE_TRACE=n: where the player is every n steps, for writing routes.
    static const int trace = std::getenv("TROV_ROUTE_TRACE") ? std::atoi(std::getenv("TROV_ROUTE_TRACE")) : 0;
    if (trace > 0 && outcome_.gameSteps % trace == 0 && current_ < script_.steps.size())
      std::fprintf(stderr, "route %d line %d: %s%s\n", outcome_.gameSteps, script_.steps[current_].line,
                   Where().c_str(), Near().c_str());
    // What changed becomes an event of this step, which the recorder plays
    // in the step about to run.
    NInputRecorder* recorder = NInputRecorder::GetInstance();
    for (unsigned i = 0; i < want.size(); ++i) {
      if (want[i] == held_[i]) continue;
      held_[i] = want[i];
      RecEvent event;
      event.channel = int32_t(i);
      event.value = Bits(want[i] ? 1.0f : 0.0f);
      event.frame = recorder->frame;
      recorder->events.push(event);
    }
  }

  void Decide(std::vector<bool>& want) {
    while (current_ < script_.steps.size()) {
      const Step& step = script_.steps[current_];
      if (AnyRunning({"Death and Dying"})) return Fail(step, "the player died");
      if (!begun_) {
        if (!Free()) {
          if (++waited_ > kFreeWaitSteps)
            return Fail(step, "the player was not free to move for " + std::to_string(kFreeWaitSteps) + " steps");
          return;
        }
        begun_ = true;
        count_ = 0;
      }
      std::string why;
      switch (step.kind) {
        case Step::Expect:
          if (!Holds(step.conditions, why)) return Fail(step, why);
          Next();
          continue;
        case Step::Hold:
          if (Holds(step.conditions, why)) {
            Next();
            continue;
          }
          if (count_ >= step.steps)
            return Fail(step, "not reached within " + std::to_string(step.steps) + " steps (" + why + ")");
          Press(step.controls, want);
          ++count_;
          return;
        case Step::Tap:
          if (Holds(step.conditions, why)) {
            Next();
            continue;
          }
          if (count_ >= step.steps)
            return Fail(step, "not reached within " + std::to_string(step.steps) + " steps (" + why + ")");
          if (count_ % 2 == 0) Press(step.controls, want);
          Press(step.held, want);
          ++count_;
          return;
        case Step::Press:
          // Held for its steps, then let go for one so a press after it is new.
          if (count_ < step.steps) Press(step.controls, want);
          if (count_++ <= step.steps) return;
          Next();
          continue;
        case Step::Wait:
          if (count_++ < step.steps) return;
          Next();
          continue;
        case Step::Continue:
          if (count_++ == 0) {
            if (!ContinueSlot(why)) return Fail(step, why);
            return;
          }
          // The title card and the intro run before the player is free;
          // the card counts render frames, which may come fewer than steps.
          if (!Free()) {
            if (count_ > kContinueSteps) return Fail(step, "play did not go on within " + std::to_string(kContinueSteps) + " steps");
            return;
          }
          if (!Restored(why)) return Fail(step, why);
          Next();
          continue;
      }
    }
    done_ = true;
    outcome_.finished = true;
    active_ = false;
  }

  void Press(const std::vector<std::string>& controls, std::vector<bool>& want) {
    for (const std::string& control : controls) {
      const int channel = ChannelOf(control);
      if (channel >= 0) want[size_t(channel)] = true;
    }
  }

  void Next() {
    ++current_;
    begun_ = false;
    waited_ = 0;
    count_ = 0;
  }

  void Fail(const Step& step, const std::string& why) {
    outcome_.failure = std::string(source_) + ":" + std::to_string(step.line) + ": " + step.text + ": " + why +
                       "; " + Where() + ", game step " + std::to_string(outcome_.gameSteps);
    done_ = true;
    active_ = false;
  }

  // ---- What the route looks at ----

  PlayerBase* Hero() { return Cast<PlayerBase>(PlayerEntity); }

  bool Free() {
    PlayerBase* player = Hero();
    if (!player || player->IsIndisposed()) return false;
    PlayerWorldInterface* world = PlayerWorldInterface::Instance;
    return !(world && world->TeleportRunning(player));
  }

  NVec3 Position() {
    PlayerBase* player = Hero();
    NSpatialComponent* spatial = player ? player->GetComponent<NSpatialComponent>() : nullptr;
    return spatial ? spatial->Game_Curr.Position : NVec3(0, 0, 0);
  }

  std::string Where() {
    WorldComponent* location = GetWorldComponent();
    const NVec3 at = Position();
    char text[256];
    std::snprintf(text, sizeof text, "player at (%.1f, %.1f) in %s room (%d, %d)", double(at.x), double(at.y),
                  location ? Text(location->CurrentLoc.Map) : "?", location ? int(location->CurrentLoc.Room.x) : 0,
                  location ? int(location->CurrentLoc.Room.y) : 0);
    std::string where = text;
    PlayerBase* player = Hero();
    if (!player) return where + " (no player)";
    NHealthInterface::Status health;
    if (NHealthInterface::Instance && NHealthInterface::Instance->GetStatus(player, health))
      where += ", health " + std::to_string(health.Health);
    const struct {
      Condition::Kind kind;
      const char* text;
    } kFlags[] = {{Condition::Grounded, ", grounded"},
                  {Condition::Climbing, ", climbing"},
                  {Condition::Swimming, ", swimming"},
                  {Condition::Lifted, ", on a lift"},
                  {Condition::Talking, ", talking"}};
    for (const auto& flag : kFlags) {
      Condition c;
      c.kind = flag.kind;
      if (Holds(c)) where += flag.text;
    }
    return where;
  }

  // Named entities within 48 pixels of the player, for the trace.
  std::string Near() {
    const NVec3 at = Position();
    std::string near;
    for (auto& entry : NEntityFactory::AllEntities) {
      NEntity* entity = entry.key;
      NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
      NNameComponent* named = entity->GetComponent<NNameComponent>();
      if (!spatial || !named || entity == PlayerEntity) continue;
      const NVec3 p = spatial->Game_Curr.Position;
      if (std::fabs(p.x - at.x) > 48 || std::fabs(p.y - at.y) > 48) continue;
      char text[96];
      std::snprintf(text, sizeof text, " [%s %.0f,%.0f]", Text(named->name), double(p.x), double(p.y));
      near += text;
    }
    return near;
  }

  bool Holds(const std::vector<Condition>& conditions, std::string& why) {
    for (const Condition& c : conditions)
      if (!Holds(c)) {
        why = "\"" + Describe(c) + "\" does not hold";
        return false;
      }
    return true;
  }

  bool Holds(const Condition& c) { return Evaluate(c) != c.negate; }

  bool Evaluate(const Condition& c) {
    WorldComponent* location = GetWorldComponent();
    PlayerBase* player = Hero();
    switch (c.kind) {
      case Condition::Room:
        return location && location->CurrentLoc.Room == POINT(c.roomX, c.roomY);
      case Condition::Map:
        return location && strcasecmp(Text(location->CurrentLoc.Map), c.name.c_str()) == 0;
      case Condition::X:
        return player && Compare(Position().x, c.compare, c.value);
      case Condition::Y:
        return player && Compare(Position().y, c.compare, c.value);
      case Condition::Grounded: {
        NPhysicsComponent* physics = player ? player->GetComponent<NPhysicsComponent>() : nullptr;
        return physics && physics->bGrounded;
      }
      case Condition::Climbing: {
        ClimbComponent* climb = player ? player->GetComponent<ClimbComponent>() : nullptr;
        return climb && climb->IsClimbing();
      }
      case Condition::Swimming: {
        SwimComponent* swim = player ? player->GetComponent<SwimComponent>() : nullptr;
        return swim && swim->bSwimming;
      }
      case Condition::Lifted: {
        NBasingComponent* basing = player ? player->GetComponent<NBasingComponent>() : nullptr;
        return basing && basing->Parent && basing->Parent->GetComponent<ElevatorComponent>();
      }
      case Condition::Talking: {
        NInteractionInterface* gameplay = NInteractionInterface::Instance;
        NEntity* provider = nullptr;
        bool lineShowing = false;
        return player && gameplay && gameplay->GetDialogState(player, provider, lineShowing) && lineShowing;
      }
      case Condition::Item:
        return player && HasItem(player, c.name);
      case Condition::Checkpoint: {
        // What a checkpoint leaves: its data set among the live ones.
        std::string set = "checkpoint_" + c.name;
        std::transform(set.begin(), set.end(), set.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        return NSerialResource::GetInstance()->dataSets(NHashedString(set.c_str())) != nullptr;
      }
      case Condition::Var: {
        NDataComponent* data = player ? player->GetComponent<NDataComponent>() : nullptr;
        GenericData value;
        return data && data->GetValue(NHashedString(c.name.c_str()), value) &&
               Compare(value.GetFloat(), c.compare, c.value);
      }
      case Condition::Health: {
        NHealthInterface::Status health;
        return player && NHealthInterface::Instance && NHealthInterface::Instance->GetStatus(player, health) &&
               Compare(health.Health, c.compare, c.value);
      }
      case Condition::Foe: {
        NEntity* foe = Nearest(c.name);
        NHealthInterface::Status health;
        return foe && NHealthInterface::Instance && NHealthInterface::Instance->GetStatus(foe, health) &&
               Compare(health.Health, c.compare, c.value);
      }
      case Condition::Gone:
        return Nearest(c.name) == nullptr;
      case Condition::Saved: {
        NHashedString gameOver, death;
        return GetBothSaves(NPlayerProfile(ProfileName), gameOver, death);
      }
      case Condition::Says: {
        NDialogConsumerComponent* listener = player ? player->GetComponent<NDialogConsumerComponent>() : nullptr;
        return listener && ContainsNoCase(listener->Text.text, c.name);
      }
    }
    return false;
  }

  // The entity of that name nearest the player, or null.
  NEntity* Nearest(const std::string& name) {
    const NVec3 at = Position();
    NEntity* nearest = nullptr;
    float best = 0.0f;
    for (auto& entry : NEntityFactory::AllEntities) {
      NEntity* entity = entry.key;
      NNameComponent* named = entity->GetComponent<NNameComponent>();
      if (!named || strcasecmp(Text(named->name), name.c_str()) != 0) continue;
      NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
      const NVec3 p = spatial ? spatial->Game_Curr.Position : at;
      const float d = (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y);
      if (!nearest || d < best) {
        nearest = entity;
        best = d;
      }
    }
    return nearest;
  }

  // ---- Saving and continuing ----

  // What the player has, as the save and the slot's summary keep it.
  struct Held {
    bool taken = false;
    std::string map;
    POINT room;
    NVec3 at;
    int health = 0, maxHealth = 0, coins = 0, bombs = 0, ammo = 0, keys = 0;
    float playTime = 0.0f;
    bool shown = false;  // the player's sprite is drawn
  };

  Held Snapshot() {
    Held held;
    PlayerBase* player = Hero();
    WorldComponent* location = GetWorldComponent();
    if (!player || !location) return held;
    held.taken = true;
    held.map = Text(location->CurrentLoc.Map);
    held.room = location->CurrentLoc.Room;
    held.at = Position();
    NHealthInterface::Status health;
    if (NHealthInterface::Instance && NHealthInterface::Instance->GetStatus(player, health)) held.health = health.Health;
    if (NHealthInterface::Instance) NHealthInterface::Instance->GetMaxHealth(player, held.maxHealth);
    if (PlayTimeComponent* time = player->GetComponent<PlayTimeComponent>()) held.playTime = time->PlayTime;
    if (NRenderableComponent* renderable = player->GetComponent<NRenderableComponent>())
      held.shown = renderable->GetVisibility();
    NDataComponent* data = player->GetComponent<NDataComponent>();
    const struct {
      const char* name;
      int* into;
    } kCounters[] = {{"Coins", &held.coins}, {"Bombs", &held.bombs}, {"Ammo", &held.ammo}, {"Keys", &held.keys}};
    for (const auto& counter : kCounters) {
      GenericData value;
      if (data && data->GetValue(NHashedString(counter.name), value)) *counter.into = value.GetInt();
    }
    return held;
  }

  static std::string Describe(const Held& h) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s room (%d, %d) at (%.1f, %.1f), health %d of %d, play time %.2f s, coins %d, bombs %d, "
                  "ammo %d, keys %d",
                  h.map.c_str(), int(h.room.x), int(h.room.y), double(h.at.x), double(h.at.y), h.health, h.maxHealth,
                  double(h.playTime), h.coins, h.bombs, h.ammo, h.keys);
    return text;
  }

  // Back to the title and into slot 1 as the slot menu does: its summary
  // read from the disk, then the slot chosen.
  bool ContinueSlot(std::string& why) {
    if (!saved_.taken) {
      why = "no death checkpoint was taken before";
      return false;
    }
    ResetGame(false);
    NSerialResource::GetInstance()->ClearMemory();
    OnNewGameStart();
    ThreeSlot slots;
    slots.Init();
    const SnoopedData summary = slots.Slots[0];
    slots.Selection = 0;
    slots.Chosen = true;
    slots.Deinit(false);
    if (!summary.HasData) {
      why = "slot 1 shows no data";
      return false;
    }
    Held shown;
    shown.map = Text(summary.MapName);
    shown.room = saved_.room;
    shown.at = saved_.at;
    shown.health = summary.Health;
    shown.maxHealth = summary.MaxHealth;
    shown.playTime = summary.PlayTime;
    shown.coins = summary.Coins;
    shown.bombs = summary.Bombs;
    shown.ammo = summary.Ammo;
    shown.keys = summary.Keys;
    if (!SameHolding(shown, saved_, 0.0f)) {
      why = "slot 1 shows " + Describe(shown) + " where the player had " + Describe(saved_);
      return false;
    }
    return true;
  }

  // The player put back where the last death checkpoint stands, with what
  // the player had then, and drawn; play time goes on from there.
  bool Restored(std::string& why) {
    const Held now = Snapshot();
    if (now.taken && !now.shown) {
      why = "continued with the player not drawn, as " + Describe(now);
      return false;
    }
    const bool there = now.taken && std::fabs(now.at.x - saved_.at.x) <= 8.0f && std::fabs(now.at.y - saved_.at.y) <= 8.0f;
    // The title card and the intro take some seconds; none of them count.
    if (!there || !SameHolding(now, saved_, 1.0f) || now.room != saved_.room) {
      why = "continued as " + Describe(now) + " where the save holds " + Describe(saved_);
      return false;
    }
    return true;
  }

  static bool SameHolding(const Held& a, const Held& b, float playTimeSlack) {
    return strcasecmp(a.map.c_str(), b.map.c_str()) == 0 && a.health == b.health && a.maxHealth == b.maxHealth &&
           a.coins == b.coins && a.bombs == b.bombs && a.ammo == b.ammo && a.keys == b.keys &&
           std::fabs(a.playTime - b.playTime) <= playTimeSlack + 0.05f;
  }

  // Equipped anywhere, or counted above 0 in one of the player's variables.
  static bool HasItem(PlayerBase* player, const std::string& name) {
    if (EquipmentComponent* equipment = player->GetComponent<EquipmentComponent>())
      for (auto& location : equipment->Locations)
        for (const NString& item : location.value.items)
          if (ContainsNoCase(item.text, name)) return true;
    NDataComponent* data = player->GetComponent<NDataComponent>();
    GenericData value;
    return data && data->GetValue(NHashedString(name.c_str()), value) && value.GetFloat() > 0.0f;
  }

  static std::string Describe(const Condition& c) {
    std::ostringstream out;
    if (c.negate) out << "not ";
    switch (c.kind) {
      case Condition::Room: out << "room " << c.roomX << " " << c.roomY; break;
      case Condition::Map: out << "map " << c.name; break;
      case Condition::X: out << "x " << c.compare << " " << c.value; break;
      case Condition::Y: out << "y " << c.compare << " " << c.value; break;
      case Condition::Grounded: out << "grounded"; break;
      case Condition::Climbing: out << "climbing"; break;
      case Condition::Swimming: out << "swimming"; break;
      case Condition::Lifted: out << "lifted"; break;
      case Condition::Talking: out << "talking"; break;
      case Condition::Item: out << "item " << c.name; break;
      case Condition::Checkpoint: out << "checkpoint " << c.name; break;
      case Condition::Var: out << "var " << c.name << " " << c.compare << " " << c.value; break;
      case Condition::Health: out << "health " << c.compare << " " << c.value; break;
      case Condition::Foe: out << "foe " << c.name << " " << c.compare << " " << c.value; break;
      case Condition::Gone: out << "gone " << c.name; break;
      case Condition::Saved: out << "saved"; break;
      case Condition::Says: out << "says " << c.name; break;
    }
    return out.str();
  }

  // ---- The end state ----

  void Capture() {
    std::ostringstream out;
    char line[256];
    WorldComponent* location = GetWorldComponent();
    if (location)
      out << "map " << Text(location->CurrentLoc.Map) << "\nroom " << location->CurrentLoc.Room.x << " "
          << location->CurrentLoc.Room.y << "\n";
    if (PlayerBase* player = Hero())
      if (NSpatialComponent* spatial = player->GetComponent<NSpatialComponent>()) {
        const NVec3 p = spatial->Game_Curr.Position, v = spatial->Game_Curr.Velocity;
        std::snprintf(line, sizeof line, "position %08x %08x (%.3f, %.3f)\nvelocity %08x %08x\n", Bits(p.x),
                      Bits(p.y), double(p.x), double(p.y), Bits(v.x), Bits(v.y));
        out << line;
      }
    out << "session seed " << GetFixedTimeSeed() << "\n";
    // Entities are listed by address; the streams are sorted to compare.
    std::vector<std::string> streams;
    for (auto& entry : NEntityFactory::AllEntities) {
      NRNGComponent* rng = entry.key->GetComponent<NRNGComponent>();
      if (!rng) continue;
      for (auto& stream : rng->Streams) {
        const NMersenne* twister = stream.value.Twister;
        if (!twister) continue;
        uint64_t h = kHashStart;
        for (uint32_t word : twister->State) h = Hash(h, word);
        std::snprintf(line, sizeof line, "stream %08x %s seed %u sets %d index %d block %016llx", entry.value,
                      Text(stream.key), twister->InitialSeed, int(twister->SetCount), int(twister->Index),
                      static_cast<unsigned long long>(h));
        streams.push_back(line);
      }
    }
    std::sort(streams.begin(), streams.end());
    for (const std::string& stream : streams) out << stream << "\n";
    // Every placed entity by GUID, class and position bits.
    std::vector<std::string> placed;
    for (auto& entry : NEntityFactory::AllEntities) {
      NSpatialComponent* spatial = entry.key->GetComponent<NSpatialComponent>();
      if (!spatial) continue;
      const NVec3 p = spatial->Game_Curr.Position;
      std::snprintf(line, sizeof line, "%08x %s %08x %08x", entry.value, Text(entry.key->GetClassName()), Bits(p.x),
                    Bits(p.y));
      placed.push_back(line);
    }
    std::sort(placed.begin(), placed.end());
    uint64_t world = kHashStart;
    for (const std::string& entity : placed)
      for (char ch : entity) world = Hash(world, uint32_t(uint8_t(ch)));
    std::snprintf(line, sizeof line, "entities %zu %016llx\n", placed.size(), static_cast<unsigned long long>(world));
    out << line;
    out << "rand " << std::rand() << "\n";
    out << "checkpoints";
    for (const std::string& hint : checkpoints_) out << " " << hint;
    out << "\n";
    const NInputRecorder* recorder = NInputRecorder::Instance;
    uint64_t h = kHashStart;
    size_t events = 0;
    if (recorder)
      for (const RecEvent& event : recorder->events) {
        h = Hash(Hash(Hash(h, uint32_t(event.channel)), uint32_t(event.frame)), event.value);
        ++events;
      }
    std::snprintf(line, sizeof line, "inputs %zu %016llx\n", events, static_cast<unsigned long long>(h));
    out << line;
    outcome_.state = out.str();
    if (std::getenv("TROV_ROUTE_TRACE")) std::fprintf(stderr, "route end state:\n%s", outcome_.state.c_str());
  }

  const Script& script_;
  const char* source_;
  Outcome& outcome_;
  bool started_ = false, active_ = false, done_ = false, closing_ = false;
  // The step running, whether it has begun (the player was free), the steps
  // it has taken and the steps spent waiting to begin.
  size_t current_ = 0;
  bool begun_ = false;
  int count_ = 0, waited_ = 0;
  // Each recorder channel's value in the last step: held or not.
  std::vector<bool> held_;
  std::vector<std::string> checkpoints_;
  // The player at the last death checkpoint.
  Held saved_;
};

// ---- Between the child and the test ----

void WriteAll(int fd, const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n <= 0) return;
    at += size_t(n);
  }
}

// finished, steps, failure length, failure, state.
std::string Encode(const Outcome& o) {
  return std::to_string(o.finished ? 1 : 0) + "\n" + std::to_string(o.gameSteps) + "\n" +
         std::to_string(o.failure.size()) + "\n" + o.failure + o.state;
}

bool Decode(const std::string& text, Outcome& o) {
  std::istringstream in(text);
  int finished = 0;
  size_t length = 0;
  if (!(in >> finished >> o.gameSteps >> length)) return false;
  in.get();
  o.failure.resize(length);
  if (length && !in.read(&o.failure[0], std::streamsize(length))) return false;
  o.finished = finished == 1;
  o.state.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

Outcome Play(const Script& script, const char* source, int64_t calendarSeconds) {
  Outcome outcome;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    outcome.failure = "no pipe to the child";
    return outcome;
  }
  const pid_t child = fork();
  if (child < 0) {
    outcome.failure = "the child process could not start";
    return outcome;
  }
  if (child == 0) {
    close(pipeFds[0]);
    gCalendarSeconds = calendarSeconds;
    Outcome mine;
    {
      trov_test::TempUserFolder folder;
      const int status = game_test::RunGameProgram(new RouteGame(script, source, mine));
      if (mine.failure.empty() && !mine.finished)
        mine.failure = "the game ended before the route did (exit status " + std::to_string(status) + ")";
    }
    WriteAll(pipeFds[1], Encode(mine));
    close(pipeFds[1]);
    // The test's own process state is not the child's to tear down.
    _exit(0);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !Decode(text, outcome)) {
    outcome = Outcome();
    outcome.failure = WIFSIGNALED(status) ? "the run died of signal " + std::to_string(WTERMSIG(status))
                                          : "the run ended without an outcome";
  }
  return outcome;
}

}  // namespace route
