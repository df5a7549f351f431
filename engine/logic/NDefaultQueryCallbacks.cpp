/*
 * Answers the engine's built-in queries by looking the name up in a table of handlers.
 * DefaultQuery fills TagMap on its first call, finds the handler, checks that the subsystem it
 * depends on is registered, and then runs it. Two booleans travel separately: the return value
 * says whether the query was claimed, result says what the answer is. The handlers only read
 * state, except that a roll draws from a random stream.
 */
#include "engine/logic/NDefaultQueryCallbacks.h"

#include "engine/entity/NAIInterface.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NRNGInterface.h"
#include "engine/entity/NSpawnInterface.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NLogicTokens.h"
#include "engine/physics/NPhysicsComponent.h"

NUtilMap<NQueryHandler, NHashedString> NDefaultQueryCallbacks::TagMap;

namespace {

using Tokens = NUtilVector<NString>;

// As for the actions: a name whose subsystem has not registered its seam is
// left to the game's callback.
bool QuerySubsystemPresent(NQueryHandler handler) {
  using Q = NDefaultQueryCallbacks;
  // The test goes by handler, not by name, so a second name for the same handler would be covered
  // too. A new handler that depends on a seam needs its own line here, or its name is claimed
  // while the seam is missing.
  if (handler == &Q::Que_CanSpawn) return NSpawnInterface::Instance != nullptr;
  if (handler == &Q::Que_FacingPlayer) return NAIInterface::Instance != nullptr;
  if (handler == &Q::Que_Roll) return NRNGInterface::Instance != nullptr;
  return true;
}

NPhysicsComponent* SelfPhysics(NHandle self) {
  return Resolve<NPhysicsComponent>(static_cast<NRTTIBase*>(self));
}

}  // namespace

void NDefaultQueryCallbacks::TryInitMap() {
  // A non-empty map counts as filled, so an entry inserted before the first call would keep the
  // engine's rows out.
  if (TagMap.size() != 0) return;
  struct Row {
    const char* name;
    NQueryHandler handler;
  };
  // clang-format off
  static const Row kRows[] = {
      {"data", &Que_Data},
      {"canspawn", &Que_CanSpawn},
      {"canmove", &Que_CanMove},
      {"facingplayer", &Que_FacingPlayer},
      {"grounded", &Que_Grounded},
      {"roll", &Que_Roll},
  };
  // clang-format on
  for (const Row& row : kRows) TagMap.insert(row.handler, NHashedString(row.name, false));
}

bool NDefaultQueryCallbacks::DefaultQuery(bool& result, const NHashedString& name,
                                          const NUtilVector<NString>& tokens, NHandle self, NHandle other) {
  TryInitMap();
  const NQueryHandler* handler = TagMap(name);
  if (!handler || !*handler || !QuerySubsystemPresent(*handler)) return false;
  // Result is written only once the query is claimed. A negative answer still returns true below,
  // which ends the chain.
  result = (*handler)(tokens, self, other);
  return true;
}

bool NDefaultQueryCallbacks::Que_Data(const Tokens& tokens, NHandle self, NHandle other) {
  return NLogicCore::QueryOperatorAt(tokens, 1, self, other);
}

bool NDefaultQueryCallbacks::Que_CanSpawn(const Tokens& tokens, NHandle self, NHandle) {
  NRTTIBase* object = self;
  // The count is parsed as text, so a variable name is not evaluated.
  const int count = tokens.size() >= 2 ? tokens[1].GetInt() : 1;
  return object && NSpawnInterface::Instance && NSpawnInterface::Instance->CanSpawn(object, count);
}

bool NDefaultQueryCallbacks::Que_CanMove(const Tokens&, NHandle self, NHandle) {
  NPhysicsComponent* physics = SelfPhysics(self);
  // An object without physics answers false, as it does in Que_Grounded.
  return physics && !physics->bSuppressPhysics;
}

bool NDefaultQueryCallbacks::Que_FacingPlayer(const Tokens&, NHandle self, NHandle) {
  NRTTIBase* object = self;
  return object && NAIInterface::Instance && NAIInterface::Instance->FacingPlayer(object);
}

bool NDefaultQueryCallbacks::Que_Grounded(const Tokens&, NHandle self, NHandle) {
  NPhysicsComponent* physics = SelfPhysics(self);
  return physics && physics->bGrounded;
}

bool NDefaultQueryCallbacks::Que_Roll(const Tokens& tokens, NHandle self, NHandle other) {
  if (tokens.size() != 4 || !NRNGInterface::Instance) return false;
  NEntity* entity = EntityAt(tokens, 1, self, other);
  float draw = 0.0f;
  // The entity is resolved before the draw, so a failed lookup leaves the stream alone. With a
  // draw of 0.25, a chance of 0.3 succeeds and one of 0.25 fails.
  if (!entity || !NRNGInterface::Instance->GetFloat_1Exc(entity, NameAt(tokens, 2), draw)) return false;
  // Strict: a chance of 0 never succeeds, one of 1 always does.
  return tokens[3].GetFloat() > draw;
}
