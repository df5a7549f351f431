/*
 * Plays one loaded sound as several overlapping copies. NSound::Play duplicates the asset's buffer
 * and wraps it in an NSoundInst that Copies owns; Update deletes finished copies and Stop deletes
 * them all, so a pointer from Play is good only until then.
 */
#include "engine/audio/NSound.h"

#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NSoundAsset.h"
#include "engine/audio/VELMAudioBuffer.h"
#include "engine/core/NTimer.h"

// ---- NSound ----

NSound::~NSound() {
  Stop();
  Copies.free();
}

// Not a plain query: an accepted call records the time and starts a new interval. Refused calls
// leave it, so rapid requests cannot postpone the next play.
bool NSound::CanPlay() {
  const float now = gTimer->getAbsoluteTime();
  if (now - LastPlayTime <= kMinReplayInterval) return false;
  LastPlayTime = now;
  return true;
}

NAudioInterface* NSound::Play(bool loop) {
  if (!Asset || !Asset->Buffer) return nullptr;
  if (!CanPlay()) return nullptr;
  VELMAudioBuffer* copy = NAudioMgr::GetInstance()->CreateDuplicate(Asset->Buffer);
  NSoundInst* inst = new NSoundInst(this, copy);
  inst->Play(loop);
  Copies.push(inst);
  return inst;
}

void NSound::Pause() {
  for (NSoundInst* inst : Copies) inst->Pause();
}

void NSound::Stop() {
  for (NSoundInst* inst : Copies) delete inst;
  Copies.clear();
}

void NSound::Update() {
  for (unsigned i = 0; i < Copies.size();) {
    if (Copies[i]->Finished()) {
      delete Copies[i];
      // The index stays, as it now holds a copy not yet tested.
      Copies.erase(i);
    } else {
      ++i;
    }
  }
}

void NSound::SetVolume(float volume) {
  Volume = volume;
  TouchVolume();
}

void NSound::TouchVolume() {
  for (NSoundInst* inst : Copies) inst->TouchVolume();
}

void NSound::SetPan(float pan) {
  Pan = pan;
  TouchPan();
}

void NSound::TouchPan() {
  for (NSoundInst* inst : Copies) inst->TouchPan();
}

void NSound::PassMsg(unsigned int message) {
  for (NSoundInst* inst : Copies) inst->PassMsg(message);
}

// ---- NSoundInst ----

NSoundInst::~NSoundInst() { VELMAudioBuffer::Release(Buffer); }

NAudioInterface* NSoundInst::Play(bool loop) {
  if (!Buffer) return nullptr;
  Buffer->Play(loop);
  TouchVolume();
  TouchPan();
  return this;
}

void NSoundInst::Pause() {
  if (Buffer) Buffer->Stop();
}

void NSoundInst::Stop() {
  VELMAudioBuffer::Release(Buffer);
  // Cleared so that the destructor cannot release the same buffer again.
  Buffer = nullptr;
}

void NSoundInst::SetVolume(float volume) {
  Volume = volume;
  TouchVolume();
}

void NSoundInst::TouchVolume() {
  if (!Buffer) return;
  // A group modifier of 0.5, owner volume 0.8 and own volume 0.5 give 0.2.
  const float owner = Owner ? Owner->GetVolumeMod() * Owner->Volume : 1.0f;
  Buffer->SetVolume(owner * Volume);
}

void NSoundInst::SetPan(float pan) {
  Pan = pan;
  TouchPan();
}

void NSoundInst::TouchPan() {
  if (Buffer) Buffer->SetPan(Pan);
}

bool NSoundInst::Finished() {
  // After Stop the copy counts as finished, so the owner's next Update deletes it.
  if (!Buffer) return true;
  uint32_t status = 0;
  Buffer->GetStatus(&status);
  return status == 0;
}
