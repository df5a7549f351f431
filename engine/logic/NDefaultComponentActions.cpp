// The engine's actions on an entity's components. Components of the physics
// are reached directly; those of later folders (presentation, gameplay)
// through their seams in the entity framework.

#include <cstdint>

#include "engine/core/math/NMathFtns.h"
#include "engine/entity/DamageInstance.h"
#include "engine/entity/NAIInterface.h"
#include "engine/entity/NDefinedComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/entity/NPresentationInterface.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDefaultActionCallbacks.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NLogicTokens.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"

namespace {

using Tokens = NUtilVector<NString>;

// What "initphysics" makes live.
constexpr float kPlainJumpHeight = 32.0f;
constexpr float kPlainJumpTime = 0.3f;

// The record a health action hands over: from the action's self, for the
// amount's integer field as it stands (a Float or Bool amount carries 0 there).
DamageInstance HealthRecord(NHandle self, const GenericData& amount) {
  // The causer is the action's self, not the entity named in the text: when self damages other,
  // the record names self as the source.
  DamageInstance record;
  record.Causer = self;
  record.Damage = amount.data.intValue;
  return record;
}

// The value of a word, or Int 0 when the text has no such word.
GenericData ValueOrZero(const Tokens& tokens, unsigned index, NHandle self, NHandle other) {
  // The length test has to come first: it keeps tokens[index] from being read past the end of a
  // short text.
  return index < tokens.size() ? NLogicCore::GetData(self, other, tokens[index]) : GenericData::MakeInt(0);
}

// The float of a value word when it is written as a Float, else fallback.
float FloatWord(const Tokens& tokens, unsigned index, NHandle self, NHandle other, float fallback) {
  // There is no length test here, so callers check tokens.size() first, as Act_AI does. The type
  // decides, not the magnitude: an Int 16 gives the fallback, a Float 16 gives 16.
  const GenericData value = NLogicCore::GetData(self, other, tokens[index]);
  return value.type == GenDataType::Float ? value.data.floatValue : fallback;
}

// a + b held to the int range.
int AddClamped(int a, int b) { return int(Clamp<int64_t>(int64_t(a) + int64_t(b), INT32_MIN, INT32_MAX)); }

}  // namespace

// A missing amount still reaches the health seam, as a record with Damage 0; only a missing seam
// or entity stops the call.
void NDefaultActionCallbacks::Act_Damage(const Tokens& tokens, NHandle self, NHandle other) {
  NHealthInterface* health = NHealthInterface::Instance;
  NEntity* entity = EntityAt(tokens, 1, self, other);
  if (!health || !entity) return;
  DamageInstance record = HealthRecord(self, ValueOrZero(tokens, 2, self, other));
  health->Damage(entity, record);
}

// The keywords are tried before the word is evaluated, so a variable named max or cap cannot serve
// as the amount. With no amount word the record carries 0 and Heal is still called.
void NDefaultActionCallbacks::Act_Heal(const Tokens& tokens, NHandle self, NHandle other) {
  NHealthInterface* health = NHealthInterface::Instance;
  NEntity* entity = EntityAt(tokens, 1, self, other);
  if (!health || !entity) return;
  GenericData amount = GenericData::MakeInt(0);
  if (KeywordAt(tokens, 2, "max") || KeywordAt(tokens, 2, "cap")) {
    int maximum = 0;
    if (!health->GetMaxHealth(entity, maximum)) return;
    // The record carries the whole maximum, not the part that is missing: with a maximum of 120
    // the amount is 120, whatever the current health.
    amount = GenericData::MakeInt(maximum);
  } else if (tokens.size() >= 3) {
    amount = NLogicCore::GetData(self, other, tokens[2]);
  }
  DamageInstance record = HealthRecord(self, amount);
  health->Heal(entity, record);
}

// The maximum moves before the heal, so the heal sees the new value. With a maximum of 100 and the
// words Self 20 max, SetMaxHealth gets 120, the words passed on become Self max, and Act_Heal asks
// for the maximum again.
void NDefaultActionCallbacks::Act_HealCap(const Tokens& tokens, NHandle self, NHandle other) {
  NHealthInterface* health = NHealthInterface::Instance;
  NEntity* entity = EntityAt(tokens, 1, self, other);
  if (!health || !entity) return;
  const GenericData change = ValueOrZero(tokens, 2, self, other);
  int maximum = 0;
  // AddClamped adds in 64 bits, so 2147483647 plus 1 stays 2147483647 instead of overflowing. When
  // the maximum cannot be read the change is skipped, but a heal that follows still runs.
  if (health->GetMaxHealth(entity, maximum))
    health->SetMaxHealth(entity, AddClamped(maximum, change.GetInt()));
  if (tokens.size() <= 3) return;
  // The rest is a heal whose amount is the fourth word: "max" there heals
  // to the new maximum.
  Tokens heal = tokens;
  // Dropping the change moves the amount from index 3 to index 2, where Act_Heal looks for it.
  // This needs a copy because tokens is const and belongs to the caller.
  heal.erase(2);
  Act_Heal(heal, self, other);
}

void NDefaultActionCallbacks::Act_Pickup(const Tokens&, NHandle self, NHandle other) {
  NRTTIBase* pickup = self;
  // Only the pickup is tested: when other does not cast to an entity, PickedUpBy still runs, with
  // a null taker.
  if (NInteractionInterface::Instance && pickup)
    NInteractionInterface::Instance->PickedUpBy(pickup, Cast<NEntity>(static_cast<NRTTIBase*>(other)));
}

void NDefaultActionCallbacks::Act_InitDialog(const Tokens& tokens, NHandle self, NHandle other) {
  NRTTIBase* provider = self;
  // Other is used only when the word is left out; a word that resolves to no entity ends the
  // action instead of falling back to other.
  NRTTIBase* consumer =
      tokens.size() >= 2 ? EntityAt(tokens, 1, self, other) : static_cast<NRTTIBase*>(other);
  if (NInteractionInterface::Instance && provider && consumer)
    NInteractionInterface::Instance->InitDialog(provider, consumer);
}

void NDefaultActionCallbacks::Act_Anim(const Tokens& tokens, NHandle self, NHandle other) {
  NPresentationInterface* presentation = NPresentationInterface::Instance;
  NEntity* entity = EntityAt(tokens, 1, self, other);
  if (!presentation || !entity) return;
  // The four words include the action name: play, stop and stopallandplay need a sequence at index
  // 3 and do nothing without it.
  const bool hasSequence = tokens.size() >= 4;
  const NHashedString sequence = NameAt(tokens, 3);
  if (KeywordAt(tokens, 2, "play")) {
    // A rate of -1 keeps the sequence's own rate.
    if (hasSequence) presentation->PlayAnimation(entity, sequence, false, -1.0f);
  } else if (KeywordAt(tokens, 2, "stop")) {
    if (hasSequence) presentation->StopAnimation(entity, sequence, true);
  } else if (KeywordAt(tokens, 2, "stopall")) {
    // Here index 3 is the rewind flag, true by default; stopallandplay has its flag at index 4,
    // false by default. Both are parsed from the word itself, so a variable name is not looked up.
    presentation->StopAllAnimations(entity, tokens.size() > 3 ? tokens[3].GetBool() : true);
  } else if (KeywordAt(tokens, 2, "stopallandplay")) {
    if (hasSequence)
      presentation->StopAllAnimationsAndPlay(entity, sequence,
                                             tokens.size() > 4 ? tokens[4].GetBool() : false);
  }
}

void NDefaultActionCallbacks::Act_Render(const Tokens& tokens, NHandle self, NHandle other) {
  NPresentationInterface* presentation = NPresentationInterface::Instance;
  NEntity* entity = EntityAt(tokens, 1, self, other);
  if (!presentation || !entity) return;
  // A missing or different word leaves the visibility as it was; there is no toggle.
  if (KeywordAt(tokens, 2, "enable"))
    presentation->SetRenderableVisibility(entity, true);
  else if (KeywordAt(tokens, 2, "disable"))
    presentation->SetRenderableVisibility(entity, false);
}

void NDefaultActionCallbacks::Act_Collision(const Tokens& tokens, NHandle self, NHandle other) {
  NCollisionComponent* collision = Resolve<NCollisionComponent>(EntityAt(tokens, 1, self, other));
  if (!collision) return;
  if (KeywordAt(tokens, 2, "enable"))
    collision->SetCollision(true);
  else if (KeywordAt(tokens, 2, "disable"))
    collision->SetCollision(false);
}

void NDefaultActionCallbacks::Act_InitPhysics(const Tokens& tokens, NHandle self, NHandle other) {
  NPhysicsComponent* physics = Resolve<NPhysicsComponent>(EntityAt(tokens, 1, self, other));
  if (!physics) return;
  float heights[1] = {kPlainJumpHeight};
  physics->InitConstants_DEPREC(0.0f, heights, 1, kPlainJumpTime, 1.0f, 0.0f);
}

void NDefaultActionCallbacks::Act_SetPhysConsts(const Tokens& tokens, NHandle self, NHandle other) {
  if (tokens.size() < 2) return;
  NPhysicsComponent* physics = NLogicCore::ResolveFromToken<NPhysicsComponent>(tokens[1], self, other);
  if (!physics) return;
  // Without a set word a default-constructed name is passed, and what that selects is left to the
  // component.
  physics->InitNamedConstantsSet(tokens.size() > 2 ? NameAt(tokens, 2) : NHashedString(), false);
}

void NDefaultActionCallbacks::Act_SuppressPhysics(const Tokens& tokens, NHandle self, NHandle) {
  NPhysicsComponent* physics = Resolve<NPhysicsComponent>(static_cast<NRTTIBase*>(self));
  // Que_CanMove reads this flag: once the word parses as true, that query answers false for self.
  // Without the word the current state stays.
  if (physics && tokens.size() >= 2) physics->bSuppressPhysics = tokens[1].GetBool();
}

void NDefaultActionCallbacks::Act_Rejump(const Tokens&, NHandle, NHandle other) {
  if (NPhysicsComponent* physics = Resolve<NPhysicsComponent>(static_cast<NRTTIBase*>(other)))
    physics->bAllowRejump = true;
}

void NDefaultActionCallbacks::Act_Rest(const Tokens&, NHandle self, NHandle other) {
  NCollisionInterface* primitive = Cast<NCollisionInterface>(static_cast<NRTTIBase*>(other));
  // The test applies only when other is a collision primitive; beside another kind of object self
  // rests unconditionally. A filter of 0x81 contains the 0x80 bit and lets self rest, 0x01 does
  // not.
  if (primitive && !(primitive->GetCollisionFilterType() & kCollisionFilterRest)) return;
  NRTTIBase* object = self;
  // The two steps are independent: an object without physics still has its shadow frozen, and
  // without the presentation seam physics is still disabled.
  if (NPhysicsComponent* physics = Resolve<NPhysicsComponent>(object)) physics->bPhysicsDisabled = true;
  if (NPresentationInterface::Instance && object)
    NPresentationInterface::Instance->SetShadowStatic(object, true);
}

void NDefaultActionCallbacks::Act_ZeroMovement(const Tokens&, NHandle self, NHandle) {
  NSpatialComponent* spatial = Resolve<NSpatialComponent>(static_cast<NRTTIBase*>(self));
  if (!spatial) return;
  // Both must be zero before Init copies the current state over the others, or the old motion
  // would be spread to them.
  spatial->Game_Curr.Velocity = NVec3(0.0f, 0.0f, 0.0f);
  spatial->Game_Curr.Acceleration = NVec3(0.0f, 0.0f, 0.0f);
  // Every state takes the current one, so nothing is drawn moving.
  spatial->Init();
}

void NDefaultActionCallbacks::Act_SetPalette(const Tokens& tokens, NHandle self, NHandle) {
  NRTTIBase* object = self;
  if (!NPresentationInterface::Instance || !object || tokens.size() < 2) return;
  NPresentationInterface::Instance->SetSubpalette(object, NameAt(tokens, 1),
                                                  KeywordAt(tokens, 2, "override"));
}

void NDefaultActionCallbacks::Act_AI(const Tokens& tokens, NHandle self, NHandle other) {
  NAIInterface* ai = NAIInterface::Instance;
  NEntity* entity = EntityAt(tokens, 1, self, other);
  if (!ai || !entity) return;
  // Walk and jump share one branch below; this flag tells them apart there, in the jump argument
  // of SetMoveAttempt and in deciding whether a distance is read.
  const bool walk = KeywordAt(tokens, 2, "walk");
  if (KeywordAt(tokens, 2, "choosebehavior")) {
    ai->ChooseBehavior(entity);
  } else if (walk || KeywordAt(tokens, 2, "jump")) {
    // The speed is needed; the direction word before it is only ever
    // "backward" or anything else (forward).
    if (tokens.size() < 5) return;
    // The move is built along the facing vector, so an entity without a facing component can
    // neither walk nor jump through this action.
    NFacingComponent* facing = Resolve<NFacingComponent>(entity);
    if (!facing) return;
    const float direction = KeywordAt(tokens, 3, "backward") ? -1.0f : 1.0f;
    // The words Self walk backward 2.5 with a facing vector of (1, 0, 0) give a scale of -2.5 and
    // a move of (-2.5, 0, 0). The speed is parsed from the word as text, unlike the distance,
    // which goes through GetData.
    const float scale = tokens[4].GetFloat() * direction;
    const NVec3 along = facing->GetFacingVector();
    const NVec3 move(along.x * scale, along.y * scale, along.z * scale);
    // Only a distance written as a Float counts; "16" is no distance.
    const float distance = walk && tokens.size() >= 6 ? FloatWord(tokens, 5, self, other, -1.0f) : -1.0f;
    // A distance of -1 stands for none given; a jump passes it even when a sixth word is present.
    ai->SetMoveAttempt(entity, move, !walk, distance);
  } else if (KeywordAt(tokens, 2, "stop")) {
    ai->SetMoveAttempt(entity, NVec3(0.0f, 0.0f, 0.0f), false, -1.0f);
  } else if (KeywordAt(tokens, 2, "turn")) {
    ai->Turn(entity);
  } else if (KeywordAt(tokens, 2, "wait")) {
    // A wait written as an integer waits 0.
    if (tokens.size() >= 4) ai->Wait(entity, FloatWord(tokens, 3, self, other, 0.0f));
  } else if (KeywordAt(tokens, 2, "runbehavior")) {
    if (tokens.size() >= 4) ai->RunBehavior(entity, NameAt(tokens, 3));
  } else if (KeywordAt(tokens, 2, "kill")) {
    ai->Kill(entity);
  }
}

void NDefaultActionCallbacks::Act_TryCollect(const Tokens&, NHandle self, NHandle other) {
  NInteractionInterface* interaction = NInteractionInterface::Instance;
  if (!interaction) return;
  bool selfCollectable = false, selfCollector = false, otherCollectable = false, otherCollector = false;
  NDefinedComponent* collected = interaction->GetCollectComponent(self, selfCollectable, selfCollector);
  NDefinedComponent* collector = interaction->GetCollectComponent(other, otherCollectable, otherCollector);
  // The seam reports both roles for each side, but one direction counts: self must be the
  // collectable and other the collector. Two objects that are only collectables do nothing to each
  // other.
  if (!collected || !collector || !selfCollectable || !otherCollector) return;
  static const NHashedString onCollected("OnCollected", false);
  // The event runs on self's component alone; other is handed along as its other and gets no event
  // here.
  collected->RunEvent(onCollected, self, other);
}
