#include "engine/physics/NPhysicsServices.h"

#include "engine/app/NStartup.h"
#include "engine/entity/NCollisionOwnerInterface.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSurfaceOverrideComponent.h"

namespace {

// A primitive's owner is whatever its controller names.
class CollisionOwners : public NCollisionOwnerInterface {
 public:
  NRTTIBase* GetCollisionOwner(NRTTIBase* shape) override {
    NCollisionInterface* primitive = Cast<NCollisionInterface>(shape);
    NCollisionInterfaceController* controller = primitive ? primitive->GetController() : nullptr;
    return controller ? controller->GetCollisionOwner() : nullptr;
  }
};

CollisionOwners gCollisionOwners;

// The collision space's place among the engine's singletons.
constexpr int kShutdownStep = 5;

}  // namespace

void NPhysicsServices::Install() {
  NDefaultCreationCallbacks::RegisterComponentClass<NFacingComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NSurfaceOverrideComponent>();
  NCollisionOwnerInterface::SetInstance(&gCollisionOwners);
  NShutdown::SetStep(kShutdownStep, &NPhysicsServices::Shutdown);
}

void NPhysicsServices::Shutdown() {
  if (NCollisionOwnerInterface::Instance == &gCollisionOwners) NCollisionOwnerInterface::SetInstance(nullptr);
  NCollisionSpace::DestroyInstance();
}
