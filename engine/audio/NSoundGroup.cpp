/*
 * Keeps each member's group pointer and the member list in step while sounds join and leave, and
 * has members recompute their volume when the group's changes.
 */
#include "engine/audio/NSoundGroup.h"

#include "engine/audio/NAudioInterface.h"

NSoundGroup::NSoundGroup(NHashedString name) : Name(name) {}

NSoundGroup::~NSoundGroup() {
  for (NAudioInterface* sound : Members)
    if (sound->Group == this) sound->Group = nullptr;
}

void NSoundGroup::SetVolume(float volume) {
  Volume = volume;
  for (NAudioInterface* sound : Members) sound->TouchVolume();
}

void NSoundGroup::AddSound(NAudioInterface* sound) {
  if (!sound) return;
  // Done while the sound still points at its old group, whose list would otherwise keep it.
  if (sound->Group && sound->Group != this) sound->Group->RemoveSound(sound);
  sound->Group = this;
  Members.pushUniqueElement(sound);
}

void NSoundGroup::RemoveSound(NAudioInterface* sound) {
  if (!sound) return;
  if (sound->Group == this) sound->Group = nullptr;
  Members.eraseElement(sound);
}
