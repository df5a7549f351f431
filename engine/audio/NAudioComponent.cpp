/*
 * Loads and plays an entity's sounds through the shared audio manager and works out stereo
 * placement from three positions: the owner, the SpatialContext entity and the owner's camera.
 * PlaySound records looping sounds by name, and SpatializeSound later looks one up, checks that it
 * still plays and places it again. Placement is computed once per call, so a moving entity needs
 * repeated calls.
 */
#include "engine/audio/NAudioComponent.h"

#include <cmath>

#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NSound.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"

namespace {

NSpatialComponent* SpatialOf(NEntity* entity) {
  return entity ? entity->GetComponent<NSpatialComponent>() : nullptr;
}

}  // namespace

NEntity* NAudioComponent::SpatialContext = nullptr;

NAudioComponent::NAudioComponent() = default;

NAudioComponent::~NAudioComponent() {
  // Reads Instance instead of calling GetInstance, so a component that outlives the manager does
  // not create a new one just to unload from it.
  if (NAudioMgr* audio = NAudioMgr::Instance)
    for (NHashedString name : LoadedNames) audio->UnloadSound(name);
}

NHashedString NAudioComponent::GetSerialDataTag() {
  static const NHashedString tag("Audio");
  return tag;
}

void NAudioComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

NAudioInterface* NAudioComponent::LoadSound(const char* path, NHashedString name, NHashedString group,
                                            bool stream) {
  LoadedNames.push(name);
  return NAudioMgr::GetInstance()->LoadSound(path, name, group, stream);
}

NAudioInterface* NAudioComponent::PlaySound(NHashedString name, bool loop, bool spatialize) {
  NAudioInterface* sound = NAudioMgr::Instance ? NAudioMgr::Instance->PlaySound(name, loop) : nullptr;
  if (!sound) return nullptr;
  if (loop) Playing.insert(sound, name);
  if (spatialize) Spatialize_Internal(sound);
  return sound;
}

void NAudioComponent::SpatializeSound(NHashedString name) {
  NAudioInterface** entry = Playing(name);
  if (!entry || !StillPlaying(*entry, name)) return;
  Spatialize_Internal(*entry);
}

// Playing can hold the address of a copy that its sound has since deleted, so this check must come
// before any call through a remembered pointer.
bool NAudioComponent::StillPlaying(NAudioInterface* sound, NHashedString name) {
  NAudioInterface* loaded = NAudioMgr::Instance ? NAudioMgr::Instance->GetSound(name) : nullptr;
  if (!sound || !loaded) return false;
  if (sound == loaded) return true;
  // Compared as addresses only: a deleted copy is never read.
  NSound* memory = dynamic_cast<NSound*>(loaded);
  if (!memory) return false;
  for (NSoundInst* copy : memory->Copies)
    if (static_cast<NAudioInterface*>(copy) == sound) return true;
  return false;
}

void NAudioComponent::VolumeAndPan(float ratio, float alongLeft, float& volume, float& pan) {
  if (std::isnan(ratio)) {
    volume = 0.0f;
    pan = 0.0f;
    return;
  }
  const float r = ratio < 0.0f ? 0.0f : (ratio > 5.0f ? 5.0f : ratio);
  // Interpolates between neighbouring table entries. For ratio 1.5, lo is 1, hi is 2 and t is 0.5,
  // giving volume 0.45 and spread 0.75; alongLeft 1 then gives pan -0.75. At ratio 5 both indices
  // stay at 5, so the tables are not read past their end.
  const int i = int(r);
  const int lo = i < 5 ? i : 5;
  const int hi = i + 1 < 5 ? i + 1 : 5;
  const float t = r - float(i);
  volume = kVolumeByDistance[lo] + (kVolumeByDistance[hi] - kVolumeByDistance[lo]) * t;
  const float spread = kSpreadByDistance[lo] + (kSpreadByDistance[hi] - kSpreadByDistance[lo]) * t;
  pan = -alongLeft * spread;
}

void NAudioComponent::Spatialize_Internal(NAudioInterface* sound) {
  if (!sound || !SpatialContext) return;
  NSpatialComponent* listener = SpatialOf(SpatialContext);
  NSpatialComponent* own = SpatialOf(Owner);
  NCameraComponent* cameraComponent = Owner ? Owner->GetComponent<NCameraComponent>() : nullptr;
  NCamera* camera = cameraComponent ? cameraComponent->camera : nullptr;
  if (!listener || !own || !camera) return;
  const NVec3 p = listener->GetPosition();
  const NVec3 q = camera->position;
  const NVec3 w = camera->left;
  const float d = (q - p).length();
  const float angle = camera->orthographic ? camera->fovOrHeight * kDegreesToRadians : camera->fovOrHeight;
  const double tangent = std::tan(double(angle));
  const NVec3 v = own->GetPosition() - p;
  const float l = v.length();
  const float inverse = 1.0f / l;
  // At zero distance the inverse is infinite, fails this test and becomes 0, which makes the
  // direction a zero vector and the pan central instead of not a number.
  const float k = inverse <= 3.4028235e38f ? inverse : 0.0f;
  const NVec3 u = v * k;
  const float width = float(tangent * double(d));
  // Distance in halves of the seen width: with width 10 and distance 5 the ratio is 1, so the
  // volume is 0.65.
  const float ratio = 2.0f * l / width;
  const float alongLeft = u.x * w.x + u.y * w.y + u.z * w.z;
  float volume = 0.0f, pan = 0.0f;
  VolumeAndPan(ratio, alongLeft, volume, pan);
  sound->SetVolume(volume);
  sound->SetPan(pan);
}
