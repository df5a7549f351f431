// The engine's action table and dispatcher, and the actions on entity
// variables and on the flow of a level.

#include "engine/logic/NDefaultActionCallbacks.h"

#include <strings.h>

#include "engine/entity/NAIInterface.h"
#include "engine/entity/NCheckpointComponent.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/entity/NSpawnInterface.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NLogicTokens.h"
#include "engine/logic/NScriptComponent.h"
#include "engine/logic/NTimerComponent.h"

// Maps an interned action name to its handler. It starts empty and is filled by the first
// DefaultAction call; an empty map is also the sign that filling is still to be done.
NUtilMap<NActionHandler, NHashedString> NDefaultActionCallbacks::TagMap;

namespace {

using Tokens = NUtilVector<NString>;
using DataOperation = bool (*)(NHandle, NHashedString, const GenericData&);

// <entity> <variable> <value>: all three words are needed.
template <DataOperation Operation>
void VariableAction(const Tokens& tokens, NHandle self, NHandle other) {
  // The arguments sit at indices 1 to 3, so three words need a size of at least 4. A shorter
  // action is dropped without effect.
  if (tokens.size() < 4) return;
  // The value is evaluated against the action's self and other, not against the entity whose
  // variable is changed.
  const GenericData value = NLogicCore::GetData(self, other, tokens[3]);
  NEntity* entity = EntityAt(tokens, 1, self, other);
  // The operation's bool answer is dropped, so the caller does not learn whether a variable was
  // changed.
  Operation(NRTTIBase::GetHandle(entity), NameAt(tokens, 2), value);
}

// Whether the subsystem that answers for the handler has registered its
// seam. Until it has, the name is left to the game's callbacks instead of
// being swallowed by a handler that could do nothing.
bool ActionSubsystemPresent(NActionHandler handler) {
  using A = NDefaultActionCallbacks;
  // Handlers are told apart by address, so aliases that share a handler share its test. A new
  // handler that relies on one of these interfaces needs an entry here, or it falls through to the
  // final true and claims its name even while the interface is absent.
  if (handler == &A::Act_Damage || handler == &A::Act_Heal || handler == &A::Act_HealCap)
    return NHealthInterface::Instance != nullptr;
  if (handler == &A::Act_Spawn || handler == &A::Act_Respawn) return NSpawnInterface::Instance != nullptr;
  if (handler == &A::Act_Pickup || handler == &A::Act_InitDialog || handler == &A::Act_TryCollect)
    return NInteractionInterface::Instance != nullptr;
  if (handler == &A::Act_AI) return NAIInterface::Instance != nullptr;
  return true;
}

}  // namespace

void NDefaultActionCallbacks::TryInitMap() {
  // Makes repeated calls cheap, since DefaultAction comes through here every time.
  if (TagMap.size() != 0) return;
  struct Row {
    const char* name;
    NActionHandler handler;
  };
  // Several names may lead to one handler, as "add" and "inc" do, but each name appears in one row
  // only.
  static const Row kRows[] = {
      {"add", &Act_Inc},
      {"inc", &Act_Inc},
      {"sub", &Act_Dec},
      {"dec", &Act_Dec},
      {"min", &Act_Min},
      {"max", &Act_Max},
      {"mul", &Act_Mul},
      {"div", &Act_Div},
      {"cs", &Act_CS},
      {"set", &Act_CS},
      {"init", &Act_Init},
      {"clear", &Act_Clear},
      {"damage", &Act_Damage},
      {"heal", &Act_Heal},
      {"healcap", &Act_HealCap},
      {"delete", &Act_Delete},
      {"pickup", &Act_Pickup},
      {"initdialog", &Act_InitDialog},
      {"spawn", &Act_Spawn},
      {"rest", &Act_Rest},
      {"run", &Act_RunFunction},
      {"runscript", &Act_RunFunction},
      {"runfunction", &Act_RunFunction},
      {"timer", &Act_Timer},
      {"anim", &Act_Anim},
      {"render", &Act_Render},
      {"collision", &Act_Collision},
      {"initphysics", &Act_InitPhysics},
      {"zeromovement", &Act_ZeroMovement},
      {"respawn", &Act_Respawn},
      {"checkpoint", &Act_Checkpoint},
      {"rejump", &Act_Rejump},
      {"setpal", &Act_SetPalette},
      {"ai", &Act_AI},
      {"trycollect", &Act_TryCollect},
      {"suppressphysics", &Act_SuppressPhysics},
      {"setphysconsts", &Act_SetPhysConsts},
  };
  for (const Row& row : kRows) TagMap.insert(row.handler, NHashedString(row.name, false));
}

// Answers whether the name was claimed, not whether anything happened: a handler that returns
// early for too few words still yields true. False leaves the name for others to handle.
bool NDefaultActionCallbacks::DefaultAction(const NHashedString& name, const NUtilVector<NString>& tokens,
                                            NHandle self, NHandle other) {
  TryInitMap();
  const NActionHandler* handler = TagMap(name);
  // The order matters: the pointer from the map is tested before it is read, and the handler
  // itself before its subsystem is looked up.
  if (!handler || !*handler || !ActionSubsystemPresent(*handler)) return false;
  (*handler)(tokens, self, other);
  return true;
}

// This and the next seven actions differ just in the NLogicCore function given as template
// argument; the word count and evaluation rules of VariableAction hold for them all.
void NDefaultActionCallbacks::Act_Inc(const Tokens& tokens, NHandle self, NHandle other) {
  VariableAction<&NLogicCore::IncDataFromHandle>(tokens, self, other);
}

void NDefaultActionCallbacks::Act_Dec(const Tokens& tokens, NHandle self, NHandle other) {
  VariableAction<&NLogicCore::DecDataFromHandle>(tokens, self, other);
}

void NDefaultActionCallbacks::Act_Min(const Tokens& tokens, NHandle self, NHandle other) {
  VariableAction<&NLogicCore::MinDataFromHandle>(tokens, self, other);
}

void NDefaultActionCallbacks::Act_Max(const Tokens& tokens, NHandle self, NHandle other) {
  VariableAction<&NLogicCore::MaxDataFromHandle>(tokens, self, other);
}

void NDefaultActionCallbacks::Act_Mul(const Tokens& tokens, NHandle self, NHandle other) {
  VariableAction<&NLogicCore::MulDataFromHandle>(tokens, self, other);
}

void NDefaultActionCallbacks::Act_Div(const Tokens& tokens, NHandle self, NHandle other) {
  VariableAction<&NLogicCore::DivDataFromHandle>(tokens, self, other);
}

void NDefaultActionCallbacks::Act_CS(const Tokens& tokens, NHandle self, NHandle other) {
  VariableAction<&NLogicCore::CreateSetDataFromHandle>(tokens, self, other);
}

void NDefaultActionCallbacks::Act_Init(const Tokens& tokens, NHandle self, NHandle other) {
  VariableAction<&NLogicCore::InitDataFromHandle>(tokens, self, other);
}

void NDefaultActionCallbacks::Act_Clear(const Tokens& tokens, NHandle self, NHandle other) {
  // Needs an entity word but no variable name, and does nothing when no entity is found.
  if (NEntity* entity = EntityAt(tokens, 1, self, other))
    NLogicCore::ClearDataFromHandle(entity->GetHandle());
}

void NDefaultActionCallbacks::Act_RunFunction(const Tokens& tokens, NHandle self, NHandle other) {
  // Protects the direct read of tokens[2], the function name, further down.
  if (tokens.size() < 3) return;
  NScriptComponent* script = Resolve<NScriptComponent>(EntityAt(tokens, 1, self, other));
  // The function runs for the action's own self and other, not for the
  // entity that holds it.
  if (script) script->RunFunction(tokens[2], self, other);
}

void NDefaultActionCallbacks::Act_Timer(const Tokens& tokens, NHandle self, NHandle other) {
  // The words are entity, command and timer name, in that order, and all three are required.
  if (tokens.size() < 4) return;
  NTimerComponent* timers = Resolve<NTimerComponent>(EntityAt(tokens, 1, self, other));
  if (!timers) return;
  const NHashedString timer = NameAt(tokens, 3);
  // "start" and "restart" differ only in the flag passed to StartTimer. A command that matches
  // none of the words in this chain does nothing.
  if (KeywordAt(tokens, 2, "start"))
    timers->StartTimer(timer, false);
  else if (KeywordAt(tokens, 2, "restart"))
    timers->StartTimer(timer, true);
  else if (KeywordAt(tokens, 2, "stop"))
    timers->StopTimer(timer);
  else if (KeywordAt(tokens, 2, "reset"))
    timers->ResetTimer(timer);
  else if (KeywordAt(tokens, 2, "pause"))
    timers->PauseTimer(timer);
}

void NDefaultActionCallbacks::Act_Delete(const Tokens& tokens, NHandle self, NHandle other) {
  NDeleteComponent* deletion = Resolve<NDeleteComponent>(EntityAt(tokens, 1, self, other));
  // "perm", "permanent", "Permanently": any word that begins with "perm".
  const NString& mode = TokenAt(tokens, 2);
  // The length is checked before the text is compared, so a shorter word such as "per" counts as
  // not permanent without its text being read.
  const bool permanent = mode.length >= 4 && strncasecmp(mode.text, "perm", 4) == 0;
  if (deletion) deletion->TryDelete(permanent);
}

void NDefaultActionCallbacks::Act_Spawn(const Tokens& tokens, NHandle self, NHandle other) {
  NEntity* entity = EntityAt(tokens, 1, self, other);
  // DefaultAction has already tested Instance, but a direct call to this handler has not, hence
  // the test here; Act_Respawn does the same.
  if (entity && NSpawnInterface::Instance) NSpawnInterface::Instance->DoAutonomousSpawn(entity);
}

void NDefaultActionCallbacks::Act_Respawn(const Tokens& tokens, NHandle self, NHandle other) {
  NEntity* entity = EntityAt(tokens, 1, self, other);
  if (entity && NSpawnInterface::Instance) NSpawnInterface::Instance->Respawn(entity);
}

void NDefaultActionCallbacks::Act_Checkpoint(const Tokens& tokens, NHandle self, NHandle other) {
  NCheckpointComponent* checkpoint = Resolve<NCheckpointComponent>(EntityAt(tokens, 1, self, other));
  // The checkpoint belongs to the entity named in the action, while the one handed to it is self,
  // whichever entity was named.
  if (checkpoint) checkpoint->DoCheckpointWith(self);
}
