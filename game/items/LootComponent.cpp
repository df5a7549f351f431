/*
 * Reads a loot table from the definition and turns it into spawned entities. DropLoot settles one
 * starting point, then for each opportunity draws a number, lets ChooseRoll map it to a roll and
 * hands the roll's drop to SpawnEntity, which builds, scatters and launches it. Choice, scatter
 * and launch all draw from the stream named by RNG, so adding, removing or reordering a draw
 * changes the results that follow.
 */
#include "game/items/LootComponent.h"

#include "engine/app/NBaseGame.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"

namespace {

struct LootNames {
  NHashedString rng{"RNG"};
  NHashedString opportunity{"Opportunity"};
  NHashedString roll{"Roll"};
  NHashedString drop{"Drop"};
  NHashedString weight{"Weight"};
  NHashedString attPoint{"AttPoint"};
  NHashedString radius{"Radius"};
  NHashedString velX{"VelX"};
  NHashedString velY{"VelY"};
  NHashedString velXRange{"VelXRange"};
  NHashedString velYRange{"VelYRange"};
};

const LootNames& LootNameSet() {
  static const LootNames names;
  return names;
}

void ReadFloat(NDefFileNode const& node, NHashedString key, float& field) {
  if (const NString* value = node.Keys(key)) field = value->GetFloat();
}

// A missing drop is reported on its first spawn of the run only: a table is
// rolled over and over, and one line says all there is to say.
void ReportMissingDrop(NString const& drop) {
  // Shared by all loot components, so a name that two tables use is still reported once.
  static NUtilMap<bool, NHashedString> reported;
  const NHashedString name = drop.GetHashed();
  if (reported(name)) return;
  reported.insert(true, name);
  NLog("LootComponent: no definition \"%s.ndd\" is found; the drop is skipped",
       PrintablePath(drop.text).c_str());
}

}  // namespace

LootComponent::LootComponent() = default;
LootComponent::~LootComponent() = default;

void LootComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                        bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  const LootNames& n = LootNameSet();
  if (const NString* rng = node.Keys(n.rng)) RNG = rng->GetHashed();
  for (const NDefFileNode& child : node.Children) {
    if (child.Name != n.opportunity) continue;
    LootOpportunity opportunity;
    for (const NDefFileNode& rollNode : child.Children) {
      if (rollNode.Name != n.roll) continue;
      LootRoll roll;
      roll.drop = rollNode.GetKeyValue(n.drop);
      roll.weight = rollNode.GetKeyValue(n.weight).GetFloat();
      opportunity.rolls.push(roll);
    }
    // Pushed even when it has no rolls; it then drops nothing.
    Opportunities.push(opportunity);
  }
  if (const NString* attPoint = node.Keys(n.attPoint)) AttPoint = attPoint->GetHashed();
  ReadFloat(node, n.radius, Radius);
  ReadFloat(node, n.velX, VelX);
  ReadFloat(node, n.velY, VelY);
  ReadFloat(node, n.velXRange, VelXRange);
  ReadFloat(node, n.velYRange, VelYRange);
}

NHashedString LootComponent::GetSerialDataTag() {
  static const NHashedString tag("Loot");
  return tag;
}

void LootComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

// Has to skip the same weights as ChooseRoll. Weights 3 and -1 total 3; subtracting would give 2
// and put part of the first roll's share out of reach.
float LootComponent::TotalWeight(LootOpportunity const& opportunity) {
  float total = 0.0f;
  for (const LootRoll& roll : opportunity.rolls)
    if (roll.weight > 0.0f) total += roll.weight;
  return total;
}

// Lays the weights end to end and returns the roll whose half-open span holds r. Weights 1, -2 and
// 3 give the spans [0,1), an empty one and [1,4), so r = 2.5 returns 2 and r = 1 also returns 2.
// If no weight is positive, or r reaches the total, the result is -1.
int LootComponent::ChooseRoll(LootOpportunity const& opportunity, float r) {
  float lower = 0.0f;
  for (unsigned i = 0; i < opportunity.rolls.size(); ++i) {
    const float weight = opportunity.rolls[i].weight > 0.0f ? opportunity.rolls[i].weight : 0.0f;
    if (lower <= r && r < lower + weight) return int(i);
    lower += weight;
  }
  return -1;
}

void LootComponent::DropLoot(NVec2* point) {
  NVec2 at(0.0f, 0.0f);
  // The sources exclude each other: a given point wins, then the entity's position if AttPoint is
  // unset, else the attachment point. With AttPoint set and no anim component, the origin stays.
  if (point) {
    at = *point;
  } else if (AttPoint == NHashedString()) {
    if (NSpatialComponent* spatial = Resolve<NSpatialComponent>(this))
      at = NVec2(spatial->Game_Curr.Position.x, spatial->Game_Curr.Position.y);
  } else if (NAnimComponent* anim = Resolve<NAnimComponent>(this)) {
    at = anim->GetAttachmentPosition(AttPoint);
  }

  NRNGComponent* rng = Resolve<NRNGComponent>(this);
  for (const LootOpportunity& opportunity : Opportunities) {
    const float total = TotalWeight(opportunity);
    // One draw per opportunity whatever it holds, so the stream stays in
    // step with the table.
    const float r = rng ? rng->GetFloat_1Exc(RNG) * total : 0.0f;
    // Without a random-number component r is 0, which picks the first roll with a positive weight.
    const int chosen = ChooseRoll(opportunity, r);
    if (chosen >= 0) SpawnEntity(opportunity.rolls[unsigned(chosen)].drop, at);
  }
}

NEntity* LootComponent::SpawnEntity(NString const& drop, NVec2 const& point) {
  if (drop.length <= 0) return nullptr;
  NBaseGame* game = NBaseGame::GetInstance();
  // Without a game object the plain file name is used, and further down the entity is not added to
  // any game.
  const NString file = game ? game->ResolveSource(drop + ".ndd") : drop + ".ndd";
  const NHashedString fileName = file.GetHashed();
  // Tested before building, so a table naming an absent definition costs a log line and not a
  // half-made entity.
  if (file.length <= 0 || NDefMgr::GetInstance()->GetDefMapRef(fileName).Null) {
    ReportMissingDrop(drop);
    return nullptr;
  }
  const NHashedString className = NEntityFactory::FindClassInDefinition(fileName, NEntity::StaticGetClassName());
  NEntity* entity = Cast<NEntity>(NEntityFactory::BuildEntity(fileName, className));
  if (!entity) return nullptr;
  if (game) game->AddDynamicEntity(entity);

  NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
  // An entity without a spatial component is still returned, already added to the game but neither
  // placed nor launched.
  if (!spatial) return entity;
  NRNGComponent* rng = Resolve<NRNGComponent>(this);
  NVec2 position = point;
  if (rng) {
    // Two draws scatter the entity around the point, one for the angle and one for the distance.
    // With Radius 40, u = 0.25 and f = 0.5 give a quarter turn and a distance of 20, so an offset
    // of about (0, 20).
    const float u = rng->GetFloat_1Exc(RNG);
    const float f = rng->GetFloat_0Exc(RNG);
    const float angle = u * kTwoPi;
    const float distance = Radius * f;
    position.x += distance * tcos(angle);
    position.y += distance * tsin(angle);
  }
  // Just x and y are written; z keeps the value the entity was built with.
  spatial->Game_Curr.Position.x = position.x;
  spatial->Game_Curr.Position.y = position.y;

  NVec2 velocity(VelX, VelY);
  if (NFacingComponent* facing = Resolve<NFacingComponent>(this)) {
    const NVec3 scalar = facing->GetFacingScalar();
    // Facing scales the base velocity before the random spread is added, so the spread stays
    // centered whichever way the dropper faces. VelX 50 with a scalar of -1 gives -50; VelXRange
    // 20 with m1 = 0.75 then adds -10 + 15 = 5, for -45.
    velocity.x *= scalar.x;
    velocity.y *= scalar.y;
  }
  if (rng) {
    const float m1 = rng->GetFloat_1Inc(RNG);
    const float m2 = rng->GetFloat_1Inc(RNG);
    velocity.x += -0.5f * VelXRange + VelXRange * m1;
    velocity.y += -0.5f * VelYRange + VelYRange * m2;
  }
  spatial->Game_Curr.Velocity = NVec3(velocity.x, velocity.y, 0.0f);
  // Comes after position and velocity are written, so that it runs on the final state.
  spatial->Init();
  return entity;
}
