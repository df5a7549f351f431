/*
 * Draws one of the active set's behaviours by weight and runs its steps against a countdown; a
 * tick either draws or steps, so a fresh choice starts on the next one. Steps re-enter through
 * HandleFunctionTag, which only records a wait or parks a new set, and AdvanceBehavior acts on
 * either afterwards. ActiveSet is rebuilt from TopLevelSet once a handed-over set has had its
 * turn, as bDirtySet and bNeedsReset decide. Every draw or reparse raises SelectionSerial, which
 * warns the stepping loop that its behaviour may be gone. The commit tick then charges the
 * distance travelled to the move budget.
 */
#include "engine/gameplay/NAIComponent.h"

#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NHandlerComponent.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NLogicCore.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCamera.h"

namespace {

// Interned once; compared as ids from then on.
struct AINames {
  NHashedString tag{"AI"};
  NHashedString behavior{"Behavior"};
  NHashedString behaviorSet{"BehaviorSet"};
  NHashedString weight{"Weight"};
  NHashedString name{"Name"};
  NHashedString wait{"Wait"};
  NHashedString time{"Time"};
  NHashedString rng{"RNG"};
  NHashedString ignoreHintWalls{"IgnoreHintWalls"};
  NHashedString suppressUntilVisible{"SuppressUntilVisible"};
  NHashedString newSetNode{"NewSetNode"};
  NHashedString onHitWall{"OnHitWall"};
  // Saved keys.
  NHashedString behaviorIndex{"ActiveSet.MyBehaviorIndex"};
  NHashedString behaviorTagIndex{"ActiveSet.MyBehaviorTagIndex"};
  NHashedString waitTime{"ActiveSet.WaitTime"};
  NHashedString moveAttempt{"MoveAttempt"};
  NHashedString jumpAttempt{"bJumpAttempt"};
  NHashedString moveAttemptDist{"MoveAttemptDist"};
  NHashedString newSetIncoming{"bNewSetIncoming"};
  NHashedString dirtySet{"bDirtySet"};
  NHashedString needsReset{"bNeedsReset"};
  // The definition and the save use different keys for this flag and for the stream name;
  // ApplyDefinitionData reads the saved key last, so it wins.
  NHashedString savedIgnoreHintWalls{"bIgnoreHintWalls"};
  NHashedString rngName{"MyRNGName"};
  NHashedString dead{"bDead"};
  NHashedString hasBeenVisible{"bHasBeenVisible"};
};
// Built on the first call, so the interning does not depend on the order of static initialisation.
const AINames& AINameSet() {
  static const AINames names;
  return names;
}

// Null when there is no running instance or it is not an NBaseGame; callers test for that.
NBaseGame* AIRunningGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

}  // namespace

// ---- The behaviour set ----

void NAIBehaviorSet::Parse(NDefFileNode const& setNode) {
  Behaviors.clear();
  // Index -1 makes the next tick draw, and the negative wait holds back all stepping until a draw
  // or a named choice sets it to 0.
  MyBehaviorIndex = -1;
  MyBehaviorTagIndex = -1;
  WaitTime = -1.0f;
  const AINames& n = AINameSet();
  for (NDefFileNodeIterator it = setNode.IterBegin(n.behavior); it(); it.Advance()) {
    NAIBehavior behavior;
    behavior.Weight = it.Get().GetKeyValue(n.weight).GetFloat();
    behavior.Node = it.Get();
    Behaviors.push(behavior);
  }
}

// Weights 1 and 3 give 0.25 and 1.0. Both sums add in the same order, so the last quotient is
// exactly 1 and a draw up to 1 finds a behaviour. A zero weight after another behaviour repeats
// that one's fraction and is never reached by the first-match search.
void NAIBehaviorSet::ComputeFractions() {
  float sum = 0.0f;
  for (const NAIBehavior& behavior : Behaviors) sum += behavior.Weight;
  float running = 0.0f;
  for (NAIBehavior& behavior : Behaviors) {
    running += behavior.Weight;
    // Without a positive total the fractions mean nothing: none is drawn.
    behavior.CumulativeFraction = sum > 0.0f ? running / sum : -1.0f;
  }
}

// ---- The component ----

NAIComponent::NAIComponent() { NTickableBase::Priority = kTickPriority; }

NAIComponent::~NAIComponent() = default;

// Only a positive distance is counted down by the commit tick; 0 acts like -1 and leaves the move
// standing until something replaces it.
void NAIComponent::SetMoveAttempt(NVec3 move, bool jump, float dist) {
  MoveAttempt = move;
  bJumpAttempt = jump;
  MoveAttemptDist = dist;
}

void NAIComponent::Turn() {
  NFacingComponent* facing = Resolve<NFacingComponent>(this);
  if (!facing) return;
  if (facing->Facing == EFacing_Left)
    facing->Facing = EFacing_Right;
  else if (facing->Facing == EFacing_Right)
    facing->Facing = EFacing_Left;
  // Uses the full length, so sideways parts are folded in: with a unit facing vector, (3, 4, 0)
  // becomes 5 along the new facing. A facing that is neither left nor right is kept, but the move
  // is still aimed along it.
  MoveAttempt = facing->GetFacingVector() * MoveAttempt.length();
}

bool NAIComponent::FacingPlayer() {
  NFacingComponent* facing = Resolve<NFacingComponent>(this);
  NBaseGame* game = AIRunningGame();
  if (!facing || !game) return false;
  NEntity* player = Resolve<NEntity>(static_cast<NRTTIBase*>(game->GetPlayerHandle()));
  NSpatialComponent* own = Resolve<NSpatialComponent>(this);
  NSpatialComponent* theirs = player ? player->GetComponent<NSpatialComponent>() : nullptr;
  if (!own || !theirs) return false;
  // The sign of the dot product decides: facing right with the player 10 units to the left gives
  // -10 and false, while 0 counts as facing.
  return (theirs->GetPosition() - own->GetPosition()).dot(facing->GetFacingVector()) >= 0.0f;
}

// ActiveSet is left alone because a step that calls this is still being read from it; the stepping
// loop and SuppressAI stop on bDead instead.
void NAIComponent::Kill() {
  MoveAttempt = NVec3(0.0f, 0.0f, 0.0f);
  bJumpAttempt = false;
  MoveAttemptDist = -1.0f;
  TopLevelSet.Keys.clear();
  TopLevelSet.Children.free();
  NewSetNode.Keys.clear();
  NewSetNode.Children.free();
  bNewSetIncoming = false;
  bDirtySet = false;
  bNeedsReset = false;
  bDead = true;
}

bool NAIComponent::SuppressAI() {
  if (bDead) return true;
  if (NHealthComponent* health = Resolve<NHealthComponent>(this)) {
    NHealthComponent* governing = health->ResolveHealth(nullptr);
    if (governing && governing->SuppressMotion()) return true;
  }
  // Being seen is latched: after one sighting the actor keeps running off screen, and the camera
  // is not consulted again.
  if (!bSuppressUntilVisible || bHasBeenVisible) return false;

  NBaseGame* game = AIRunningGame();
  NCamera* camera = game ? game->GetDefaultCameraForComponents() : nullptr;
  NSpatialComponent* spatial = Resolve<NSpatialComponent>(this);
  // Without a camera or a position nothing can count as seen, so the actor goes on waiting.
  if (!camera || !spatial) return true;
  const NOrthoBounds view = camera->GetOrthoBounds();
  const NVec3 position = spatial->GetPosition();

  bool collisionOutside = false;
  NCollisionComponent* collision = Resolve<NCollisionComponent>(this);
  if (NCollisionInterface* primitive = collision ? collision->GetActivePrimitive() : nullptr) {
    const NAABB box = primitive->GetStandardTraversalAABB(position, position, 3);
    collisionOutside =
        box.Max.x < view.minX || box.Min.x > view.maxX || box.Max.y < view.minY || box.Min.y > view.maxY;
  }
  bool spriteOutside = false;
  if (NAnimComponent* anim = Resolve<NAnimComponent>(this)) {
    const NMat4 frame = anim->GetWorldMatrix();
    const NVec3 offset = frame.GetTranslation();
    const NVec3 size = frame.GetScale();
    const float cx = position.x + offset.x, cy = position.y + offset.y;
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    spriteOutside = cx + hx < view.minX || cx - hx > view.maxX || cy + hy < view.minY || cy - hy > view.maxY;
  }
  // Both shapes must be outside. A missing primitive or sprite leaves its flag false, so such an
  // actor counts as seen at once; a box just touching the view's edge is inside too.
  if (collisionOutside && spriteOutside) return true;
  bHasBeenVisible = true;
  return false;
}

int NAIComponent::CurrentStepCount() const {
  const int32_t index = ActiveSet.MyBehaviorIndex;
  if (index < 0 || unsigned(index) >= ActiveSet.Behaviors.size()) return 0;
  return int(ActiveSet.Behaviors[unsigned(index)].Node.Children.size());
}

// Also notices a behaviour that ran out without being flagged, by a stale index or a step index at
// the end. The own set returns only when the finished behaviour came from a handed-over set;
// otherwise the same set is drawn from again.
void NAIComponent::ChooseBehavior() {
  const int32_t index = ActiveSet.MyBehaviorIndex;
  if (!bNeedsReset && index >= 0 &&
      (unsigned(index) >= ActiveSet.Behaviors.size() || ActiveSet.MyBehaviorTagIndex >= CurrentStepCount()))
    bNeedsReset = true;
  if (bNeedsReset && bDirtySet) {
    bNeedsReset = false;
    bDirtySet = false;
    ParseActiveSet(TopLevelSet);
  }
  ActiveSet.ComputeFractions();
  NRNGComponent* rng = GetRNGComponent();
  // With no stream the draw is 0, which picks the first behaviour when the weights are positive.
  const float u = rng ? rng->GetFloat_1Inc(MyRNGName) : 0.0f;
  ActiveSet.MyBehaviorIndex = -1;
  for (unsigned i = 0; i < ActiveSet.Behaviors.size(); ++i) {
    // The first fraction to reach the draw wins: with 0.25 and 1.0, a draw of 0.2 takes the first
    // and 0.6 the second. If none does, the index stays -1 and the next tick draws again.
    if (ActiveSet.Behaviors[i].CumulativeFraction >= u) {
      ActiveSet.MyBehaviorIndex = int32_t(i);
      break;
    }
  }
  ActiveSet.MyBehaviorTagIndex = 0;
  ActiveSet.WaitTime = 0.0f;
  ++SelectionSerial;
}

// Searches the set in force, in order, ignoring weights; the first of several equal names wins. A
// handed-over set that has not run out is searched in place of the own one.
void NAIComponent::RunBehavior(NHashedString name) {
  if (bNeedsReset && bDirtySet) {
    bNeedsReset = false;
    bDirtySet = false;
    ParseActiveSet(TopLevelSet);
  }
  ++SelectionSerial;
  ActiveSet.MyBehaviorTagIndex = 0;
  ActiveSet.WaitTime = 0.0f;
  ActiveSet.MyBehaviorIndex = -1;
  if (!ActiveSet.Behaviors.empty()) {
    ActiveSet.ComputeFractions();
    const NHashedString& nameKey = AINameSet().name;
    for (unsigned i = 0; i < ActiveSet.Behaviors.size(); ++i) {
      if (ActiveSet.Behaviors[i].Node.GetKeyValue(nameKey).GetHashed() == name) {
        ActiveSet.MyBehaviorIndex = int32_t(i);
        return;
      }
    }
  }
  ChooseBehavior();
}

void NAIComponent::AdvanceBehavior(NAIBehavior const& behavior, float dt) {
  // Taken before any step runs, since a step can destroy this component and only the handle can
  // then tell.
  const NHandle self = GetHandle();
  const NHandle owner = GetHandle(Owner);
  // Time left in this tick. With dt 0.5 and a wait of 0.3, the step runs with 0.2 left; if it asks
  // for a wait of 1.0, 0.8 carries over. Steps without a wait cost nothing and run in the same
  // tick.
  float r = dt;
  bool stop = false;
  while (!bDead && !stop) {
    if (r <= 0.0f || ActiveSet.WaitTime < 0.0f) break;
    if (ActiveSet.WaitTime > r) {
      ActiveSet.WaitTime -= r;
      break;
    }
    // A wait exactly equal to the time left is over: its step still runs now, and the loop ends on
    // its next test.
    r -= ActiveSet.WaitTime;
    ActiveSet.WaitTime = 0.0f;
    const int32_t step = ActiveSet.MyBehaviorTagIndex;
    // A step index below 0 (only save data can hold one) counts as run out.
    if (step >= 0 && unsigned(step) < behavior.Node.Children.size()) {
      // The step may change the set, which frees the behaviour and its
      // steps: the step's own handling reads it before it runs anything
      // (the logic reads an action's text first, a query copies its branches
      // first), and after a change of set nothing here reads the behaviour
      // again.
      const NDefFileNode& node = behavior.Node.Children[unsigned(step)];
      const uint32_t serial = SelectionSerial;
      HandleFunctionTag(node, owner, NHandle());
      // Once the handle is empty this object is gone, and touching any member would be invalid.
      if (!static_cast<NRTTIBase*>(self)) return;
      // A step that chose another behaviour or changed the set ends this
      // game step's stepping; the behaviour held here may be gone.
      if (SelectionSerial != serial) break;
      ActiveSet.MyBehaviorTagIndex += 1;
      // Leaves the loop so that the parked set is installed below before any further step of the
      // old one runs.
      if (bNewSetIncoming) stop = true;
    } else {
      // Stepping must end here: the draw may have rebuilt the set that holds the behaviour, and a
      // script without waits uses up no time, so looping on could go on forever.
      bNeedsReset = true;
      ChooseBehavior();
      stop = true;
      r = -1.0f;
    }
  }
  if (bNewSetIncoming) {
    bNewSetIncoming = false;
    bDirtySet = true;
    // The handed-over set gets its draw, whether or not the own set's
    // behaviour had run out before.
    bNeedsReset = false;
    const NDefFileNode incoming = NewSetNode;
    NewSetNode = NDefFileNode();
    ParseActiveSet(incoming);
    ChooseBehavior();
  }
}

// A suppressed tick consumes no time, so a pending wait resumes where it stood.
void NAIComponent::TickBehaviors(float dt) {
  if (SuppressAI()) return;
  const int32_t index = ActiveSet.MyBehaviorIndex;
  if (index < 0 || unsigned(index) >= ActiveSet.Behaviors.size())
    ChooseBehavior();
  else
    AdvanceBehavior(ActiveSet.Behaviors[unsigned(index)], dt);
}

// Reparsing the whole own set drops the current behaviour and its wait; a null or childless node
// leaves both untouched.
void NAIComponent::AppendTopLevelSet(NDefFileNode const& setNode) {
  if (setNode.Null || setNode.Children.empty()) return;
  for (const NDefFileNode& child : setNode.Children) TopLevelSet.AddChild(child);
  ParseActiveSet(TopLevelSet);
}

// Frees the behaviours held so far, so references into the old set die here. Reparse through this
// and not through Parse alone, or the stepping loop would miss the change.
void NAIComponent::ParseActiveSet(NDefFileNode const& setNode) {
  ActiveSet.Parse(setNode);
  ++SelectionSerial;
}

NRNGComponent* NAIComponent::GetRNGComponent() {
  if (NRNGComponent* own = Resolve<NRNGComponent>(this)) return own;
  NHandlerComponent* handler = Resolve<NHandlerComponent>(this);
  return handler ? Resolve<NRNGComponent>(static_cast<NRTTIBase*>(handler->GetHandler())) : nullptr;
}

void NAIComponent::OnHitWall(NEntity* entity, NCollisionResult const& hit) {
  NAIComponent* ai = entity ? entity->GetComponent<NAIComponent>() : nullptr;
  // The thing that was hit becomes the event's other party.
  if (ai) ai->RunEvent(AINameSet().onHitWall, entity->GetHandle(), hit.Hit);
}

void NAIComponent::OnUnground(NEntity* entity) {
  NAIComponent* ai = entity ? entity->GetComponent<NAIComponent>() : nullptr;
  // Leaving the ground uses the jump up; the flag would otherwise stay raised for as long as the
  // move attempt stands.
  if (ai) ai->bJumpAttempt = false;
}

bool NAIComponent::HandleFunctionTag(NDefFileNode const& step, NHandle self, NHandle other) {
  // The base gets the step first, and one it handles never reaches the names below.
  if (NSerialComponent::HandleFunctionTag(step, self, other)) return true;
  const AINames& n = AINameSet();
  if (step.Name == n.wait) {
    GenericData value;
    NLogicCore::GetDataFromLiteralOrVariable(self, other, step.GetKeyValue(n.time), value);
    // The stepping loop sets this wait against what is left of the same tick.
    ActiveSet.WaitTime = value.type == GenDataType::Float ? value.data.floatValue : 0.0f;
    return true;
  }
  if (step.Name == n.behaviorSet) {
    bNewSetIncoming = true;
    // Copied and parked, not installed: the step lies inside the active set, and parsing now would
    // free it while it is being handled.
    NewSetNode = step;
    return true;
  }
  return false;
}

// With three steps, a saved step index of 7 or -2 becomes 3, which the next stepping treats as
// finished and follows with a draw.
void NAIComponent::CheckIndices() {
  NAIBehaviorSet& set = ActiveSet;
  if (set.MyBehaviorIndex < -1 ||
      (set.MyBehaviorIndex >= 0 && unsigned(set.MyBehaviorIndex) >= set.Behaviors.size()))
    set.MyBehaviorIndex = -1;
  if (set.MyBehaviorIndex >= 0) {
    const int steps = CurrentStepCount();
    // A step past the end, or below 0, is a behaviour that has run out.
    if (set.MyBehaviorTagIndex < 0 || set.MyBehaviorTagIndex > steps) set.MyBehaviorTagIndex = steps;
  }
  // An infinite wait would never run down, and NaN would spread to the time left, after which no
  // wait could hold a step back.
  if (!std::isfinite(set.WaitTime)) set.WaitTime = 0.0f;
}

void NAIComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                       bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  const AINames& n = AINameSet();
  if (const NString* v = node.Keys(n.rng)) MyRNGName = v->GetHashed();
  // Must come before the saved indices and wait, because parsing resets all three.
  AppendTopLevelSet(node.GetChildByName(n.behaviorSet));
  const bool index = DoEZLoad(node, n.behaviorIndex, ActiveSet.MyBehaviorIndex);
  const bool tag = DoEZLoad(node, n.behaviorTagIndex, ActiveSet.MyBehaviorTagIndex);
  const bool wait = DoEZLoad(node, n.waitTime, ActiveSet.WaitTime);
  DoEZLoad(node, n.moveAttempt, MoveAttempt);
  DoEZLoad(node, n.jumpAttempt, bJumpAttempt);
  DoEZLoad(node, n.moveAttemptDist, MoveAttemptDist);
  if (const NString* v = node.Keys(n.ignoreHintWalls)) bIgnoreHintWalls = v->GetBool();
  if (const NString* v = node.Keys(n.suppressUntilVisible)) bSuppressUntilVisible = v->GetBool();
  DoEZLoad(node, n.newSetIncoming, bNewSetIncoming);
  const NDefFileNode& saved = node.GetChildByName(n.newSetNode);
  // The save wraps the pending set in a node of this name, so the set itself is the first child.
  if (!saved.Children.empty()) NewSetNode = saved.Children[0];
  DoEZLoad(node, n.dirtySet, bDirtySet);
  DoEZLoad(node, n.needsReset, bNeedsReset);
  DoEZLoad(node, n.savedIgnoreHintWalls, bIgnoreHintWalls);
  DoEZLoad(node, n.rngName, MyRNGName);
  DoEZLoad(node, n.dead, bDead);
  DoEZLoad(node, n.hasBeenVisible, bHasBeenVisible);
  // Saved indices are checked against the set they now point into.
  if (index || tag || wait) CheckIndices();
}

void NAIComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  NPhysicsComponent* physics = Resolve<NPhysicsComponent>(this);
  if (!physics) return;
  // Emptied first so that a repeated load does not run the handler twice; handlers registered
  // earlier are dropped as well.
  physics->OnHitWallDelegate.functions.free();
  physics->OnHitWallDelegate.add(&OnHitWall);
  physics->OnUngroundDelegate.functions.free();
  physics->OnUngroundDelegate.add(&OnUnground);
}

NHashedString NAIComponent::GetSerialDataTag() { return AINameSet().tag; }

void NAIComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  const AINames& n = AINameSet();
  // Behaviours are saved as positions only, which have meaning once the set has been read from the
  // definition.
  DoEZSave(section, n.behaviorIndex, int(ActiveSet.MyBehaviorIndex));
  DoEZSave(section, n.behaviorTagIndex, int(ActiveSet.MyBehaviorTagIndex));
  DoEZSave(section, n.waitTime, ActiveSet.WaitTime);
  DoEZSave(section, n.moveAttempt, MoveAttempt);
  DoEZSave(section, n.jumpAttempt, bJumpAttempt);
  DoEZSave(section, n.moveAttemptDist, MoveAttemptDist);
  DoEZSave(section, n.newSetIncoming, bNewSetIncoming);
  DoEZSave(section, n.dirtySet, bDirtySet);
  DoEZSave(section, n.needsReset, bNeedsReset);
  DoEZSave(section, n.savedIgnoreHintWalls, bIgnoreHintWalls);
  DoEZSave(section, n.rngName, MyRNGName);
  DoEZSave(section, n.dead, bDead);
  DoEZSave(section, n.hasBeenVisible, bHasBeenVisible);
  NDefFileNode pending;
  pending.Name = n.newSetNode;
  pending.AddChild(NewSetNode);
  section.AddChild(std::move(pending));
}

void NAIComponent::Tick_CalcUpdate(float dt, unsigned char mask) {
  if (!(mask & kTickMaskGame)) return;
  TickBehaviors(dt);
}

void NAIComponent::Tick_CommitUpdate(float /*dt*/, unsigned char mask) {
  if (!(mask & kTickMaskGame) || !(MoveAttemptDist > 0.0f)) return;
  NSpatialComponent* spatial = Resolve<NSpatialComponent>(this);
  if (!spatial) return;
  NVec3 moved = spatial->Game_Curr.Position - spatial->Game_Prev.Position;
  const float lengthSquared = MoveAttempt.lengthSquared();
  // Charges only movement along the attempt: for an attempt of (2, 0, 0), a displacement of (3, 4,
  // 0) costs 3, not 5. The length has no sign, so being pushed backwards spends the budget too. A
  // zero attempt is charged the whole displacement.
  if (lengthSquared > 0.0f) moved = MoveAttempt * (moved.dot(MoveAttempt) / lengthSquared);
  MoveAttemptDist -= moved.length();
  if (MoveAttemptDist <= 0.0f) {
    MoveAttempt = NVec3(0.0f, 0.0f, 0.0f);
    bJumpAttempt = false;
    // Back to no limit, so later ticks skip the counting.
    MoveAttemptDist = -1.0f;
  }
}
