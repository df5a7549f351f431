/*
 * Lets tests drive the spatial and collision components without real physics or basing components.
 * A test gives an entity a record in one of the maps, and the matching Find hook then returns that
 * record's address disguised as a component pointer. The other hooks turn the pointer back into
 * the record to journal a call or answer from a field. An entity without a record looks as if it
 * lacks the component. The hooks reach the maps through one static pointer, so only one Fakes
 * object may live at a time.
 */
#pragma once
// Stand-ins for the platformer physics, basing and attachment behind the
// physics hooks: per-entity records that journal what the spatial and
// collision components ask of them. Installed for the life of a Fakes object,
// which then puts back the hooks it found.

#include <map>
#include <string>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NPhysicsHooks.h"

namespace physics_test {

// The calls list keeps the hooks' order, while lands and walls keep copies of the results passed
// with those calls. The remaining fields are answers a test sets before the move. A negative
// bouncesRemaining means the damping never runs out.
struct FakeBody {
  std::vector<std::string> calls;
  std::vector<NCollisionResult> lands;
  std::vector<NCollisionResult> walls;
  bool suppressed = false;
  bool grounded = false;
  bool ignoreLedges = false;
  bool allowBasing = true;
  int bouncesRemaining = 0;
  float bounceDampening = 1.0f;
};

// The parent link and the children list are independent, so a test can clear one and leave the
// other. The two counters are raised by the hooks and only read by tests.
struct FakeBasing {
  NEntity* parent = nullptr;
  NUtilVector<NEntity*> children;
  bool hardAttached = false;
  int postBaseMoved = 0;
  int basingContacts = 0;
};

class Fakes {
 public:
  // The saved hooks are taken in the initializer, before the body below overwrites them.
  Fakes() : saved_(SavedHooks::Take()) {
    instance_ = this;
    NPhysicsHooks::FindPhysics = [](NRTTIBase* o) -> NPhysicsComponent* {
      // The result is really a FakeBody. It may only be handed back to these hooks and never used
      // as a real component.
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
      // Only the call is noted; the result is left as it came in. The slide alphas below are
      // likewise left unchanged.
      Body(b)->calls.push_back("OverrideCollisionResult");
    };
    NPhysicsHooks::OverrideSlideAlphas = [](NPhysicsComponent* b, float&, float&, bool afterSweep) {
      // The suffix tells a call made during the sweep from one made after it.
      Body(b)->calls.push_back(afterSweep ? "OverrideSlideAlphas:after" : "OverrideSlideAlphas:during");
    };
    NPhysicsHooks::IgnoreShallowLedges = [](NPhysicsComponent* b) { return Body(b)->ignoreLedges; };
    NPhysicsHooks::IsPhysicsSuppressed = [](NPhysicsComponent* b) { return Body(b)->suppressed; };
    NPhysicsHooks::WasGrounded = [](NPhysicsComponent* b) { return Body(b)->grounded; };
    NPhysicsHooks::DampBounce = [](NPhysicsComponent* b, NVec3& v) {
      FakeBody* body = Body(b);
      // Zero means no damping is left. A positive count is used up one bounce at a time, and a
      // negative one passes both tests and stays as it is. With 2 and 0.5, two bounces are halved
      // and the third is untouched.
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
      // Both sides are counted, so a test can check either entity.
      ++Basing(a)->basingContacts;
      ++Basing(b)->basingContacts;
    };
    NPhysicsHooks::FindAttachment = [](NRTTIBase* o) -> NAttachmentComponent* {
      NEntity* entity = Resolve<NEntity>(o);
      // The handle here is the entity itself, as there is no attachment record to point to. Being
      // in the map is what counts, not the bool stored there.
      return entity && instance_->attached.count(entity) ? reinterpret_cast<NAttachmentComponent*>(entity) : nullptr;
    };
    NPhysicsHooks::GetAttachmentParent = [](NAttachmentComponent* a) {
      NEntity* entity = reinterpret_cast<NEntity*>(a);
      // An attached entity's parent is read from its basing record, so it needs an entry in
      // basings too; without one the parent is null.
      FakeBasing* basing = Find(instance_->basings, entity);
      return basing ? basing->parent : nullptr;
    };
  }
  ~Fakes() {
    // The hooks go back before the pointer is cleared, so no fake hook stays installed without an
    // instance behind it.
    saved_.Restore();
    instance_ = nullptr;
  }
  // A copy would put the saved hooks back a second time when it was destroyed.
  Fakes(const Fakes&) = delete;
  Fakes& operator=(const Fakes&) = delete;

  // Bases child on parent, both sides.
  void Base(NEntity* child, NEntity* parent, bool hard = false) {
    // Indexing creates missing records for both entities. Basing a child anew overwrites its
    // parent but leaves it in the old parent's children list.
    basings[child].parent = parent;
    basings[child].hardAttached = hard;
    basings[parent].children.push(child);
  }

  // Handles are addresses of the values in these maps. Adding records does not move existing ones,
  // but erasing or clearing makes their handles invalid. Keys are entity addresses, so a test that
  // destroys an entity and goes on should remove its record first.
  std::map<NEntity*, FakeBody> bodies;
  std::map<NEntity*, FakeBasing> basings;
  std::map<NEntity*, bool> attached;

 private:
  template <typename T>
  static T* Find(std::map<NEntity*, T>& records, NRTTIBase* o) {
    // Gives null for an object that resolves to no entity and for an entity without a record. It
    // uses find and not indexing, so that merely asking never creates a record and turns an entity
    // into a body.
    NEntity* entity = Resolve<NEntity>(o);
    auto it = entity ? records.find(entity) : records.end();
    return it == records.end() ? nullptr : &it->second;
  }
  // These undo the casts made by the Find hooks, and are valid only for pointers that came from
  // there.
  static FakeBody* Body(NPhysicsComponent* b) { return reinterpret_cast<FakeBody*>(b); }
  static FakeBasing* Basing(NBasingComponent* b) { return reinterpret_cast<FakeBasing*>(b); }

  // Every hook as it was before the fakes went in.
  struct SavedHooks {
    // A hook replaced in the constructor must also appear here, in Restore and among the fields
    // below; otherwise its fake would stay installed after the test.
    static SavedHooks Take() {
      SavedHooks s;
      s.findPhysics = NPhysicsHooks::FindPhysics;
      s.preMove = NPhysicsHooks::PreMove;
      s.postMove = NPhysicsHooks::PostMove;
      s.land = NPhysicsHooks::Land;
      s.hitWall = NPhysicsHooks::HitWall;
      s.allowBasing = NPhysicsHooks::AllowBasingCollision;
      s.overrideResult = NPhysicsHooks::OverrideCollisionResult;
      s.overrideAlphas = NPhysicsHooks::OverrideSlideAlphas;
      s.ignoreLedges = NPhysicsHooks::IgnoreShallowLedges;
      s.suppressed = NPhysicsHooks::IsPhysicsSuppressed;
      s.wasGrounded = NPhysicsHooks::WasGrounded;
      s.dampBounce = NPhysicsHooks::DampBounce;
      s.findBasing = NPhysicsHooks::FindBasing;
      s.getBase = NPhysicsHooks::GetBase;
      s.getChildren = NPhysicsHooks::GetChildren;
      s.hardAttached = NPhysicsHooks::IsHardAttached;
      s.postBaseMoved = NPhysicsHooks::PostBaseMoved;
      s.resolveBasing = NPhysicsHooks::ResolveBasingCollision;
      s.findAttachment = NPhysicsHooks::FindAttachment;
      s.attachmentParent = NPhysicsHooks::GetAttachmentParent;
      return s;
    }
    void Restore() const {
      NPhysicsHooks::FindPhysics = findPhysics;
      NPhysicsHooks::PreMove = preMove;
      NPhysicsHooks::PostMove = postMove;
      NPhysicsHooks::Land = land;
      NPhysicsHooks::HitWall = hitWall;
      NPhysicsHooks::AllowBasingCollision = allowBasing;
      NPhysicsHooks::OverrideCollisionResult = overrideResult;
      NPhysicsHooks::OverrideSlideAlphas = overrideAlphas;
      NPhysicsHooks::IgnoreShallowLedges = ignoreLedges;
      NPhysicsHooks::IsPhysicsSuppressed = suppressed;
      NPhysicsHooks::WasGrounded = wasGrounded;
      NPhysicsHooks::DampBounce = dampBounce;
      NPhysicsHooks::FindBasing = findBasing;
      NPhysicsHooks::GetBase = getBase;
      NPhysicsHooks::GetChildren = getChildren;
      NPhysicsHooks::IsHardAttached = hardAttached;
      NPhysicsHooks::PostBaseMoved = postBaseMoved;
      NPhysicsHooks::ResolveBasingCollision = resolveBasing;
      NPhysicsHooks::FindAttachment = findAttachment;
      NPhysicsHooks::GetAttachmentParent = attachmentParent;
    }
    // Taking each type from the hook itself keeps these fields matching when a hook's signature
    // changes.
    decltype(NPhysicsHooks::FindPhysics) findPhysics;
    decltype(NPhysicsHooks::PreMove) preMove;
    decltype(NPhysicsHooks::PostMove) postMove;
    decltype(NPhysicsHooks::Land) land;
    decltype(NPhysicsHooks::HitWall) hitWall;
    decltype(NPhysicsHooks::AllowBasingCollision) allowBasing;
    decltype(NPhysicsHooks::OverrideCollisionResult) overrideResult;
    decltype(NPhysicsHooks::OverrideSlideAlphas) overrideAlphas;
    decltype(NPhysicsHooks::IgnoreShallowLedges) ignoreLedges;
    decltype(NPhysicsHooks::IsPhysicsSuppressed) suppressed;
    decltype(NPhysicsHooks::WasGrounded) wasGrounded;
    decltype(NPhysicsHooks::DampBounce) dampBounce;
    decltype(NPhysicsHooks::FindBasing) findBasing;
    decltype(NPhysicsHooks::GetBase) getBase;
    decltype(NPhysicsHooks::GetChildren) getChildren;
    decltype(NPhysicsHooks::IsHardAttached) hardAttached;
    decltype(NPhysicsHooks::PostBaseMoved) postBaseMoved;
    decltype(NPhysicsHooks::ResolveBasingCollision) resolveBasing;
    decltype(NPhysicsHooks::FindAttachment) findAttachment;
    decltype(NPhysicsHooks::GetAttachmentParent) attachmentParent;
  };

  SavedHooks saved_;
  // Null while no Fakes object exists. The lambdas capture nothing and find the current maps
  // through it.
  static inline Fakes* instance_ = nullptr;
};

}  // namespace physics_test
