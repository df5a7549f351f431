// What the route looks at: where the player is and the conditions a step
// waits for or expects.
#include "tests/game/campaign/RouteGame.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/entity/NNameComponent.h"
#include "engine/entity/NSerialResource.h"
#include "engine/gameplay/NDialogConsumerComponent.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/ui/NPopupComponent.h"
#include "game/actors/ClimbComponent.h"
#include "game/actors/ElevatorComponent.h"
#include "game/actors/SwimComponent.h"
#include "game/player/PlayerBase.h"
#include "game/player/PlayerWorldInterface.h"
#include "game/world/WorldComponent.h"

namespace route {

// Tells whether the player can be steered now: it exists, is not indisposed, is not dying and is
// not being teleported. Without a world interface no teleport can be running, so that alone does
// not hold the route back.
bool RouteGame::Free() {
  PlayerBase* player = Hero();
  if (!player || player->IsIndisposed()) return false;
  // Nor while its death plays out, from the blow on.
  Condition dead;
  dead.kind = Condition::Dead;
  if (Holds(dead)) return false;
  PlayerWorldInterface* world = PlayerWorldInterface::Instance;
  return !(world && world->TeleportRunning(player));
}

// Falls back to the origin when there is no player or no spatial component. The result alone
// cannot tell that case from a player standing at (0, 0), so the X and Y conditions test for the
// player first.
NVec3 RouteGame::Position() {
  PlayerBase* player = Hero();
  NSpatialComponent* spatial = player ? player->GetComponent<NSpatialComponent>() : nullptr;
  return spatial ? spatial->Game_Curr.Position : NVec3(0, 0, 0);
}

// Builds the text a stopped route reports, such as "player at (12.0, 96.0) in Sample room (0, 0),
// health 6, grounded". The position and room come first because they can be given even without a
// player; the rest needs one.
std::string RouteGame::Where() {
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
  // The states are asked through the same conditions that the route's steps use, so the report
  // cannot disagree with what a step was waiting for. Several may hold at once and are listed in
  // this order.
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

// Lists the named entities around the player, as further help in a report. Entities without a name
// or a position are passed over, and so is the player itself.
std::string RouteGame::Near() {
  const NVec3 at = Position();
  std::string near;
  for (auto& entry : NEntityFactory::AllEntities) {
    NEntity* entity = entry.key;
    NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
    NNameComponent* named = entity->GetComponent<NNameComponent>();
    if (!spatial || !named || entity == PlayerEntity) continue;
    const NVec3 p = spatial->Game_Curr.Position;
    // A square of 48 units each way, not a circle: an entity 40 across and 40 down is listed
    // though it is more than 56 away. One at exactly 48 still counts.
    if (std::fabs(p.x - at.x) > 48 || std::fabs(p.y - at.y) > 48) continue;
    char text[96];
    std::snprintf(text, sizeof text, " [%s %.0f,%.0f]", Text(named->name), double(p.x), double(p.y));
    near += text;
  }
  return near;
}

// All conditions must hold, and an empty list holds. The check stops at the first that fails and
// describes it in why; on success why is left as it was.
bool RouteGame::Holds(const std::vector<Condition>& conditions, std::string& why) {
  for (const Condition& c : conditions)
    if (!Holds(c)) {
      why = "\"" + Describe(c) + "\" does not hold";
      // A count that is off says what it is.
      NDataComponent* data = Hero() ? Hero()->GetComponent<NDataComponent>() : nullptr;
      GenericData value;
      // Adds the actual value for a variable that exists, as in " (keys is 2)". A variable that
      // was never set gets no such note, which tells it apart from one that has the wrong value.
      if (c.kind == Condition::Var && data && data->GetValue(NHashedString(c.name.c_str()), value)) {
        char text[64];
        std::snprintf(text, sizeof text, " (%s is %g)", c.name.c_str(), double(value.GetFloat()));
        why += text;
      }
      return false;
    }
  return true;
}

// Answers one condition from the live game state. A component, interface or player that is missing
// makes most conditions false, so a step waits or fails and does not crash. Gone is the exception,
// as it holds when nothing is found.
bool RouteGame::Evaluate(const Condition& c) {
  WorldComponent* location = GetWorldComponent();
  PlayerBase* player = Hero();
  switch (c.kind) {
    case Condition::Room:
      // Compares the room's coordinates alone. Rooms of different maps can share them, so a route
      // that cares which map it is in has to ask for the map as well.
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
      // Standing on something is not enough: the entity the player is based on must itself carry
      // an ElevatorComponent.
      return basing && basing->Parent && basing->Parent->GetComponent<ElevatorComponent>();
    }
    case Condition::Talking: {
      NInteractionInterface* gameplay = NInteractionInterface::Instance;
      NEntity* provider = nullptr;
      bool lineShowing = false;
      // An open dialog without a line on screen does not count as talking. GetDialogState also
      // fills in the provider, which is not needed here.
      return player && gameplay && gameplay->GetDialogState(player, provider, lineShowing) && lineShowing;
    }
    case Condition::Item:
      return player && HasItem(player, c.name);
    case Condition::Checkpoint: {
      // What a checkpoint leaves: its data set among the live ones.
      std::string set = "checkpoint_" + c.name;
      // Data sets are looked up by hashed name, so the name is put in lower case first: "Camp"
      // becomes "checkpoint_camp".
      std::transform(set.begin(), set.end(), set.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
      return NSerialResource::GetInstance()->dataSets(NHashedString(set.c_str())) != nullptr;
    }
    case Condition::Var: {
      NDataComponent* data = player ? player->GetComponent<NDataComponent>() : nullptr;
      GenericData value;
      // A variable that is not set fails whatever the comparison, even one with zero, because the
      // value is compared only after it has been found.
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
      // With no entity of that name the condition is false, even for "health at most 0". A route
      // that waits for a foe to disappear needs Gone instead.
      return foe && NHealthInterface::Instance && NHealthInterface::Instance->GetStatus(foe, health) &&
             Compare(health.Health, c.compare, c.value);
    }
    case Condition::Gone:
      return Nearest(c.name) == nullptr;
    case Condition::Saved:
      return checkpointSaved_;
    case Condition::Dead: {
      NHealthInterface::Status health;
      // Either sign is enough. Health at zero or below covers the blow itself, and the two running
      // sequences cover the time after it, even if there is no player left to ask.
      return AnyRunning({"Death and Dying", "Game Over Card"}) ||
             (player && NHealthInterface::Instance && NHealthInterface::Instance->GetStatus(player, health) &&
              health.Health <= 0);
    }
    case Condition::Says: {
      NDialogConsumerComponent* listener = player ? player->GetComponent<NDialogConsumerComponent>() : nullptr;
      // Matches a part of the shown text without regard to case, so a route can quote a few words
      // of a longer line.
      return listener && ContainsNoCase(listener->Text.text, c.name);
    }
    case Condition::Drawn: {
      NRenderableComponent* renderable = player ? player->GetComponent<NRenderableComponent>() : nullptr;
      return renderable && renderable->GetVisibility();
    }
    case Condition::At:
      return StandsAt(c.name, float(c.x), float(c.y));
    case Condition::Popup: {
      // The front message is the one on screen.
      NPopupComponent* popup = player ? player->GetComponent<NPopupComponent>() : nullptr;
      return popup && popup->queue.size() > 0 && ContainsNoCase(popup->queue[0].text.text, c.name);
    }
  }
  return false;
}

// Finds the closest entity of the given name, ignoring case, or null when there is none. Foe and
// Gone both rest on it.
NEntity* RouteGame::Nearest(const std::string& name) {
  const NVec3 at = Position();
  NEntity* nearest = nullptr;
  float best = 0.0f;
  for (auto& entry : NEntityFactory::AllEntities) {
    NEntity* entity = entry.key;
    NNameComponent* named = entity->GetComponent<NNameComponent>();
    if (!named || strcasecmp(Text(named->name), name.c_str()) != 0) continue;
    NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
    // An entity without a position is taken to be where the player is. Its distance is 0, so it is
    // still found, and ahead of those farther off.
    const NVec3 p = spatial ? spatial->Game_Curr.Position : at;
    // The squared distance is enough for ordering and saves the root: 3 across and 4 down gives
    // 25.
    const float d = (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y);
    // Of two as near, the one made first, whatever their addresses.
    if (!nearest || d < best || (d == best && entity->CreationOrder < nearest->CreationOrder)) {
      nearest = entity;
      best = d;
    }
  }
  return nearest;
}

// Looks through all entities of the name, not just the nearest, since several may share it and one
// in place is enough. Unlike Nearest, it passes over entities without a position, as there is
// nothing to compare.
bool RouteGame::StandsAt(const std::string& name, float x, float y) {
  for (auto& entry : NEntityFactory::AllEntities) {
    NEntity* entity = entry.key;
    NNameComponent* named = entity->GetComponent<NNameComponent>();
    NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
    if (!named || !spatial || strcasecmp(Text(named->name), name.c_str()) != 0) continue;
    const NVec3 p = spatial->Game_Curr.Position;
    // One unit of slack on each axis, borders included: for x 100 anything from 99 to 101 will do.
    // An entity at rest need not sit on the exact coordinate the route gives.
    if (std::fabs(p.x - x) <= 1.0f && std::fabs(p.y - y) <= 1.0f) return true;
  }
  return false;
}

}  // namespace route
