#include "engine/logic/NLogicServices.h"

#include "engine/app/NStartup.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NLogicInterface.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NDefaultActionCallbacks.h"
#include "engine/logic/NDefaultQueryCallbacks.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NScriptComponent.h"
#include "engine/logic/NTagComponent.h"
#include "engine/logic/NTimerComponent.h"

namespace {

// What components ask of the logic, answered by the logic core.
class LogicCoreInterface : public NLogicInterface {
 public:
  void Action(NString const& text, NHandle self, NHandle other) override { NLogicCore::Action(text, self, other); }
  void DeferAction(NString const& text, NHandle self, NHandle other) override {
    NLogicCore::DeferAction(text, self, other);
  }
  bool QueryAmbiguous(NDefFileNode const& node, NHandle self, NHandle other) override {
    return NLogicCore::QueryAmbiguous(node, self, other);
  }
  bool GetVariableFloat(NRTTIBase* object, NHashedString name, float& out) override {
    NDataComponent* data = Resolve<NDataComponent>(object);
    GenericData value;
    if (!data || !data->GetValue(name, value)) return false;
    out = value.data.floatValue;
    return true;
  }
};

// Lives until exit, so the interface never outlives it.
LogicCoreInterface& Logic() {
  static LogicCoreInterface logic;
  return logic;
}

// The entity factory's step once an entity is built: its script runs the
// bodies meant for a complete entity, with the entity as self and the
// build's parent as other.
void ScriptPostSerial(NEntity* entity, NHandle parent, bool loaded) {
  NScriptComponent* script = entity ? entity->GetComponent<NScriptComponent>() : nullptr;
  if (script) script->PostSerial(entity->GetHandle(), parent, loaded);
}

// Withdraws C's creation handler, unless someone else's stands there now.
template <typename C>
void WithdrawComponentClass() {
  if (NDefaultCreationCallbacks::GetHandler(C::StaticGetClassName()) == &NDefaultCreationCallbacks::HandleComponent<C>)
    NDefaultCreationCallbacks::RegisterHandler(C::StaticGetClassName(), nullptr);
}

}  // namespace

void NLogicServices::Install() {
  NLogicInterface::SetInstance(&Logic());
  // The engine's actions and queries go first, so that its names always
  // reach its own handlers before the game's.
  if (NLogicApplicator::ActionCallbacks.find(&NDefaultActionCallbacks::DefaultAction) < 0)
    NLogicApplicator::AddActionCallback(&NDefaultActionCallbacks::DefaultAction);
  if (NLogicApplicator::QueryCallbacks.find(&NDefaultQueryCallbacks::DefaultQuery) < 0)
    NLogicApplicator::AddQueryCallback(&NDefaultQueryCallbacks::DefaultQuery);
  NEntityFactory::ScriptPostSerial = &ScriptPostSerial;
  NDefaultCreationCallbacks::RegisterComponentClass<NDataComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NTagComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NScriptComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NTimerComponent>();
  NShutdown::AddRelease(&NLogicServices::Release);
}

void NLogicServices::Release() {
  if (NLogicInterface::Instance == &Logic()) NLogicInterface::SetInstance(nullptr);
  if (NEntityFactory::ScriptPostSerial == &ScriptPostSerial) NEntityFactory::ScriptPostSerial = nullptr;
  NLogicApplicator::ActionCallbacks.eraseElement(&NDefaultActionCallbacks::DefaultAction);
  NLogicApplicator::QueryCallbacks.eraseElement(&NDefaultQueryCallbacks::DefaultQuery);
  WithdrawComponentClass<NDataComponent>();
  WithdrawComponentClass<NTagComponent>();
  WithdrawComponentClass<NScriptComponent>();
  WithdrawComponentClass<NTimerComponent>();
  NLogicCore::DeferredActions.setSize(0);
  NLogicCore::DeferredActions.free();
}
