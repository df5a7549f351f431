#pragma once
// An entity's sounds: it loads sounds by name through the audio manager,
// plays them, and places a playing sound in the stereo field relative to the
// camera of its entity: the farther the entity is from the reference entity
// (SpatialContext), measured against the width the camera sees, the quieter
// the sound and the wider its pan. Destroying the component drops one
// reference of every load made through it; what it started keeps playing.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NSerialComponent.h"

class NAudioInterface;
class NEntity;

class NAudioComponent : public NSerialComponent {
  NRTTI_DECLARE(NAudioComponent, NSerialComponent)

 public:
  // By distance in half-widths of the view (index 0 to 5).
  static constexpr float kVolumeByDistance[6] = {1.0f, 0.65f, 0.25f, 0.1f, 0.025f, 0.0f};
  static constexpr float kSpreadByDistance[6] = {0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f};

  NAudioComponent();
  // One UnloadSound for every LoadSound made through it, in order.
  ~NAudioComponent() override;

  NHashedString GetSerialDataTag() override;
  // Nothing.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The manager's LoadSound, remembered so that destruction unloads it.
  NAudioInterface* LoadSound(const char* path, NHashedString name, NHashedString group, bool stream);
  // The manager's PlaySound; a looping sound is remembered under its name
  // for SpatializeSound. Null for a name the manager does not know.
  NAudioInterface* PlaySound(NHashedString name, bool loop, bool spatialize);
  // Places the looping sound last started under name, while it still plays.
  void SpatializeSound(NHashedString name);

  // Volume and pan for a sound at distance ratio R (the distance in halves
  // of the width the camera sees) along the direction dot product U . W.
  // R is held to [0, 5]; a ratio that is not a number is silent.
  static void VolumeAndPan(float ratio, float alongLeft, float& volume, float& pan);

  // The entity that hears; nothing is placed while it is null.
  static NEntity* SpatialContext;

  // One entry per LoadSound, repeats included.
  NUtilVector<NHashedString> LoadedNames;
  // By sound name, the interface most recently started looping; not owned,
  // and only reached after checking that it still plays.
  NUtilMap<NAudioInterface*, NHashedString> Playing;

 private:
  void Spatialize_Internal(NAudioInterface* sound);
  // Whether sound is still the sound loaded under name or one of its
  // playing copies; a finished copy is deleted by its sound.
  static bool StillPlaying(NAudioInterface* sound, NHashedString name);
};
