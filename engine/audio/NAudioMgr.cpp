/*
 * Owns the loaded sounds, their groups, the mixer, the output device and the state of the music
 * thread. LoadSound turns a path or a built-in name into an asset, gives it a buffer, obtains the
 * playable interface and registers it by name; the play, pause and stop calls then go through that
 * name. Loads are counted, and a sound whose last reference goes is passed to Dispose, which
 * decides by the music thread's state who may delete it. init comes before postinit, and deinit
 * takes everything down in a fixed order.
 */
#include "engine/audio/NAudioMgr.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "engine/app/NEngineCommands.h"
#include "engine/audio/NAudioDevice.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NSoundAsset.h"
#include "engine/audio/NSoundGroup.h"
#include "engine/audio/NStreamingAudio.h"
#include "engine/audio/NStreamingAudioMgr.h"
#include "engine/audio/NWaveFile.h"
#include "engine/audio/VELMAudioMixer.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NTimer.h"

NAudioMgr* NAudioMgr::Instance = nullptr;
NMusicThreadHooks NAudioMgr::MusicThread = NStreamingAudioMgr::Hooks();

NAudioMgr* NAudioMgr::GetInstance() {
  if (!Instance) Instance = new NAudioMgr;
  return Instance;
}

void NAudioMgr::DestroyInstance() {
  // Instance is cleared only after the destructor has run, so anything reached from deinit that
  // calls GetInstance finds this manager instead of creating a second one.
  delete Instance;
  Instance = nullptr;
}

NAudioMgr::~NAudioMgr() { deinit(); }

void NAudioMgr::init(SDL_Window*, NUtilVector<NHashedString>&) {
  // The lock exists before the device can call the mixer.
  if (!Mixer) {
    Mixer = new VELMAudioMixer;
    Mixer->Init();
  }
  // A failed open leaves DeviceID at 0, so the game goes on without sound and a later init tries
  // again. The callback is started only once the device is open.
  if (DeviceID == 0) {
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = VELMAudioMixer::kOutputRate;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = VELMAudioMixer::kOutputChannels;
    wanted.silence = 0;
    wanted.samples = VELMAudioMixer::kFramesPerCallback;
    wanted.size = 0;
    wanted.callback = &VELMAudioMixer::MixerFunc;
    wanted.userdata = nullptr;
    DeviceID = NAudioDevice::Open(wanted);
    if (DeviceID == 0) NLog("NAudioMgr: the audio device cannot be opened (%s); the game runs silent", SDL_GetError());
    else NAudioDevice::Pause(DeviceID, 0);
  }
  // Only None leads to a start: once the thread has ended or got stuck, calling init again does
  // not start another.
  if (musicThread == MusicThreadState::None && MusicThread.Start) {
    MusicThread.Start();
    musicThread = MusicThreadState::Running;
  }
}

void NAudioMgr::postinit() {
  if (musicThread == MusicThreadState::Running && MusicThread.Release) MusicThread.Release();
}

// Asks the thread to finish, then polls until it reports that it can be deleted or the time limit
// passes. Both outcomes leave the Running state, so a second call returns at once. Without a
// SafeToDelete hook there is no wait.
void NAudioMgr::StopMusicThread() {
  if (musicThread != MusicThreadState::Running) return;
  if (MusicThread.RequestStop) MusicThread.RequestStop();
  NTimer waited;
  waited.init();
  while (MusicThread.SafeToDelete && !MusicThread.SafeToDelete()) {
    waited.update();
    if (waited.getAbsoluteTime() > kMusicThreadStopSeconds) {
      // Freeing what the thread may still use would be worse than leaving it.
      NLog("NAudioMgr: the music thread did not finish within %.1f s; its streams are left alone",
           double(kMusicThreadStopSeconds));
      musicThread = MusicThreadState::Stuck;
      return;
    }
    SDL_Delay(0);
  }
  if (MusicThread.Destroy) MusicThread.Destroy();
  musicThread = MusicThreadState::Ended;
}

void NAudioMgr::ShutDownStreamingSounds() {
  // The thread is stopped before the mixer is deleted, so a thread that ends in time is gone
  // before the mixer is.
  StopMusicThread();
  if (Mixer) {
    Mixer->Deinit();
    delete Mixer;
    Mixer = nullptr;
  }
}

void NAudioMgr::deinit() {
  // Groups go before the sounds, because a sound's destructor calls into the group it still points
  // to; the group clears that pointer.
  DestroyAllSoundGroups();
  ShutDownStreamingSounds();
  if (DeviceID != 0) {
    NAudioDevice::Close(DeviceID);
    DeviceID = 0;
  }
  // The device is closed: nothing mixes any more, so every buffer can go.
  NUtilVector<NAudioInterface*> all;
  // The sounds are moved to a local list and the registry is emptied first, so no lookup by name
  // can return one that is already deleted.
  for (auto& n : Sounds) all.push(n.value);
  Sounds.clear();
  all.append(Unregistered);
  Unregistered.free();
  for (NAudioInterface* sound : all) Dispose(sound);
}

// ---- Sounds ----

NSoundAsset* NAudioMgr::CreateAsset(const char* path, NHashedString name) {
  // With a path, only the last four characters count and case matters: "a.wav" is a wave file,
  // while "a.WAV" matches nothing. Without a path, the name selects one of the two built-in
  // sounds.
  if (path) {
    const size_t length = std::strlen(path);
    if (length >= 4 && std::strcmp(path + length - 4, ".wav") == 0) return new NWaveFile;
    if (length >= 4 && std::strcmp(path + length - 4, ".ogg") == 0) return new NOggVorbisFile;
    return nullptr;
  }
  static const NHashedString pcSpeaker("PCSpeaker");
  static const NHashedString multiSynth("MultiSynth");
  if (name == pcSpeaker) return new NPCSpeaker;
  if (name == multiSynth) return new NMultiSynth;
  return nullptr;
}

NAudioInterface* NAudioMgr::LoadSound(const char* path, NHashedString name, NHashedString group, bool stream) {
  // A name already loaded gains a reference, and the path, group and stream arguments are ignored.
  // Each such call needs its own UnloadSound.
  if (NAudioInterface** known = Sounds(name)) {
    (*known)->IncRefCt();
    return *known;
  }
  const char* shownName = name.getString() ? name.getString() : "?";
  NSoundAsset* asset = CreateAsset(path, name);
  if (!asset) {
    NLog("NAudioMgr: no kind of sound for \"%s\" (%s)", PrintablePath(path ? path : "no file").c_str(),
         shownName);
    return nullptr;
  }
  if (!asset->InitFromFile(path)) {
    delete asset;
    return nullptr;
  }
  asset->PostInit(stream);
  // The buffer is created from Desc after PostInit and attached before the fill steps. The two
  // regions start null with length 0, and the same variables pass through all three calls, so the
  // order of these lines matters.
  asset->Buffer = CreateBufferFromDesc(asset->Desc);
  void* region1 = nullptr;
  void* region2 = nullptr;
  uint32_t length1 = 0, length2 = 0;
  asset->InitBuffer(region1, length1, region2, length2);
  asset->PreFillBuffer(region1, length1, region2, length2);
  asset->PostInitBuffer(region1, length1, region2, length2);
  NAudioInterface* sound = asset->GetAudioInterface();
  if (!sound) {
    NLog("NAudioMgr: nothing can play \"%s\" (%s)%s", PrintablePath(path ? path : "no file").c_str(),
         shownName, stream ? " as a stream" : "");
    delete asset;
    return nullptr;
  }
  // A stream already holds its asset: it was handed to the music thread
  // with it.
  if (sound->Asset != asset) sound->Asset = asset;
  sound->SetVolume(1.0f);
  sound->SetPan(0.0f);
  Sounds.insert(sound, name);
  // An unknown group is created here on first use, whereas AddSoundToGroup ignores a name it does
  // not find.
  if (group != gNullStr) {
    NSoundGroup* g = GetSoundGroup(group);
    if (!g) g = CreateSoundGroup(group);
    g->AddSound(sound);
  }
  // The creating load takes a reference too, so it is balanced by an UnloadSound just like a
  // repeated load.
  sound->IncRefCt();
  return sound;
}

// Final release of a sound; callers take it out of the registry first. A memory sound is deleted
// directly. A stream is left alone if the thread is stuck, handed over through the RemoveSound
// hook if it is running, and deleted here if it never started or has ended.
void NAudioMgr::Dispose(NAudioInterface* sound) {
  if (!sound) return;
  if (NStreamingAudio* stream = sound->GetStreamingSound()) {
    // A stream belongs to the music thread while it runs; a thread that never
    // finished may still be using it.
    if (musicThread == MusicThreadState::Stuck) return;
    if (musicThread == MusicThreadState::Running) {
      // Its group is left here, on the main thread that owns the groups,
      // not by its deletion on the music thread.
      if (sound->Group) sound->Group->RemoveSound(sound);
      if (MusicThread.RemoveSound) MusicThread.RemoveSound(stream);
      return;
    }
    NStreamingAudioMgr::MnT_DeleteSound(stream);
    return;
  }
  delete sound;
}

void NAudioMgr::UnloadSound(NHashedString name) {
  NAudioInterface** known = Sounds(name);
  if (!known) return;
  // The pointer is copied out because the map entry it was read from is removed before the sound
  // is disposed of.
  NAudioInterface* sound = *known;
  // Other loads still hold the sound while the count is above 0, so it stays registered and
  // playable under its name.
  if (sound->DecRefCt() > 0) return;
  Sounds.remove(name);
  Dispose(sound);
}

NAudioInterface* NAudioMgr::GetSound(NHashedString name) {
  NAudioInterface** known = Sounds(name);
  return known ? *known : nullptr;
}

// Removes a sound whatever its reference count, so pointers held elsewhere must not be used
// afterwards.
void NAudioMgr::DeleteSound(NAudioInterface* sound) {
  if (!sound) return;
  NUtilVector<NHashedString> names;
  // The keys are collected first because removing entries while walking the map would change it
  // under the loop.
  for (auto& n : Sounds)
    if (n.value == sound) names.push(n.key);
  for (NHashedString name : names) Sounds.remove(name);
  Unregistered.eraseElement(sound);
  Dispose(sound);
}

NAudioInterface* NAudioMgr::PlaySound(NHashedString name, bool loop) {
  NAudioInterface** known = Sounds(name);
  return known ? (*known)->Play(loop) : nullptr;
}

void NAudioMgr::PauseSound(NHashedString name) {
  if (NAudioInterface** known = Sounds(name)) (*known)->Pause();
}

void NAudioMgr::StopSound(NHashedString name) {
  if (NAudioInterface** known = Sounds(name)) (*known)->Stop();
}

void NAudioMgr::StopAllSounds() {
  for (auto& n : Sounds) n.value->Stop();
}

void NAudioMgr::Update() {
  for (auto& n : Sounds) n.value->Update();
}

// Forgets every name and drops one reference from each sound. One with a count of 2 falls to 1 and
// moves to Unregistered, where UnloadSound by name no longer finds it; it stays there until
// DeleteSound or deinit. Loading the same name again builds a separate sound.
void NAudioMgr::UnloadAllSounds() {
  NUtilVector<NAudioInterface*> all;
  for (auto& n : Sounds) all.push(n.value);
  Sounds.clear();
  for (NAudioInterface* sound : all) {
    if (sound->DecRefCt() > 0) Unregistered.push(sound);
    else Dispose(sound);
  }
}

// Volumes are multiplied when asked for, so every registered sound is told to fetch the new master
// value.
void NAudioMgr::SetMasterVolume(float volume) {
  MasterVolume = volume;
  for (auto& n : Sounds) n.value->TouchVolume();
}

// ---- Groups ----

NSoundGroup* NAudioMgr::CreateSoundGroup(NHashedString name) {
  // Asking for an existing name returns that group, so its members and volume are kept.
  if (NSoundGroup** known = SoundGroups(name)) return *known;
  NSoundGroup* group = new NSoundGroup(name);
  SoundGroups.insert(group, name);
  return group;
}

NSoundGroup* NAudioMgr::GetSoundGroup(NHashedString name) {
  NSoundGroup** known = SoundGroups(name);
  return known ? *known : nullptr;
}

void NAudioMgr::DestroySoundGroup(NHashedString name) {
  NSoundGroup** known = SoundGroups(name);
  if (!known) return;
  NSoundGroup* group = *known;
  SoundGroups.remove(name);
  delete group;
}

void NAudioMgr::DestroyAllSoundGroups() {
  for (auto& n : SoundGroups) delete n.value;
  SoundGroups.clear();
}

void NAudioMgr::AddSoundToGroup(NAudioInterface* sound, NHashedString name) {
  if (NSoundGroup* group = GetSoundGroup(name)) group->AddSound(sound);
}

void NAudioMgr::RemoveSoundFromGroup(NAudioInterface* sound, NHashedString name) {
  if (NSoundGroup* group = GetSoundGroup(name)) group->RemoveSound(sound);
}

// ---- Buffers and the music thread's health ----

VELMAudioBuffer* NAudioMgr::CreateBufferFromDesc(const VELMAudioBufferDesc& desc) {
  return VELMAudioBuffer::CreateFromDesc(desc);
}

VELMAudioBuffer* NAudioMgr::CreateDuplicate(VELMAudioBuffer* source) {
  return VELMAudioBuffer::CreateDuplicate(source);
}

// Returns false and leaves out untouched unless the thread is running and the hook is set.
bool NAudioMgr::ExportThreadHealth(NStreamingThreadHealth& out) {
  if (musicThread != MusicThreadState::Running || !MusicThread.ExportThreadHealth) return false;
  MusicThread.ExportThreadHealth(out);
  return true;
}
