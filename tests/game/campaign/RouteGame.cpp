// The route game's start, its part in each frame and game step, and the end
// state it reports.
#include "tests/game/campaign/RouteGame.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSaveFile.h"
#include "engine/entity/NSerialResource.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputRecorder.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/frame/SeedComponent.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/ThreeSlot.h"
#include "game/player/PlayerBase.h"
#include "game/world/VorlikRoomSize.h"
#include "game/world/WorldComponent.h"
#include "tests/game/RunGame.h"
#include "tests/support/TestPaths.h"

namespace route {

void RouteGame::addStreamSources() {
  VorlikGame::addStreamSources();
  NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
}

void RouteGame::preinit() {
  VorlikGame::preinit();
  // Every frame one engine step, whatever the clock says.
  NConfigFile::GetInstance()->SetVariableValue(gNullStr, NHashedString("FixedEngineFPS"), "60");
}

void RouteGame::update_game() {
  if (active_) BeforeStep();
  VorlikGame::update_game();
}

void RouteGame::update_engine() {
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

void RouteGame::TakeCheckpoint(NHandle checkpoint, NString const& hint) {
  const bool death = !(hint.text && *hint.text) || strcasecmp(hint.text, "death") == 0;
  checkpoints_.emplace_back(outcome_.gameSteps, death ? "death" : hint.text);
  VorlikGame::TakeCheckpoint(checkpoint, hint);
  // The checkpoint writes slot 1's file before it returns.
  NHashedString gameOverSet, deathSet;
  checkpointSaved_ = GetBothSaves(NPlayerProfile(ProfileName), gameOverSet, deathSet);
  CheckpointSave save;
  save.kind = checkpoints_.back().second;
  save.step = outcome_.gameSteps;
  NSerialResource* saves = NSerialResource::GetInstance();
  const NString path = saves->GetNSDFilename(NPlayerProfile(ProfileName),
                                             saves->GetSavedGame(NPlayerProfile(ProfileName), NHashedString("defaultsave")),
                                             false);
  if (path.length > 0) NSaveFile::ReadWholeFile(path.text, save.bytes);
  outcome_.saves.push_back(std::move(save));
  // A continue restores the death set, or after a game over the game-over
  // set: what the player had when it was taken, and where the checkpoint
  // stands.
  const bool gameOver = !death && strcasecmp(hint.text, "gameover") == 0;
  if (death || gameOver) {
    NEntity* flag = Resolve<NEntity>(static_cast<NRTTIBase*>(checkpoint));
    NSpatialComponent* spatial = flag ? flag->GetComponent<NSpatialComponent>() : nullptr;
    Held& held = death ? saved_ : savedGameOver_;
    held = Snapshot();
    held.at = spatial ? spatial->Game_Curr.Position : NVec3(0, 0, 0);
  }
}

void RouteGame::Start() {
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

void RouteGame::FailAtStart(const std::string& why) {
  outcome_.failure = why;
  done_ = true;
}

int RouteGame::ChannelOf(const std::string& control) {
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

void RouteGame::BeforeStep() {
  ++outcome_.gameSteps;
  if (Hero() && AnyRunning({"Game Over Card"})) gameOverPlayTime_ = Snapshot().playTime;
  // Within a scroll region the current room stays the region's first; the
  // room stood in follows from the position. A player crossing an edge is
  // not free until the next room holds it.
  if (WorldComponent* location = GetWorldComponent(); location && Free()) {
    const NVec3 at = Position();
    const int x = location->CurrentLoc.Room.x + int(std::floor(at.x / kRoomWidth));
    const int y = location->CurrentLoc.Room.y + int(std::floor(at.y / kRoomHeight));
    // Past the last room, on the way out over a map's edge, is no room.
    if (World.FindRoom(x, y))
      rooms_.insert(std::string(Text(location->CurrentLoc.Map)) + " " + std::to_string(x) + " " + std::to_string(y));
  }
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

void RouteGame::Decide(std::vector<bool>& want) {
  while (current_ < script_.steps.size()) {
    const Step& step = script_.steps[current_];
    if (!deathAllowed_ && AnyRunning({"Death and Dying"})) return Fail(step, "the player died");
    if (!begun_) {
      // A continue or a new game after a game over begins on the title
      // screen, with no player; so may damage to the slot's file.
      const bool onTitle = (step.kind == Step::Continue || step.kind == Step::NewGame || step.kind == Step::Damage) &&
                           !Hero() &&
                           !AnyRunning({"Death and Dying", "Game Over Card", "Level Title Card", "Level Intro"});
      if (!Free() && !onTitle) {
        if (++waited_ > kFreeWaitSteps)
          return Fail(step, "the player was not free to move for " + std::to_string(kFreeWaitSteps) + " steps");
        return;
      }
      begun_ = true;
      count_ = 0;
      deathAllowed_ = false;
      for (const Condition& c : step.conditions)
        deathAllowed_ = deathAllowed_ || (c.kind == Condition::Dead && !c.negate);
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
      case Step::NewGame:
        if (count_++ == 0) {
          if (!(step.kind == Step::Continue ? ContinueSlot(why) : NewGameInSlot(why))) return Fail(step, why);
          return;
        }
        // The title card and the intro run before the player is free;
        // the card counts render frames, which may come fewer than steps.
        // A new game's intro stages the player, who may move, while the
        // quick keys still wait for it.
        if (!Free() || (step.kind == Step::NewGame && PlayerBase::IsStagingHappening())) {
          if (count_ > kContinueSteps) return Fail(step, "play did not go on within " + std::to_string(kContinueSteps) + " steps");
          return;
        }
        if (step.kind == Step::Continue && !Restored(why)) return Fail(step, why);
        Next();
        continue;
      case Step::Damage:
        if (!DamageSlot(why)) return Fail(step, why);
        Next();
        continue;
    }
  }
  done_ = true;
  outcome_.finished = true;
  active_ = false;
}

void RouteGame::Press(const std::vector<std::string>& controls, std::vector<bool>& want) {
  for (const std::string& control : controls) {
    const int channel = ChannelOf(control);
    if (channel >= 0) want[size_t(channel)] = true;
  }
}

void RouteGame::Next() {
  ++current_;
  begun_ = false;
  waited_ = 0;
  count_ = 0;
}

void RouteGame::Fail(const Step& step, const std::string& why) {
  outcome_.failure = std::string(source_) + ":" + std::to_string(step.line) + ": " + step.text + ": " + why +
                     "; " + Where() + ", game step " + std::to_string(outcome_.gameSteps);
  done_ = true;
  active_ = false;
}

void RouteGame::Capture() {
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
  // Every checkpoint taken, in the order taken, with its kind and the game
  // step it was taken in.
  out << "checkpoints";
  for (const auto& taken : checkpoints_) out << " " << taken.second << "@" << taken.first;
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
  outcome_.rooms.assign(rooms_.begin(), rooms_.end());
  if (std::getenv("TROV_ROUTE_TRACE")) std::fprintf(stderr, "route end state:\n%s", outcome_.state.c_str());
}

}  // namespace route
