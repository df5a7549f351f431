/*
 * Common base of the sounds: destruction leaves the group before the asset is deleted, and the
 * reference count lives in the asset, so a sound without one counts as 0.
 */
#include "engine/audio/NAudioInterface.h"

#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NSoundAsset.h"
#include "engine/audio/NSoundGroup.h"

NAudioInterface::~NAudioInterface() {
  if (Group) Group->RemoveSound(this);
  delete Asset;
  Asset = nullptr;
}

NAudioInterface* NAudioInterface::Play(bool) { return nullptr; }

float NAudioInterface::GetVolumeMod() {
  return NAudioMgr::GetInstance()->MasterVolume * (Group ? Group->Volume : 1.0f);
}

int32_t NAudioInterface::IncRefCt() { return Asset ? ++Asset->RefCount : 0; }
int32_t NAudioInterface::DecRefCt() { return Asset ? --Asset->RefCount : 0; }
