#pragma once
// A sound held in memory. Its asset's buffer is the master copy; every Play
// makes a playing copy on a duplicate of that buffer, so one sound can
// overlap itself, at most one new copy per 0.05 s.

#include "engine/audio/NAudioInterface.h"
#include "engine/core/NUtilVector.h"

class NSoundInst;
class VELMAudioBuffer;

class NSound : public NAudioInterface {
 public:
  // Shortest time between two copies started by Play.
  static constexpr float kMinReplayInterval = 0.05f;

  NSound() = default;
  // Stops (deletes) every copy, then leaves its group and deletes its asset.
  ~NSound() override;

  // The new copy, playing from its first byte, or null inside the replay
  // interval or when there is nothing to copy.
  NAudioInterface* Play(bool loop) override;
  void Pause() override;
  void Stop() override;
  // Deletes the copies that have finished.
  void Update() override;
  void SetVolume(float volume) override;
  void TouchVolume() override;
  // Stored only: each copy plays at its own pan.
  void SetPan(float pan) override;
  void TouchPan() override;
  void PassMsg(unsigned int message) override;
  // True, recording the time, when the global timer has moved on more than
  // the replay interval since the last copy started.
  virtual bool CanPlay();

  float LastPlayTime = -1.0f;
  NUtilVector<NSoundInst*> Copies;  // owned
  float Volume = 1.0f;
  float Pan = 0.0f;
};

// One playing copy of a memory sound, on a buffer of its own.
class NSoundInst : public NAudioInterface {
 public:
  NSoundInst(NSound* owner, VELMAudioBuffer* buffer) : Owner(owner), Buffer(buffer) {}
  // Releases its buffer.
  ~NSoundInst() override;

  // Starts its buffer with the effective volume and its pan; null when its
  // buffer is gone.
  NAudioInterface* Play(bool loop) override;
  // Halts the buffer where it stands.
  void Pause() override;
  // Releases the buffer; the copy then counts as finished.
  void Stop() override;
  void SetVolume(float volume) override;
  // The buffer's volume becomes the owner's volume modifier times the
  // owner's volume times the copy's.
  void TouchVolume() override;
  void SetPan(float pan) override;
  void TouchPan() override;
  virtual bool CanPlay() { return true; }
  // True once its buffer no longer plays (or was released).
  bool Finished();

  NSound* Owner = nullptr;
  VELMAudioBuffer* Buffer = nullptr;  // owned
  float Volume = 1.0f;
  float Pan = 0.0f;
};
