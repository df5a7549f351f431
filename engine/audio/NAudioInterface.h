#pragma once
// What the rest of the engine holds when it plays a sound: play, pause, stop,
// per-frame update, volume, pan and message passing, whatever the sound is
// made of. A memory sound (NSound) makes a playing copy (NSoundInst) per
// Play; streaming sounds derive from this too and run on the music thread.

#include <cstdint>

class NSoundAsset;
class NSoundGroup;
class NStreamingAudio;

class NAudioInterface {
 public:
  NAudioInterface() = default;
  // Leaves its group and deletes its asset.
  virtual ~NAudioInterface();
  NAudioInterface(const NAudioInterface&) = delete;
  NAudioInterface& operator=(const NAudioInterface&) = delete;

  // The playing instance, or null when nothing started.
  virtual NAudioInterface* Play(bool loop);
  virtual void Pause() {}
  virtual void Stop() {}
  virtual void Update() {}
  virtual void SetVolume(float) {}
  // Passes a changed master, group or own volume on to what plays.
  virtual void TouchVolume() {}
  virtual void SetPan(float) {}
  virtual void TouchPan() {}
  virtual void PassMsg(unsigned int) {}
  // The sound itself when it streams on the music thread, else null.
  virtual NStreamingAudio* GetStreamingSound() { return nullptr; }
  // The manager's master volume times the group's (1 without a group).
  virtual float GetVolumeMod();
  virtual void OptGetMutex() {}
  virtual void OptReleaseMutex() {}

  // The loaded sound's reference count, kept in its asset; the new count.
  int32_t IncRefCt();
  int32_t DecRefCt();

  NSoundGroup* Group = nullptr;  // set and cleared by the group
  NSoundAsset* Asset = nullptr;  // owned
};
