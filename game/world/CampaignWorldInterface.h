#pragma once
// What campaign selection and map loading need of objects built later: the
// world entity's world component (its current campaign, the pending
// location and the commit), the renderables of the two world entities, and
// the session and world-loot entities rebuilt with every campaign. Whoever
// builds them registers an implementation (SetInstance) and clears it
// before they die; until then Get() answers with the neutral defaults below,
// so selecting a campaign and loading a map always run and skip only the
// steps that have nothing to act on.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/math/NPointRect.h"

class CampaignWorldInterface {
 public:
  virtual ~CampaignWorldInterface() = default;

  // The world entity exists and carries its world component; false by
  // default, so the steps that move the world are skipped.
  virtual bool HasWorldComponent() { return false; }
  // The world component's current campaign (the hashed campaign file name);
  // the null name by default.
  virtual NHashedString GetCurrentCampaign() { return NHashedString(); }
  // Sets the world component's pending map and room; the pending campaign
  // stays as it is.
  virtual void SetPendingMapRoom(NHashedString map, POINT room) {
    (void)map;
    (void)room;
  }
  // Commits the pending location; the reason names the caller in the log.
  virtual void CommitPending(const char* reason, uint32_t flags) {
    (void)reason;
    (void)flags;
  }
  // Flushes the shader parameters of the renderable components of the world
  // entity and of the dynamic world entity, each only when it exists.
  virtual void FlushWorldShaderParams() {}
  // Builds the session entity, rerolls the fixed-time seed when a reroll is
  // pending, then builds the world-loot entity.
  virtual void RebuildSessionEntities() {}

  // The registered implementation, else a shared one with the defaults.
  static CampaignWorldInterface& Get();
  // Not owned; null clears.
  static void SetInstance(CampaignWorldInterface* world) { Instance = world; }
  static CampaignWorldInterface* Instance;
};
