#pragma once
// Drives a non-player actor from definition data. The definition holds a set
// of weighted behaviours, each a short script of steps: wait a time, run a
// logic action or query, hand over another set. Every game step the current
// behaviour's steps run against a clock; when a behaviour has run all its
// steps the next one is drawn, by weight, from one of the entity's random
// streams. A set handed over by a step is installed at the end of that game
// step; one behaviour is drawn from it, then the component returns to its
// own set.
//
// The component does not move the actor: it holds a move attempt (a vector,
// a jump flag and a distance budget) that the logic's "ai" action sets and
// the actor's own entity reads every game step, and counts the budget down
// from the distance actually travelled. It also turns the actor, tells
// whether it faces the player, can be switched off for good, and holds still
// while the actor is stunned or, when asked to, until it has been on screen.

#include <cstdint>

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class NEntity;
class NRNGComponent;
struct NCollisionResult;

struct NAIBehavior {
  // The "Weight" key; 0 when absent.
  float Weight = 0.0f;
  // Running sum of weights up to this one over the sum of all; -1 until
  // computed.
  float CumulativeFraction = -1.0f;
  // A copy of the "Behavior" node: its children are the steps, its "Name"
  // names it.
  NDefFileNode Node;
};

struct NAIBehaviorSet {
  // Empties the set and reads its "Behavior" children, in order.
  void Parse(NDefFileNode const& setNode);
  // The cumulative fractions of every behaviour, by weight.
  void ComputeFractions();

  NUtilVector<NAIBehavior> Behaviors;
  // The current behaviour; -1 for none.
  int32_t MyBehaviorIndex = -1;
  // The next step of the current behaviour.
  int32_t MyBehaviorTagIndex = -1;
  // Seconds still to wait before the next step; below 0 nothing steps.
  float WaitTime = -1.0f;
};

class NAIComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(NAIComponent, NSerialComponent)

 public:
  // Ticks before the actors of the same step, which read the move attempt.
  static constexpr int kTickPriority = -50;

  NAIComponent();
  ~NAIComponent() override;

  NVec3 GetMoveAttempt() const { return MoveAttempt; }
  bool GetJumpAttempt() const { return bJumpAttempt; }
  // dist -1 for no limit.
  void SetMoveAttempt(NVec3 move, bool jump, float dist);
  void Wait(float seconds) { ActiveSet.WaitTime = seconds; }
  // Left becomes right and right left; the move attempt keeps its speed in
  // the new facing.
  void Turn();
  // Whether the player lies ahead of (or level with) the actor's facing.
  bool FacingPlayer();
  // Switches the AI off for good.
  void Kill();
  // Whether the AI must not run this step: dead, its health holding it
  // still, or not yet seen on camera when it waits for that.
  bool SuppressAI();
  // Draws the next behaviour.
  void ChooseBehavior();
  // Makes the behaviour of that "Name" current (a draw when none has it).
  void RunBehavior(NHashedString name);
  // Runs the steps of the behaviour for dt seconds. Stepping stops after a
  // step that changed the current behaviour or the set: the next game step
  // goes on with whatever is current then.
  void AdvanceBehavior(NAIBehavior const& behavior, float dt);
  // One game step's stepping, without the tick mask test.
  void TickBehaviors(float dt);
  // Appends the children of a "BehaviorSet" node to the own set.
  void AppendTopLevelSet(NDefFileNode const& setNode);
  void ParseActiveSet(NDefFileNode const& setNode);
  // The entity's random streams, else those of its handler; null when
  // neither has any.
  NRNGComponent* GetRNGComponent();

  // The physics component's delegates, set up in PostLoad.
  static void OnHitWall(NEntity* entity, NCollisionResult const& hit);
  static void OnUnground(NEntity* entity);

  // "Wait" with "Time" (seconds when it evaluates to a float, else 0) and
  // "BehaviorSet" (a set to hand over), after the base's steps.
  bool HandleFunctionTag(NDefFileNode const& step, NHandle self, NHandle other) override;
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;
  // Game steps only: choose or advance.
  void Tick_CalcUpdate(float dt, unsigned char mask) override;
  // Game steps only: counts the move budget down.
  void Tick_CommitUpdate(float dt, unsigned char mask) override;

  NAIBehaviorSet ActiveSet;
  // The own set: the children of every definition "BehaviorSet" read so far.
  NDefFileNode TopLevelSet;
  bool bNewSetIncoming = false;
  // The set handed over, waiting to be installed.
  NDefFileNode NewSetNode;
  // ActiveSet holds a handed-over set, not the own one.
  bool bDirtySet = false;
  // The current behaviour has run out of steps.
  bool bNeedsReset = false;
  bool bIgnoreHintWalls = false;
  NVec3 MoveAttempt;
  bool bJumpAttempt = false;
  float MoveAttemptDist = -1.0f;
  // The stream behaviours are drawn from.
  NHashedString MyRNGName;
  bool bDead = false;
  bool bSuppressUntilVisible = false;
  bool bHasBeenVisible = false;

 private:
  // Whether saved indices still fit the set; out-of-range ones are put
  // where a draw follows.
  void CheckIndices();
  // The number of steps of the current behaviour; 0 without one.
  int CurrentStepCount() const;
  // Rises with every choice of a behaviour and every parse of the set, so
  // that stepping notices a step that changed either.
  uint32_t SelectionSerial = 0;
};
