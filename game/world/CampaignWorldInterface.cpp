/*
 * Falls back to a shared do-nothing object, so callers need no null check.
 */
#include "game/world/CampaignWorldInterface.h"

CampaignWorldInterface* CampaignWorldInterface::Instance = nullptr;

CampaignWorldInterface& CampaignWorldInterface::Get() {
  static CampaignWorldInterface neutral;
  return Instance ? *Instance : neutral;
}
