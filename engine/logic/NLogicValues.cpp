// Entity tokens and values: how the words of action and query texts become
// entities, components and GenericData.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NTagComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NNestedScratch.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"

namespace {

// Interned once without case, so a token in any case compares by id.
#define LOGIC_WORD(Function, Text)                \
  const NHashedString& Function() {               \
    static const NHashedString name(Text, false); \
    return name;                                  \
  }
LOGIC_WORD(SelfWord, "Self")
LOGIC_WORD(ContextWord, "Context")
LOGIC_WORD(OtherWord, "Other")
LOGIC_WORD(PlayerWord, "Player")
LOGIC_WORD(WorldWord, "World")
LOGIC_WORD(EnemyWord, "Enemy")
LOGIC_WORD(FriendWord, "Friend")
LOGIC_WORD(FriendlyWord, "Friendly")
LOGIC_WORD(TrueWord, "True")
LOGIC_WORD(FalseWord, "False")
LOGIC_WORD(PlayerXProxWord, "playerxprox")
LOGIC_WORD(PlayerYProxWord, "playeryprox")
LOGIC_WORD(PlayerXDiffWord, "playerxdiff")
LOGIC_WORD(PlayerYDiffWord, "playerydiff")
LOGIC_WORD(DistToWallWord, "disttowall")
LOGIC_WORD(PlayerAwareWord, "playeraware")
LOGIC_WORD(FootSpeedWord, "footspeed")
LOGIC_WORD(FacingXWord, "facingx")
LOGIC_WORD(FacingYWord, "facingy")
#undef LOGIC_WORD

constexpr float kWallTraceDistance = 256.0f;
constexpr uint32_t kWallTraceFlags = SweepFlagBlockersOnly;
constexpr uint32_t kWallTraceMask = kCollisionFilterTiles;
constexpr float kAwareTraceDistance = 128.0f;
constexpr uint32_t kAwareTraceFlags = SweepFlagStopAtHit;
constexpr uint32_t kAwareTraceMask = kCollisionFilterTiles | 0x100u;

// The running game's player entity, or null. A game object is never made
// here: without one there is no player.
NEntity* PlayerEntity() {
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  return game ? NLogicCore::GetEntityFromHandle(game->GetPlayerHandle()) : nullptr;
}

// The leading base-10 integer, held to the int range as a 32-bit reader
// holds it.
int32_t LeadingInt(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

// Where self stands and which way it faces, with the primitive it traces
// with; false when one of them is missing.
struct Trace {
  NCollisionInterface* primitive = nullptr;
  NVec3 start;
  NVec3 end;
};

bool PrepareTrace(NHandle self, NHandle other, float distance, Trace& trace) {
  NRTTIBase* object = self;
  NSpatialComponent* spatial = Resolve<NSpatialComponent>(object);
  NFacingComponent* facing = Resolve<NFacingComponent>(object);
  NCollisionComponent* collision = Resolve<NCollisionComponent>(object);
  if (!spatial || !facing || !collision) return false;
  // The entity may name its trace primitive in a variable; a word nothing
  // else answers for evaluates to itself, so "TracePrimitive" is the name
  // by default.
  static const NString traceWord("TracePrimitive");
  GenericData chosen;
  NLogicCore::GetDataFromLiteralOrVariable(self, other, traceWord, chosen);
  NHashedString name = collision->GetActivePrimitiveName();
  if (chosen.type == GenDataType::String)
    name = chosen.data.string.GetHashed(false);
  else if (chosen.type == GenDataType::HashedString)
    name = chosen.data.hashedString;
  trace.primitive = collision->GetPrimitiveByName(name);
  if (!trace.primitive) return false;
  trace.start = spatial->GetPosition();
  trace.end = trace.start + facing->GetFacingVector() * distance;
  return true;
}

// Result lists kept for the whole run, one per nesting level, so that traces
// do not allocate once the lists have grown.
NNestedScratch<NCollisionResult>& WallResults() {
  static NNestedScratch<NCollisionResult> results;
  return results;
}
NNestedScratch<NCollisionResult>& AwareResults() {
  static NNestedScratch<NCollisionResult> results;
  return results;
}

bool DistanceToWall(NHandle self, NHandle other, GenericData& out) {
  NNestedScratch<NCollisionResult>::Lease results(WallResults());
  Trace trace;
  if (!PrepareTrace(self, other, kWallTraceDistance, trace)) return false;
  const bool clear = NCollisionSpace::GetInstance()->Sweep(*results, trace.primitive, trace.start, trace.end,
                                                           kWallTraceFlags, kWallTraceMask);
  out = GenericData::MakeFloat(clear || results->empty() ? kWallTraceDistance
                                                         : kWallTraceDistance * (*results)[0].T);
  return true;
}

bool PlayerAware(NHandle self, NHandle other, GenericData& out) {
  NNestedScratch<NCollisionResult>::Lease results(AwareResults());
  Trace trace;
  if (!PrepareTrace(self, other, kAwareTraceDistance, trace)) return false;
  const bool clear = NCollisionSpace::GetInstance()->Sweep(*results, trace.primitive, trace.start, trace.end,
                                                           kAwareTraceFlags, kAwareTraceMask);
  bool aware = false;
  if (!clear && !results->empty()) {
    // An ownerless primitive with no player about is not the player.
    NEntity* player = PlayerEntity();
    aware = player && NLogicCore::GetEntityFromHandle((*results)[0].Hit) == player;
  }
  out = GenericData::MakeBool(aware);
  return true;
}

// The computed words; false, with out untouched, when the text is none of
// them or an input is missing.
bool ComputedWord(NHashedString word, NHandle self, NHandle other, GenericData& out) {
  const bool playerWord = word == PlayerXProxWord() || word == PlayerYProxWord() ||
                          word == PlayerXDiffWord() || word == PlayerYDiffWord();
  if (playerWord) {
    NSpatialComponent* own = Resolve<NSpatialComponent>(static_cast<NRTTIBase*>(self));
    NSpatialComponent* player = Resolve<NSpatialComponent>(PlayerEntity());
    if (!own || !player) return false;
    const NVec3 a = own->GetPosition();
    const NVec3 b = player->GetPosition();
    float value = 0.0f;
    if (word == PlayerXProxWord()) value = std::fabs(a.x - b.x);
    if (word == PlayerYProxWord()) value = std::fabs(a.y - b.y);
    if (word == PlayerXDiffWord()) value = a.x - b.x;
    if (word == PlayerYDiffWord()) value = a.y - b.y;
    out = GenericData::MakeFloat(value);
    return true;
  }
  if (word == DistToWallWord()) return DistanceToWall(self, other, out);
  if (word == PlayerAwareWord()) return PlayerAware(self, other, out);
  if (word == FacingXWord() || word == FacingYWord()) {
    NFacingComponent* facing = Resolve<NFacingComponent>(static_cast<NRTTIBase*>(self));
    if (!facing) return false;
    const NVec3 v = facing->GetFacingVector();
    out = GenericData::MakeFloat(word == FacingXWord() ? v.x : v.y);
    return true;
  }
  if (word == FootSpeedWord()) {
    NPhysicsComponent* physics = Resolve<NPhysicsComponent>(static_cast<NRTTIBase*>(self));
    if (!physics) return false;
    out = GenericData::MakeFloat(physics->MOVEMENT_SPEED);
    return true;
  }
  return false;
}

bool IsComputedWord(NHashedString word) {
  return word == PlayerXProxWord() || word == PlayerYProxWord() || word == PlayerXDiffWord() ||
         word == PlayerYDiffWord() || word == DistToWallWord() || word == PlayerAwareWord() ||
         word == FootSpeedWord() || word == FacingXWord() || word == FacingYWord();
}

}  // namespace

NEntity* NLogicCore::ResolveEntityFromToken(NHashedString token, NHandle self, NHandle other) {
  if (token == SelfWord() || token == ContextWord()) return GetEntityFromHandle(self);
  if (token == OtherWord()) return GetEntityFromHandle(other);
  if (token == PlayerWord()) return PlayerEntity();
  if (token == WorldWord()) return nullptr;
  // These test the other entity rather than search for one; without
  // allegiance components on both sides it is taken unchecked.
  const bool enemyWord = token == EnemyWord();
  if (enemyWord || token == FriendWord() || token == FriendlyWord()) {
    NEntity* otherEntity = GetEntityFromHandle(other);
    NEntity* selfEntity = GetEntityFromHandle(self);
    bool enemy = false, friendly = false;
    NInteractionInterface* gameplay = NInteractionInterface::Instance;
    if (otherEntity && selfEntity && gameplay &&
        gameplay->CompareAllegiance(selfEntity, otherEntity, enemy, friendly))
      return (enemyWord ? enemy : friendly) ? otherEntity : nullptr;
    return otherEntity;
  }
  return NTagComponent::FindFirstWithTag(token);
}

void NLogicCore::GetDataFromLiteralOrVariable(NHandle self, NHandle other, const NString& text,
                                              GenericData& out) {
  const char* chars = text.text ? text.text : "";
  const char first = chars[0];
  if ((first >= '0' && first <= '9') || first == '-') {
    if (std::strchr(chars, '.'))
      out = GenericData::MakeFloat(float(std::strtod(chars, nullptr)));
    else
      out = GenericData::MakeInt(LeadingInt(chars));
    return;
  }
  if (first == '\'' || first == '"') {
    out = GenericData::MakeString(text.length > 1 ? NString(chars + 1, text.length - 2) : NString());
    return;
  }
  const NHashedString word = text.GetHashed(false);
  if (word == TrueWord()) {
    out = GenericData::MakeBool(true);
    return;
  }
  if (word == FalseWord()) {
    out = GenericData::MakeBool(false);
    return;
  }
  if (IsComputedWord(word)) {
    ComputedWord(word, self, other, out);
    return;
  }
  if (NEntity* entity = ResolveEntityFromToken(word, self, other)) {
    out = GenericData::MakeHandle(entity->GetHandle());
    return;
  }
  if (static_cast<NRTTIBase*>(self) && GetDataFromHandle(self, word, out)) return;
  if (static_cast<NRTTIBase*>(other) && GetDataFromHandle(other, word, out)) return;
  if (NEntity* player = PlayerEntity())
    if (GetDataFromHandle(player->GetHandle(), word, out)) return;
  out = GenericData::MakeString(text);
}

GenericData NLogicCore::GetData(NHandle self, NHandle other, const NString& text) {
  GenericData out;
  GetDataFromLiteralOrVariable(self, other, text, out);
  return out;
}
