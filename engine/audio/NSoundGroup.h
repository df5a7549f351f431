#pragma once
// A set of sounds sharing one volume. The audio manager owns the groups by
// name; the frame makes one for sound effects and one for music. A sound is
// in at most one group, and its group field and the group's list agree.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"

class NAudioInterface;

class NSoundGroup {
 public:
  explicit NSoundGroup(NHashedString name);
  // Members are left without a group.
  ~NSoundGroup();
  NSoundGroup(const NSoundGroup&) = delete;
  NSoundGroup& operator=(const NSoundGroup&) = delete;

  // Stores the volume and passes it on to every member.
  void SetVolume(float volume);
  // Takes the sound out of the group it was in; a member is not listed twice.
  void AddSound(NAudioInterface* sound);
  // Clears the sound's group when it is this one and drops its entry.
  void RemoveSound(NAudioInterface* sound);

  float Volume = 1.0f;
  NUtilVector<NAudioInterface*> Members;  // not owned
  NHashedString Name;
};
