#pragma once
// Attachment points of animation frames. A template ("AttachTemp") says what
// a named point does: nothing but mark a place, spawn an entity that rides
// on the owner hard-attached, or spawn a free entity (thrown, fired) that
// may cost one of the owner's data variables and may ask the owner's
// throw-informant what to spawn and how to throw it. An instance
// ("AttachInst") places a template on one frame.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/math/NVecMath.h"
#include "engine/deffile/NDefFile.h"

// Only kept while an animation definition is applied.
struct NAttachmentPointTemplate {
  NHashedString Name;
  // Short definition name of the entity to spawn; empty for a plain point.
  NHashedString AutoSpawn;
  // Carried along, without effect.
  NHashedString AutoSpawnName;
  bool HardAttach = false;
  bool QueryCallback = false;
};

struct NAttachmentPointInstance {
  // The template's name: the identity of the point.
  NHashedString name;
  NHashedString spawnName;
  NHashedString spawnAlias;
  bool hardAttach = false;
  bool queryCallback = false;
  // Offset from the entity's position for the source art's facing.
  NVec3 location{0.0f, 0.0f, 0.0f};
  // Carried along, without effect.
  bool inherit = false;
  // The sequence a spawned entity's animation switches to.
  NHashedString play;
  // The hard-attached entity spawned for the point; null otherwise.
  NHandle spawned;

  // A template read by name; a later one replaces an earlier one.
  using TemplateMap = NUtilMap<NAttachmentPointTemplate, NHashedString>;
  static void ReadTemplates(NDefFileNode const& animNode, TemplateMap& out);
  // An "AttachInst" node: a copy of its template (an unknown name gives
  // an empty one) at its location.
  static NAttachmentPointInstance FromDefinition(NDefFileNode const& node, TemplateMap const& templates);
};
