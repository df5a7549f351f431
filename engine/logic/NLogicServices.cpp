#include "engine/logic/NLogicServices.h"

#include "engine/app/NStartup.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NLogicInterface.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicCore.h"

namespace {

// What components ask of the logic, answered by the logic core.
class LogicCoreInterface : public NLogicInterface {
 public:
  void Action(NString const& text, NHandle self, NHandle other) override { NLogicCore::Action(text, self, other); }
  void DeferAction(NString const& text, NHandle self, NHandle other) override {
    NLogicCore::DeferAction(text, self, other);
  }
  // Query texts are not answered yet: every query holds false, as it did
  // before the logic started.
  bool QueryAmbiguous(NDefFileNode const& /*node*/, NHandle /*self*/, NHandle /*other*/) override { return false; }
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

// The entity factory's step for an entity that has a script component; the
// script component's load-time bodies run here once it exists.
void ScriptPostSerial(NEntity* /*entity*/, NHandle /*parent*/, bool /*loaded*/) {}

}  // namespace

void NLogicServices::Install() {
  NLogicInterface::SetInstance(&Logic());
  NEntityFactory::ScriptPostSerial = &ScriptPostSerial;
  NDefaultCreationCallbacks::RegisterComponentClass<NDataComponent>();
  NShutdown::AddRelease(&NLogicServices::Release);
}

void NLogicServices::Release() {
  if (NLogicInterface::Instance == &Logic()) NLogicInterface::SetInstance(nullptr);
  if (NEntityFactory::ScriptPostSerial == &ScriptPostSerial) NEntityFactory::ScriptPostSerial = nullptr;
  if (NDefaultCreationCallbacks::GetHandler(NDataComponent::StaticGetClassName()) ==
      &NDefaultCreationCallbacks::HandleComponent<NDataComponent>)
    NDefaultCreationCallbacks::RegisterHandler(NDataComponent::StaticGetClassName(), nullptr);
  NLogicCore::DeferredActions.setSize(0);
  NLogicCore::DeferredActions.free();
}
