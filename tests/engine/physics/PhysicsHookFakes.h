#pragma once
// Stand-ins for the platformer physics, basing and attachment behind the
// physics hooks: per-entity records that journal what the spatial and
// collision components ask of them. Installed for the life of a Fakes object.

#include <map>
#include <string>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NPhysicsHooks.h"

namespace physics_test {

struct FakeBody {
  std::vector<std::string> calls;
  std::vector<NCollisionResult> lands;
  std::vector<NCollisionResult> walls;
  bool suppressed = false;
  bool ignoreLedges = false;
  bool allowBasing = true;
  int bouncesRemaining = 0;
  float bounceDampening = 1.0f;
};

struct FakeBasing {
  NEntity* parent = nullptr;
  NUtilVector<NEntity*> children;
  bool hardAttached = false;
  int postBaseMoved = 0;
  int basingContacts = 0;
};

class Fakes {
 public:
  Fakes() {
    instance_ = this;
    NPhysicsHooks::FindPhysics = [](NRTTIBase* o) -> NPhysicsComponent* {
      return reinterpret_cast<NPhysicsComponent*>(Find(instance_->bodies, o));
    };
    NPhysicsHooks::PreMove = [](NPhysicsComponent* b) { Body(b)->calls.push_back("PreMove"); };
    NPhysicsHooks::PostMove = [](NPhysicsComponent* b) { Body(b)->calls.push_back("PostMove"); };
    NPhysicsHooks::Land = [](NPhysicsComponent* b, NCollisionResult const& r) {
      Body(b)->calls.push_back("Land");
      Body(b)->lands.push_back(r);
    };
    NPhysicsHooks::HitWall = [](NPhysicsComponent* b, NCollisionResult const& r) {
      Body(b)->calls.push_back("HitWall");
      Body(b)->walls.push_back(r);
    };
    NPhysicsHooks::AllowBasingCollision = [](NPhysicsComponent* b, NBasingComponent*, NBasingComponent*,
                                             NCollisionResult const&) { return Body(b)->allowBasing; };
    NPhysicsHooks::OverrideCollisionResult = [](NPhysicsComponent* b, NCollisionResult&) {
      Body(b)->calls.push_back("OverrideCollisionResult");
    };
    NPhysicsHooks::OverrideSlideAlphas = [](NPhysicsComponent* b, float&, float&, bool afterSweep) {
      Body(b)->calls.push_back(afterSweep ? "OverrideSlideAlphas:after" : "OverrideSlideAlphas:during");
    };
    NPhysicsHooks::IgnoreShallowLedges = [](NPhysicsComponent* b) { return Body(b)->ignoreLedges; };
    NPhysicsHooks::IsPhysicsSuppressed = [](NPhysicsComponent* b) { return Body(b)->suppressed; };
    NPhysicsHooks::DampBounce = [](NPhysicsComponent* b, NVec3& v) {
      FakeBody* body = Body(b);
      if (body->bouncesRemaining == 0) return;
      if (body->bouncesRemaining > 0) --body->bouncesRemaining;
      v *= body->bounceDampening;
    };
    NPhysicsHooks::FindBasing = [](NRTTIBase* o) -> NBasingComponent* {
      return reinterpret_cast<NBasingComponent*>(Find(instance_->basings, o));
    };
    NPhysicsHooks::GetBase = [](NBasingComponent* b) { return Basing(b)->parent; };
    NPhysicsHooks::GetChildren = [](NBasingComponent* b) { return &Basing(b)->children; };
    NPhysicsHooks::IsHardAttached = [](NBasingComponent* b) { return Basing(b)->hardAttached; };
    NPhysicsHooks::PostBaseMoved = [](NBasingComponent* b) { ++Basing(b)->postBaseMoved; };
    NPhysicsHooks::ResolveBasingCollision = [](NBasingComponent* a, NBasingComponent* b, NCollisionResult const&) {
      ++Basing(a)->basingContacts;
      ++Basing(b)->basingContacts;
    };
    NPhysicsHooks::FindAttachment = [](NRTTIBase* o) -> NAttachmentComponent* {
      NEntity* entity = Resolve<NEntity>(o);
      return entity && instance_->attached.count(entity) ? reinterpret_cast<NAttachmentComponent*>(entity) : nullptr;
    };
    NPhysicsHooks::GetAttachmentParent = [](NAttachmentComponent* a) {
      NEntity* entity = reinterpret_cast<NEntity*>(a);
      FakeBasing* basing = Find(instance_->basings, entity);
      return basing ? basing->parent : nullptr;
    };
  }
  ~Fakes() {
    NPhysicsHooks::FindPhysics = nullptr;
    NPhysicsHooks::PreMove = nullptr;
    NPhysicsHooks::PostMove = nullptr;
    NPhysicsHooks::Land = nullptr;
    NPhysicsHooks::HitWall = nullptr;
    NPhysicsHooks::AllowBasingCollision = nullptr;
    NPhysicsHooks::OverrideCollisionResult = nullptr;
    NPhysicsHooks::OverrideSlideAlphas = nullptr;
    NPhysicsHooks::IgnoreShallowLedges = nullptr;
    NPhysicsHooks::IsPhysicsSuppressed = nullptr;
    NPhysicsHooks::DampBounce = nullptr;
    NPhysicsHooks::FindBasing = nullptr;
    NPhysicsHooks::GetBase = nullptr;
    NPhysicsHooks::GetChildren = nullptr;
    NPhysicsHooks::IsHardAttached = nullptr;
    NPhysicsHooks::PostBaseMoved = nullptr;
    NPhysicsHooks::ResolveBasingCollision = nullptr;
    NPhysicsHooks::FindAttachment = nullptr;
    NPhysicsHooks::GetAttachmentParent = nullptr;
    instance_ = nullptr;
  }
  Fakes(const Fakes&) = delete;
  Fakes& operator=(const Fakes&) = delete;

  // Bases child on parent, both sides.
  void Base(NEntity* child, NEntity* parent, bool hard = false) {
    basings[child].parent = parent;
    basings[child].hardAttached = hard;
    basings[parent].children.push(child);
  }

  std::map<NEntity*, FakeBody> bodies;
  std::map<NEntity*, FakeBasing> basings;
  std::map<NEntity*, bool> attached;

 private:
  template <typename T>
  static T* Find(std::map<NEntity*, T>& records, NRTTIBase* o) {
    NEntity* entity = Resolve<NEntity>(o);
    auto it = entity ? records.find(entity) : records.end();
    return it == records.end() ? nullptr : &it->second;
  }
  static FakeBody* Body(NPhysicsComponent* b) { return reinterpret_cast<FakeBody*>(b); }
  static FakeBasing* Basing(NBasingComponent* b) { return reinterpret_cast<FakeBasing*>(b); }

  static inline Fakes* instance_ = nullptr;
};

}  // namespace physics_test
