#include "engine/gameplay/NRespawnComponent.h"

#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSubroutine.h"
#include "engine/entity/NSubroutineMgr.h"

namespace {
// Entities waiting to be rebuilt, by weak handle: one destroyed meanwhile
// is passed over.
NUtilVector<NHandle>& Requests() {
  static NUtilVector<NHandle> requests;
  return requests;
}
// Whether the step that carries the requests out is running (or its start
// is held back).
bool StepStarted = false;

// Carries out the requests once per game step, in the game phase of the
// subroutine updates, after every tickable of the step. Started with the
// first request, it runs until it is ended from outside, so no request is
// ever left without a step to carry it out.
class RespawnStep : public NSubroutine {
 public:
  RespawnStep() {
    Name = NHashedString("NRespawnComponent::RespawnStep");
    TickFlags = kTickMaskGame;
  }
  // However it goes (ended, or a held-back start thrown away unrun), the
  // next request starts it again.
  ~RespawnStep() override { StepStarted = false; }
  void Deinit(bool forced) override {
    // Ended from outside: the world is being cleared, and so are the requests.
    if (forced) Requests().clear();
  }
  bool Update(float /*time*/, float /*delta*/) override {
    NRespawnComponent::RunRequestedRespawns();
    return true;
  }
};
}  // namespace

NRespawnComponent::NRespawnComponent() = default;

NRespawnComponent::~NRespawnComponent() = default;

void NRespawnComponent::Respawn(NRespawnComponent* component) {
  if (!component || !component->Owner || component->DefinitionName == NHashedString()) return;
  NEntity* entity = component->Owner;
  const NHashedString name = component->DefinitionName;
  entity->RemoveAllComponents();
  NDefinitionApplicator::ApplyDefinition(entity, name);
  NEntityFactory::PostBuildEntity(entity, name, NHandle());
}

void NRespawnComponent::RequestRespawn(NEntity* entity) {
  if (!entity || !entity->GetComponent<NRespawnComponent>()) return;
  Requests().pushUniqueElement(entity->GetHandle());
  if (StepStarted) return;
  StepStarted = true;
  NSubroutineMgr::GetInstance()->RunSubroutine(new RespawnStep, NHashedString(), -1);
}

void NRespawnComponent::RunRequestedRespawns() {
  // Taken whole: a rebuilt entity's components may ask for more, which wait
  // for the next step.
  const NUtilVector<NHandle> requests = Requests();
  Requests().clear();
  for (NHandle handle : requests) {
    NEntity* entity = Cast<NEntity>(static_cast<NRTTIBase*>(handle));
    if (entity) Respawn(entity->GetComponent<NRespawnComponent>());
  }
}

void NRespawnComponent::RecordDefinition(NEntity* entity, NHashedString definition) {
  NRespawnComponent* component = entity ? entity->GetComponent<NRespawnComponent>() : nullptr;
  if (component && definition != NHashedString()) component->DefinitionName = definition;
}

void NRespawnComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                            bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
}

NHashedString NRespawnComponent::GetSerialDataTag() {
  static const NHashedString tag("Respawn");
  return tag;
}

void NRespawnComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}
