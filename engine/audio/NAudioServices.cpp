/*
 * Connects the audio manager to the rest of the engine through tables of function pointers and one
 * sound interface object. Install fills the entries and books the shut-down step; InitAudio later
 * brings up the manager and applies the configuration, and the small free functions forward the
 * calls that follow. Some of them act only when a manager already exists, while others go through
 * GetInstance, which makes one. DestroyAudio frees the manager and then clears the entries, so the
 * order within it matters.
 */
#include "engine/audio/NAudioServices.h"

#include "engine/app/NAppServices.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NStartup.h"
#include "engine/audio/NAudioComponent.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NSoundGroup.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NSoundInterface.h"

namespace {

// The audio manager's place in the ordered shut-down.
constexpr int kShutdownStep = 10;

// Looks the name up in the Audio section and returns the fallback when the configuration does not
// set it. The section name is hashed once, on the first call, the key on each call.
float AudioFloat(const char* name, float fallback) {
  static const NHashedString audio("Audio");
  const NHashedString key(name);
  NConfigFile* c = NConfigFile::GetInstance();
  return c->HasVariable(audio, key) ? c->GetVariableValue_Float(audio, key) : fallback;
}

bool AudioBool(const char* name, bool fallback) {
  static const NHashedString audio("Audio");
  const NHashedString key(name);
  NConfigFile* c = NConfigFile::GetInstance();
  return c->HasVariable(audio, key) ? c->GetVariableValue_Bool(audio, key) : fallback;
}

// Start-up: the device and the held music thread, then the Audio settings,
// then the thread runs with them in place.
void InitAudio(SDL_Window* window, NUtilVector<NHashedString>& warnings) {
  NAudioMgr* m = NAudioMgr::GetInstance();
  m->init(window, warnings);
  // Mute works as a factor: MasterVolume 0.7 with Mute set gives 0.7 * 0 = 0. Without a
  // MasterVolume key the volume becomes 0.7, not the 1.0 the manager starts with.
  m->SetMasterVolume(AudioFloat("MasterVolume", 0.7f) * (AudioBool("Mute", false) ? 0.0f : 1.0f));
  // From here on each setting passes its current value as the fallback, so a missing key leaves
  // the manager's default, such as 0.5 for StreamLength.
  m->StreamLength = AudioFloat("StreamLength", m->StreamLength);
  m->StreamUpdatePercent = AudioFloat("StreamUpdatePercent", m->StreamUpdatePercent);
  m->StreamWriteDelay = AudioFloat("StreamWriteDelay", m->StreamWriteDelay);
  m->MuteWhenUnfocused = AudioBool("MuteWhenUnfocused", m->MuteWhenUnfocused);
  m->MultiSynthExclusiveChannels = AudioBool("MultiSynthExclusiveChannels", m->MultiSynthExclusiveChannels);
  m->MusicVolume = AudioFloat("MusicVolume", m->MusicVolume);
  m->SoundVolume = AudioFloat("SoundVolume", m->SoundVolume);
  m->postinit();
}

void UpdateAudio() {
  if (NAudioMgr::Instance) NAudioMgr::Instance->Update();
}

void StopAndUnloadAllSounds() {
  if (!NAudioMgr::Instance) return;
  // Stopping comes first because unloading drops just one reference of each sound: one held twice
  // goes from 2 to 1 and stays alive, so unloading alone would not silence it.
  NAudioMgr::Instance->StopAllSounds();
  NAudioMgr::Instance->UnloadAllSounds();
}

void ShutDownStreamingSounds() {
  if (NAudioMgr::Instance) NAudioMgr::Instance->ShutDownStreamingSounds();
}

void PlaySound(NHashedString name) {
  if (NAudioMgr::Instance) NAudioMgr::Instance->PlaySound(name, false);
}

bool LoadSound(const char* path, NHashedString name, NHashedString group) {
  // The sound is loaded whole, not streamed. Each successful call holds one reference, so it needs
  // its own UnloadSound.
  return NAudioMgr::GetInstance()->LoadSound(path, name, group, false) != nullptr;
}

void UnloadSound(NHashedString name) {
  if (NAudioMgr::Instance) NAudioMgr::Instance->UnloadSound(name);
}

void SetMasterVolume(float volume) { NAudioMgr::GetInstance()->SetMasterVolume(volume); }

void CreateSoundGroup(NHashedString name) { NAudioMgr::GetInstance()->CreateSoundGroup(name); }

bool SetSoundGroupVolume(NHashedString name, float volume) {
  // The group is not made here; it must exist already, through CreateSoundGroup or a load that
  // named it.
  NSoundGroup* group = NAudioMgr::Instance ? NAudioMgr::Instance->GetSoundGroup(name) : nullptr;
  if (!group) return false;
  group->SetVolume(volume);
  return true;
}

// Four separate atomic stores, so the music thread may briefly see a new write delay beside the
// old music volume. StreamLength, StreamUpdatePercent and MuteWhenUnfocused keep their values.
void SetAudioSettings(bool multiSynthExclusiveChannels, float streamWriteDelay, float musicVolume,
                      float soundVolume) {
  NAudioMgr* m = NAudioMgr::GetInstance();
  m->MultiSynthExclusiveChannels = multiSynthExclusiveChannels;
  m->StreamWriteDelay = streamWriteDelay;
  m->MusicVolume = musicVolume;
  m->SoundVolume = soundVolume;
}

bool ExportThreadHealth(NStreamingThreadHealth& out) {
  return NAudioMgr::Instance && NAudioMgr::Instance->ExportThreadHealth(out);
}

// Components play their sounds through the entity framework's sound seam.
class ComponentSounds : public NSoundInterface {
 public:
  // The flag becomes the loop argument. The volume goes to whatever Play returned; for an NSound
  // that is the new copy, so other copies keep theirs. False also covers a sound that refuses to
  // play, as NSound does when replayed too soon.
  bool PlaySound(NHashedString name, bool flag, float volume) override {
    NAudioInterface* sound = NAudioMgr::GetInstance()->PlaySound(name, flag);
    if (!sound) return false;
    sound->SetVolume(volume);
    return true;
  }
};

ComponentSounds gComponentSounds;

void DestroyAudio() {
  NAudioMgr::DestroyInstance();
  // Nothing may make a new manager once shut-down has passed this point.
  NAudioServices::Uninstall();
}

}  // namespace

void NAudioServices::Install() {
  NAppServices::InitAudio = &InitAudio;
  NAppServices::UpdateAudio = &UpdateAudio;
  NAppServices::StopAndUnloadAllSounds = &StopAndUnloadAllSounds;
  NAppServices::ShutDownStreamingSounds = &ShutDownStreamingSounds;
  NAppServices::PlaySound = &PlaySound;
  NAppServices::LoadSound = &LoadSound;
  NAppServices::UnloadSound = &UnloadSound;
  NSettingsServices::SetMasterVolume = &SetMasterVolume;
  NSettingsServices::CreateSoundGroup = &CreateSoundGroup;
  NSettingsServices::SetSoundGroupVolume = &SetSoundGroupVolume;
  NSettingsServices::SetAudioSettings = &SetAudioSettings;
  NCommandServices::ExportThreadHealth = &ExportThreadHealth;
  NSoundInterface::SetInstance(&gComponentSounds);
  NDefaultCreationCallbacks::RegisterComponentClass<NAudioComponent>();
  NShutdown::SetStep(kShutdownStep, &DestroyAudio);
}

void NAudioServices::Uninstall() {
  NAppServices::InitAudio = nullptr;
  NAppServices::UpdateAudio = nullptr;
  NAppServices::StopAndUnloadAllSounds = nullptr;
  NAppServices::ShutDownStreamingSounds = nullptr;
  NAppServices::PlaySound = nullptr;
  NAppServices::LoadSound = nullptr;
  NAppServices::UnloadSound = nullptr;
  NSettingsServices::SetMasterVolume = nullptr;
  NSettingsServices::CreateSoundGroup = nullptr;
  NSettingsServices::SetSoundGroupVolume = nullptr;
  NSettingsServices::SetAudioSettings = nullptr;
  NCommandServices::ExportThreadHealth = nullptr;
  // The entries above are cleared whoever filled them, but the sound interface and the component
  // handler go only if they are still the ones Install set, so a later replacement survives.
  if (NSoundInterface::Instance == &gComponentSounds) NSoundInterface::SetInstance(nullptr);
  if (NDefaultCreationCallbacks::GetHandler(NAudioComponent::StaticGetClassName()) ==
      &NDefaultCreationCallbacks::HandleComponent<NAudioComponent>)
    NDefaultCreationCallbacks::RegisterHandler(NAudioComponent::StaticGetClassName(), nullptr);
  // DestroyAudio is itself this step, so during shut-down the step clears its own entry while it
  // runs.
  NShutdown::SetStep(kShutdownStep, nullptr);
}
