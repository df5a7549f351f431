#pragma once
// A component configured from a definition node. The "Event" children of its
// definition become named step lists; firing an event runs its steps: logic
// actions, logic queries with "True"/"False" branches, and whatever further
// step names a derived class handles.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NQuat.h"
#include "engine/core/math/NVecMath.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NComponent.h"

class NDefinedComponent : public NComponent {
  NRTTI_DECLARE(NDefinedComponent, NComponent)

 public:
  NDefinedComponent();
  ~NDefinedComponent() override;

  // Runs one step; true when its name was handled here. Overrides call the
  // base first and return true at once when it handled the step.
  virtual bool HandleFunctionTag(NDefFileNode const& step, NHandle self, NHandle other);
  // Adds the steps of every "Event" child of node to the event map. Overrides
  // call the base first with the same arguments.
  virtual void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                   bool fromSave);

  // Runs the steps of the named event; an unknown name does nothing.
  void RunEvent(NHashedString const& name, NHandle self, NHandle other);
  // Runs every child of body as a step, in order.
  void RunFunction_Internal(NDefFileNode const& body, NHandle self, NHandle other);
  void RunAction_Internal(NDefFileNode const& step, NHandle self, NHandle other);
  void RunQuery_Internal(NDefFileNode const& step, NHandle self, NHandle other);

  // Definition readers: "X", "Y", "Z" keys; "Angle" (radians) with an "Axis" child.
  static NVec3 GetVector(NDefFileNode const& node);
  static void AppendVector(NDefFileNode const& node, NVec3& v);
  static NQuat GetQuaternion(NDefFileNode const& node);
  // Leaves q as it is: nothing lays a partial rotation over another yet.
  static void AppendQuaternion(NDefFileNode const& node, NQuat& q);

  // Event name to a node whose children are the event's steps, in run order.
  NUtilMap<NDefFileNode, NHashedString> Events;
};
