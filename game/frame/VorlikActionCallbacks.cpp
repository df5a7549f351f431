/*
 * Runs named script actions on the entities of the running game. ExtendedAction looks the name up
 * in TagMap, which it fills on first use, and calls the handler with the word list and the handles
 * self and other. Word 0 is the action's name and the arguments start at word 1, so handlers check
 * WordCount before they index. A handler that lacks a needed argument, component or running game
 * returns without acting. The functions in VorlikActionSlots may be null and are tested before
 * they are called.
 */
#include "game/frame/VorlikActionCallbacks.h"

#include <cstdlib>
#include <limits>

#include "engine/audio/NM2Tune.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NSeamCheck.h"
#include "engine/core/math/NLeading.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NLogicCore.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/actors/AttachmentInformantComponent.h"
#include "game/actors/CombatComponent.h"
#include "game/actors/CrawlComponent.h"
#include "game/frame/VorlikGame.h"
#include "game/items/EquipmentComponent.h"
#include "game/items/LootComponent.h"
#include "game/player/LivesComponent.h"
#include "game/player/PlayerBase.h"

// Every slot once: the list defines them and names them to the seam check.
#define VORLIK_ACTION_SLOTS(X)             \
  X(VorlikActionSlots, TeleportTarget)     \
  X(VorlikActionSlots, NewDoorTransition)  \
  X(VorlikActionSlots, GroupSet)           \
  X(VorlikActionSlots, GroupGet)           \
  X(VorlikActionSlots, SetEventLock)       \
  X(VorlikActionSlots, SetBGMusicOverride) \
  X(VorlikActionSlots, DestroyTerrain)

VORLIK_ACTION_SLOTS(TROV_SEAM_SLOT_DEFINE)

void VorlikActionSlots::ListSlots(NSeamReport& report) { VORLIK_ACTION_SLOTS(TROV_SEAM_SLOT_REPORT) }

#undef VORLIK_ACTION_SLOTS

NUtilMap<VorlikActionCallbacks::Handler, NHashedString> VorlikActionCallbacks::TagMap;

namespace {

using Words = NUtilVector<NString>;

// The number of words after the action's name.
int WordCount(Words const& words) { return words.size() > 0 ? int(words.size()) - 1 : 0; }

// Looks for a T on the object behind self; callers take null to mean that self has no such part.
template <typename T>
T* ActionOfSelf(NHandle self) {
  return Resolve<T>(static_cast<NRTTIBase*>(self));
}

// The word is a token that is resolved with self and other at hand, so an action can work on an
// entity other than self. The index is not checked here; callers check the word count first.
template <typename T>
T* OfToken(Words const& words, int index, NHandle self, NHandle other) {
  return NLogicCore::ResolveFromToken<T>(words[index], self, other);
}

// Reads the word through NLogicCore::GetData with self and other at hand, where calling GetFloat
// on the word itself would use its text alone.
float ValueOf(Words const& words, int index, NHandle self, NHandle other) {
  return NLogicCore::GetData(self, other, words[index]).GetFloat();
}


// The new motion is where the entity is drawn from, not blended into.
void SetVelocity(NSpatialComponent* spatial, NVec3 const& velocity) {
  spatial->Game_Curr.Velocity = velocity;
  spatial->Init();
}

void SetAcceleration(NSpatialComponent* spatial, NVec3 const& acceleration) {
  spatial->Game_Curr.Acceleration = acceleration;
  spatial->Init();
}

// An impact effect is skipped while self moves slower than 128 units a
// second in the plane; a self that cannot move always counts as fast.
bool TooSlowForImpact(NHandle self) {
  NSpatialComponent* spatial = ActionOfSelf<NSpatialComponent>(self);
  if (!spatial) return false;
  const NVec3& v = spatial->Game_Curr.Velocity;
  // Squares are compared, which saves the root: a velocity of (100, 60) gives 13600 and is too
  // slow, while (128, 0) gives exactly 16384 and counts as fast.
  return v.x * v.x + v.y * v.y < 16384.0f;
}

// A missing file is said once per name, not every time an event fires.
void LogMissingOnce(NUtilVector<NHashedString>& said, NString const& name, const char* what) {
  // Each caller keeps its own static list, so a tune and an effect that share a name are both
  // reported.
  const NHashedString key = name.GetHashed();
  for (size_t i = 0; i < said.size(); ++i)
    if (said[i] == key) return;
  said.push(key);
  NLog("Action: no %s \"%s\" found", what, PrintablePath(name.text).c_str());
}

}  // namespace

void VorlikActionCallbacks::TryInitMap() {
  if (TagMap.size() != 0) return;
  const struct {
    const char* name;
    Handler handler;
  } kRows[] = {
      {"teleport", &Act_Teleport},
      {"groupset", &Act_GroupSet},
      {"groupget", &Act_GroupGet},
      {"playsound", &Act_PlaySound},
      {"playfx", &Act_PlayFX},
      {"shake", &Act_Shake},
      {"setgrav", &Act_SetGrav},
      {"killvel", &Act_KillVel},
      {"setvel", &Act_SetVel},
      {"setacc", &Act_SetAcc},
      {"fakedelete", &Act_FakeDelete},
      {"reprop", &Act_HackRepropForPowerup},
      {"checkach", &Act_CheckAchievements},
      {"blowup", &Act_BlowUp},
      {"explode", &Act_BlowUp},
      {"equip", &Act_Equip},
      {"droploot", &Act_DropLoot},
      {"setattackrate", &Act_SetAttackRate},
      {"crawl", &Act_Crawl},
      {"zip", &Act_Zip},
      {"eventlock", &Act_EventLock},
      {"setnextthrow", &Act_SetNextAttachment},
      {"setnextatt", &Act_SetNextAttachment},
      {"setdeftarget", &Act_SetDefTarget},
      {"setbgmusicoverride", &Act_SetBGMusicOverride},
      {"setbgmusic", &Act_SetBGMusicOverride},
      {"oneup", &Act_OneUp},
  };
  // Several names share a handler: "blowup" and "explode", "setnextthrow" and "setnextatt",
  // "setbgmusicoverride" and "setbgmusic". A change to one of these handlers changes both names.
  for (const auto& row : kRows) TagMap[NHashedString(row.name)] = row.handler;
}

bool VorlikActionCallbacks::ExtendedAction(const NHashedString& name, const NUtilVector<NString>& words,
                                           NHandle self, NHandle other) {
  TryInitMap();
  const Handler* handler = TagMap(name);
  if (!handler || !*handler) return false;
  (*handler)(words, self, other);
  // True means that the name was known, not that the handler changed anything; a handler that gave
  // up early still counts as run.
  return true;
}

// The target is worked out first. Only when that succeeds are the dynamic entities cleared, the
// player hidden and the door transition started, so a failed lookup leaves all of these alone.
void VorlikActionCallbacks::Act_Teleport(Words const& words, NHandle self, NHandle /*other*/) {
  if (!VorlikActionSlots::TeleportTarget) return;
  NHashedString destination;
  // The destination is the second argument; when it is left out or "NULL", TeleportTarget receives
  // a default hashed string instead.
  if (WordCount(words) >= 2 && !(words[2] ^ "NULL")) destination = words[2].GetHashed();
  NHashedString map, entity;
  POINT room{0, 0};
  if (!VorlikActionSlots::TeleportTarget(self, destination, map, room, entity)) return;
  VorlikGame* game = VorlikGame::Running();
  if (game) {
    game->ClearDynamicEntities(false);
    if (NEntity* player = NLogicCore::GetEntityFromHandle(game->GetPlayerHandle()))
      if (NRenderableComponent* renderable = player->GetComponent<NRenderableComponent>())
        renderable->SetVisibility(false);
  }
  if (!VorlikActionSlots::NewDoorTransition) return;
  static const NHashedString kName("Door Transition");
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  // The subroutine under this name is finished before a new one is run under it, so that two door
  // transitions do not overlap.
  subroutines->FinishSubroutine(kName);
  if (NSubroutine* door = VorlikActionSlots::NewDoorTransition(map, room, entity))
    subroutines->RunSubroutine(door, kName, 0);
}

void VorlikActionCallbacks::Act_GroupSet(Words const& words, NHandle self, NHandle /*other*/) {
  if (WordCount(words) < 1 || !VorlikActionSlots::GroupSet) return;
  VorlikActionSlots::GroupSet(self, words[1].GetHashed());
}

void VorlikActionCallbacks::Act_GroupGet(Words const& words, NHandle self, NHandle /*other*/) {
  if (WordCount(words) < 1 || !VorlikActionSlots::GroupGet) return;
  VorlikActionSlots::GroupGet(self, words[1].GetHashed());
}

void VorlikActionCallbacks::Act_PlaySound(Words const& words, NHandle self, NHandle /*other*/) {
  const int n = WordCount(words);
  if (n < 1) return;
  NHashedString key;
  // The mode is the third argument, so a second one must be present although it is not read.
  // "unique" and "impact" pass the tune's own name to the synth as the key; otherwise the key
  // stays at its default.
  if (n >= 3) {
    if (words[3] ^ "unique") {
      key = words[1].GetHashed();
    } else if (words[3] ^ "impact") {
      key = words[1].GetHashed();
      if (TooSlowForImpact(self)) return;
    }
  }
  VorlikGame* game = VorlikGame::Running();
  if (!game) return;
  const NString tuneName = words[1];
  const NString path = game->ResolveSource(tuneName + ".nm2");
  if (path.length == 0) {
    static NUtilVector<NHashedString> said;
    LogMissingOnce(said, tuneName, "tune");
    return;
  }
  NStreamingAudio_NMS* synth = game->GetSynth();
  // Tested after the path, so a missing tune is logged even when there is no synth.
  if (!synth) return;
  const NM2Tune tune(path.text);
  synth->PlayTune(tune, key, NMSTU_Sound);
}

void VorlikActionCallbacks::Act_PlayFX(Words const& words, NHandle self, NHandle /*other*/) {
  const int n = WordCount(words);
  if (n < 1) return;
  // Taken before the build: the effect's own events may run actions over
  // the shared word list.
  const NString effectName = words[1];
  const bool random = n >= 2 && (words[2] ^ "random");
  VorlikGame* game = VorlikGame::Running();
  if (!game) return;
  const NString definition = game->ResolveSource(effectName + ".ndd");
  if (definition.length == 0) {
    static NUtilVector<NHashedString> said;
    LogMissingOnce(said, effectName, "effect");
    return;
  }
  NEntity* effect = NEntityFactory::BuildEntity<NEntity>(definition.GetHashed());
  if (!effect) return;
  // The effect is handed to the game before its position is worked out. If self or the effect has
  // no spatial component, the effect stays in the game at the position it was built with.
  game->AddDynamicEntity(effect);
  NSpatialComponent* from = ActionOfSelf<NSpatialComponent>(self);
  NSpatialComponent* to = effect->GetComponent<NSpatialComponent>();
  if (!from || !to) return;
  // Only x and y are taken from self; the effect keeps its own z.
  to->Game_Curr.Position.x = from->Game_Curr.Position.x;
  to->Game_Curr.Position.y = from->Game_Curr.Position.y;
  if (random) {
    NCollisionComponent* collision = ActionOfSelf<NCollisionComponent>(self);
    auto* box = collision ? dynamic_cast<NCollisionBox*>(collision->GetActivePrimitive()) : nullptr;
    if (box) {
      const float u = float(std::rand()) / 2147483648.0f;
      const float v = float(std::rand()) / 2147483648.0f;
      // The extents are scattered around the copied position: u = 0.5 adds nothing, and u = 0
      // moves the effect by the full extent to the negative side.
      to->Game_Curr.Position.x += (2.0f * u - 1.0f) * box->Extents.x;
      to->Game_Curr.Position.y += (2.0f * v - 1.0f) * box->Extents.y;
    }
  }
  // Comes last, so that Init sees the position with the random offset already added.
  to->Init();
}

void VorlikActionCallbacks::Act_Shake(Words const& words, NHandle self, NHandle /*other*/) {
  const int n = WordCount(words);
  // Self must have a camera component, yet the shake written below is a static of NCameraComponent
  // and not part of that one component.
  if (n < 2 || !ActionOfSelf<NCameraComponent>(self)) return;
  float xScale = 1.0f, yScale = 1.0f;
  // Tested before anything is written, so an impact that is too slow leaves the current shake as
  // it is.
  if (n >= 3 && (words[3] ^ "impact") && TooSlowForImpact(self)) return;
  // The amplitudes are read only as a pair: with four arguments both stay at 1, with five both are
  // set. They follow the mode word, so that word must be filled to reach them.
  if (n >= 5) {
    xScale = words[4].GetFloat();
    yScale = words[5].GetFloat();
  }
  NCameraComponent::ShakeState& shake = NCameraComponent::Shake;
  shake.intensity = words[1].GetFloat();
  shake.decayRate = words[2].GetFloat();
  shake.xAmplitude = xScale;
  shake.yAmplitude = yScale;
  shake.zFactor = 0.0f;
  shake.interval = 0.041666668f;
}

void VorlikActionCallbacks::Act_SetGrav(Words const& words, NHandle self, NHandle other) {
  if (WordCount(words) < 2) return;
  NSpatialComponent* spatial = OfToken<NSpatialComponent>(words, 1, self, other);
  if (!spatial) return;
  // The minus sign makes a positive number pull against WorldUp: if WorldUp is (0, 1, 0), a value
  // of 300 gives (0, -300, 0). The whole acceleration is replaced, so an earlier sideways part is
  // lost.
  SetAcceleration(spatial, NPhysicsGlobals::WorldUp * -words[2].GetFloat());
}

void VorlikActionCallbacks::Act_KillVel(Words const& words, NHandle self, NHandle other) {
  if (WordCount(words) < 1) return;
  if (NSpatialComponent* spatial = OfToken<NSpatialComponent>(words, 1, self, other))
    SetVelocity(spatial, NVec3(0.0f, 0.0f, 0.0f));
}

void VorlikActionCallbacks::Act_SetVel(Words const& words, NHandle self, NHandle other) {
  // Exactly three arguments are needed; with one more the action does nothing, just as with one
  // fewer.
  if (WordCount(words) != 3) return;
  NSpatialComponent* spatial = OfToken<NSpatialComponent>(words, 1, self, other);
  if (!spatial) return;
  // Both values are fetched before the velocity is written, so a word that refers to the entity's
  // own motion is read from the old state.
  const float vx = ValueOf(words, 2, self, other);
  const float vy = ValueOf(words, 3, self, other);
  SetVelocity(spatial, NVec3(vx, vy, 0.0f));
}

void VorlikActionCallbacks::Act_SetAcc(Words const& words, NHandle self, NHandle other) {
  if (WordCount(words) != 3) return;
  NSpatialComponent* spatial = OfToken<NSpatialComponent>(words, 1, self, other);
  if (!spatial) return;
  // Unlike in Act_SetVel, the numbers come from the text of the words and do not pass through
  // NLogicCore::GetData.
  SetAcceleration(spatial, NVec3(words[2].GetFloat(), words[3].GetFloat(), 0.0f));
}

// Nothing is destroyed here: the entity is hidden, stops colliding and drops out of basing, but
// goes on existing. The three components are handled separately, so an entity that lacks one still
// loses the others' effects.
void VorlikActionCallbacks::Act_FakeDelete(Words const& words, NHandle self, NHandle other) {
  if (WordCount(words) < 1) return;
  NEntity* entity = NLogicCore::ResolveEntityFromToken(words[1].GetHashed(false), self, other);
  if (!entity) return;
  if (auto* renderable = entity->GetComponent<NRenderableComponent>()) renderable->SetVisibility(false);
  if (auto* collision = entity->GetComponent<NCollisionComponent>()) collision->SetCollision(false);
  if (auto* basing = entity->GetComponent<NBasingComponent>()) {
    // Both flags are already false when the children are released, so the entity is no longer
    // marked as a possible parent at that moment.
    basing->CanBeParent = false;
    basing->CanBeChild = false;
    basing->TryUnbaseChildren(true);
  }
}

void VorlikActionCallbacks::Act_HackRepropForPowerup(Words const& /*words*/, NHandle /*self*/, NHandle /*other*/) {
  VorlikGame* game = VorlikGame::Running();
  // Works on the running game's player whatever self and other are, and does nothing when the
  // player entity is not a PlayerBase.
  if (auto* player = game ? dynamic_cast<PlayerBase*>(game->PlayerEntity) : nullptr) player->SetUpPhysComp();
}

void VorlikActionCallbacks::Act_CheckAchievements(Words const& words, NHandle /*self*/, NHandle /*other*/) {
  // Without an argument an empty name is passed on, so the check is still made while a game runs.
  if (VorlikGame* game = VorlikGame::Running())
    game->CheckAchievements(WordCount(words) >= 1 ? words[1] : NString());
}

void VorlikActionCallbacks::Act_BlowUp(Words const& words, NHandle self, NHandle other) {
  const int n = WordCount(words);
  if (n < 1) return;
  NSpatialComponent* spatial = OfToken<NSpatialComponent>(words, 1, self, other);
  if (!spatial) return;
  // The radius is 40 units when the second argument is left out; otherwise it may be any word that
  // ValueOf can read.
  const float radius = n >= 2 ? ValueOf(words, 2, self, other) : 40.0f;
  if (!VorlikActionSlots::DestroyTerrain) return;
  // The centre is the entity's present position with z dropped, since the terrain is destroyed in
  // the plane.
  const NVec3& p = spatial->Game_Curr.Position;
  VorlikActionSlots::DestroyTerrain(NVec2(p.x, p.y), radius, true);
}

void VorlikActionCallbacks::Act_Equip(Words const& words, NHandle self, NHandle other) {
  if (WordCount(words) < 3) return;
  EquipmentComponent* equipment = OfToken<EquipmentComponent>(words, 1, self, other);
  if (!equipment) return;
  GenericData item;
  // The item may be written out or held in a variable of self or other, whereas the second
  // argument is hashed as it stands.
  NLogicCore::GetDataFromLiteralOrVariable(self, other, words[3], item);
  const NString name = item.GetString();
  equipment->Equip(words[2].GetHashed(), name);
  // The player is told how to use an item the game's strings describe.
  VorlikGame* game = VorlikGame::Running();
  // Equipping works for any entity the token resolves to, but only equipment owned by the player
  // brings the message.
  if (game && game->PlayerEntity && equipment->Owner == game->PlayerEntity)
    game->TellPlayer("Equipped", name.GetHashed());
}

void VorlikActionCallbacks::Act_DropLoot(Words const& /*words*/, NHandle self, NHandle /*other*/) {
  if (LootComponent* loot = ActionOfSelf<LootComponent>(self)) loot->DropLoot(nullptr);
}

void VorlikActionCallbacks::Act_SetAttackRate(Words const& words, NHandle self, NHandle other) {
  if (WordCount(words) < 1) return;
  NAnimComponent* anim = ActionOfSelf<NAnimComponent>(self);
  if (!anim) return;
  // Only a float value carries a rate: "2" is an integer and sets 0.
  const GenericData value = NLogicCore::GetData(self, other, words[1]);
  // Any other type gives 0 as well, and that 0 is still written to the sequences below rather than
  // leaving their rates alone.
  const float rate = value.type == GenDataType::Float ? value.data.floatValue : 0.0f;
  static const NHashedString kSequences[] = {
      NHashedString("AttackHighWindup"),     NHashedString("AttackHigh"),
      NHashedString("AttackHighCooldown"),   NHashedString("AttackLow"),
      NHashedString("AIR_AttackHighWindup"), NHashedString("AIR_AttackHigh"),
      NHashedString("AIR_AttackHighCooldown"),
  };
  // Windup, strike and cooldown get the same rate, on the ground and in the air, so one call
  // changes the whole attack and not only the strike.
  for (const NHashedString& sequence : kSequences) anim->SetRate(sequence, rate);
}

void VorlikActionCallbacks::Act_Crawl(Words const& words, NHandle self, NHandle /*other*/) {
  CrawlComponent* crawl = ActionOfSelf<CrawlComponent>(self);
  if (!crawl) return;
  const bool anywhere = WordCount(words) >= 1 && (words[1] ^ "anywhere");
  // The two flags are always opposites: "crawl" alone calls StartCrawling(true, false), and "crawl
  // anywhere" calls StartCrawling(false, true).
  crawl->StartCrawling(!anywhere, anywhere);
}

// Sends the entity named by the first argument towards the player. NLeading::Lead works out the
// velocity from both positions, both velocities and the given speed, and the result replaces the
// entity's present velocity.
void VorlikActionCallbacks::Act_Zip(Words const& words, NHandle self, NHandle other) {
  if (WordCount(words) != 3) return;
  NSpatialComponent* spatial = OfToken<NSpatialComponent>(words, 1, self, other);
  VorlikGame* game = VorlikGame::Running();
  NEntity* player = game ? NLogicCore::GetEntityFromHandle(game->GetPlayerHandle()) : nullptr;
  NSpatialComponent* target = player ? player->GetComponent<NSpatialComponent>() : nullptr;
  // Both ends are needed, so nothing moves while there is no running game or the player has no
  // spatial component.
  if (!spatial || !target) return;
  const float speed = ValueOf(words, 2, self, other);
  // Scales the player's velocity before the aim is worked out: 0 treats the player as standing
  // still, 1 uses the full velocity, and 0.5 turns (80, 0) into (40, 0).
  const float lead = ValueOf(words, 3, self, other);
  // These are references into the live state, so the aim must be complete before SetVelocity
  // overwrites the velocity it is worked out from.
  const SpatialState& s = spatial->Game_Curr;
  const SpatialState& t = target->Game_Curr;
  const NVec2 aim = NLeading::Lead(NVec2(s.Position.x, s.Position.y), NVec2(s.Velocity.x, s.Velocity.y),
                                   NVec2(t.Position.x, t.Position.y),
                                   NVec2(lead * t.Velocity.x, lead * t.Velocity.y), speed);
  SetVelocity(spatial, NVec3(aim.x, aim.y, 0.0f));
}

void VorlikActionCallbacks::Act_EventLock(Words const& words, NHandle /*self*/, NHandle /*other*/) {
  if (WordCount(words) < 1 || !VorlikActionSlots::SetEventLock) return;
  VorlikActionSlots::SetEventLock(words[1].GetBool());
}

void VorlikActionCallbacks::Act_SetNextAttachment(Words const& words, NHandle self, NHandle other) {
  if (WordCount(words) < 2) return;
  NEntity* entity = NLogicCore::ResolveEntityFromToken(words[1].GetHashed(false), self, other);
  auto* informant = entity ? entity->GetComponent<AttachmentInformantComponent>() : nullptr;
  if (!informant) return;
  // The handle passed along is that of the entity the token resolved to, which need not be self.
  informant->SetNextEntity(words[2], entity->GetHandle(), ThrowType_Normal);
}

void VorlikActionCallbacks::Act_SetDefTarget(Words const& words, NHandle self, NHandle other) {
  if (WordCount(words) < 2) return;
  CombatComponent* combat = OfToken<CombatComponent>(words, 1, self, other);
  NEntity* target = NLogicCore::ResolveEntityFromToken(words[2].GetHashed(false), self, other);
  // Both must resolve before anything is written; a target that is not found leaves the earlier
  // default in place.
  if (!combat || !target) return;
  // The target is kept as a handle rather than as a pointer to the entity.
  combat->DefaultTargetEnemy = target->GetHandle();
}

void VorlikActionCallbacks::Act_SetBGMusicOverride(Words const& words, NHandle /*self*/, NHandle /*other*/) {
  VorlikGame* game = VorlikGame::Running();
  if (!game || !VorlikActionSlots::SetBGMusicOverride) return;
  const NHandle player = game->GetPlayerHandle();
  // The override is set on the player whichever entity fired the action, so without a player there
  // is nothing to set it on.
  if (player.IsNull()) return;
  // Without an argument the slot is still called, with an empty name.
  VorlikActionSlots::SetBGMusicOverride(player, WordCount(words) >= 1 ? words[1] : NString());
}

void VorlikActionCallbacks::Act_OneUp(Words const& words, NHandle self, NHandle other) {
  const int n = WordCount(words);
  if (n < 1) return;
  LivesComponent* lives = OfToken<LivesComponent>(words, 1, self, other);
  if (!lives) return;
  // A missing count means one life; a negative one takes lives away.
  const int64_t count = n == 1 ? 1 : words[2].GetInt();
  // Negative totals are allowed; only the integer's own limits bound them.
  const int64_t total = int64_t(lives->Lives) + count;
  // The sum is made in 64 bits and then held within the 32-bit range: 2147483647 lives plus 1
  // gives 2147483648, which is stored as 2147483647 instead of wrapping to a negative number.
  lives->Lives = int32_t(total > std::numeric_limits<int32_t>::max()   ? std::numeric_limits<int32_t>::max()
                         : total < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                                        : total);
}
