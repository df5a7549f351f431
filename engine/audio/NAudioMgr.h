#pragma once
// The engine's one audio object. It opens the audio device, whose callback is
// the software mixer, owns the mixer object and drives the music thread; it
// keeps the loaded sounds by name with reference counts, the named sound
// groups, the master volume and the settings the streaming side reads.
// Everything here runs on the main thread.

#include <atomic>
#include <cstdint>

#include "engine/audio/VELMAudioBuffer.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"

struct SDL_Window;
struct NStreamingThreadHealth;
class NAudioInterface;
class NSoundAsset;
class NSoundGroup;
class NStreamingAudio;
class VELMAudioMixer;

// The music thread as the manager drives it: started held, let run once the
// settings are in place, asked to finish and polled until it has. They are
// the streaming manager's own (NStreamingAudioMgr::Hooks) unless a test puts
// others here; while Start is null the manager runs without a music thread.
struct NMusicThreadHooks {
  void (*Start)() = nullptr;
  void (*Release)() = nullptr;
  void (*RequestStop)() = nullptr;
  bool (*SafeToDelete)() = nullptr;
  // Releases what the finished thread leaves behind.
  void (*Destroy)() = nullptr;
  // Hands a stream over to be stopped and deleted on the music thread.
  void (*RemoveSound)(NStreamingAudio* stream) = nullptr;
  void (*ExportThreadHealth)(NStreamingThreadHealth& out) = nullptr;
};

class NAudioMgr {
 public:
  // How long shut-down waits for the music thread to finish.
  static constexpr float kMusicThreadStopSeconds = 5.0f;

  static NAudioMgr* Instance;
  static NAudioMgr* GetInstance();
  // Shut-down: deinit, then the manager is freed.
  static void DestroyInstance();
  static NMusicThreadHooks MusicThread;

  NAudioMgr() = default;
  // Runs deinit.
  ~NAudioMgr();
  NAudioMgr(const NAudioMgr&) = delete;
  NAudioMgr& operator=(const NAudioMgr&) = delete;

  // Makes the mixer lock, opens and starts the device and starts the music
  // thread, held. A device that cannot open is logged once and the game runs
  // silent. Neither argument is used.
  void init(SDL_Window* window, NUtilVector<NHashedString>& warnings);
  // Lets the music thread run.
  void postinit();
  // Stops the music thread (waiting a bounded time) and frees the mixer object.
  void ShutDownStreamingSounds();
  // Destroys the groups, stops the music thread, closes the device and
  // disposes of every sound still alive.
  void deinit();

  // Loads a sound, or adds a reference to one already loaded under the name
  // (whatever the other arguments say). The asset class comes from the path's
  // last four characters (".wav", ".ogg"), or without a path from the names
  // "PCSpeaker" and "MultiSynth". A group other than gNullStr is joined,
  // made when missing. Null, logged, with nothing registered, when no asset
  // class fits, the file cannot be read or nothing can play it.
  NAudioInterface* LoadSound(const char* path, NHashedString name, NHashedString group, bool stream);
  // Drops one reference; at 0 the sound is disposed of and unregistered.
  void UnloadSound(NHashedString name);
  NAudioInterface* GetSound(NHashedString name);
  // Disposes of the sound at once, whatever its count; a registry entry
  // naming it goes too, so nothing refers to it afterwards.
  void DeleteSound(NAudioInterface* sound);
  // The sound's Play, or null for a name without a sound.
  NAudioInterface* PlaySound(NHashedString name, bool loop);
  void PauseSound(NHashedString name);
  void StopSound(NHashedString name);
  void StopAllSounds();
  // Once per frame: every sound's Update.
  void Update();
  // Drops one reference of every sound and empties the registry; sounds with
  // references left stay alive until they are deleted or the manager ends.
  void UnloadAllSounds();
  void SetMasterVolume(float volume);

  // A group of that name at volume 1, or the one that already has the name.
  NSoundGroup* CreateSoundGroup(NHashedString name);
  NSoundGroup* GetSoundGroup(NHashedString name);
  // Its members are left without a group.
  void DestroySoundGroup(NHashedString name);
  void DestroyAllSoundGroups();
  void AddSoundToGroup(NAudioInterface* sound, NHashedString name);
  void RemoveSoundFromGroup(NAudioInterface* sound, NHashedString name);

  VELMAudioBuffer* CreateBufferFromDesc(const VELMAudioBufferDesc& desc);
  VELMAudioBuffer* CreateDuplicate(VELMAudioBuffer* source);
  // False, leaving out untouched, without a running music thread.
  bool ExportThreadHealth(NStreamingThreadHealth& out);
  void TestCaps(unsigned int&) {}

  // Whether the music thread runs (started and not yet finished).
  bool MusicThreadRunning() const { return musicThread == MusicThreadState::Running; }

  uint32_t DeviceID = 0;  // 0 while no device is open
  float MasterVolume = 1.0f;
  // The Audio settings. The music thread reads the stream settings and the
  // volumes while the main thread may write them.
  std::atomic<float> StreamLength{0.5f};
  std::atomic<float> StreamUpdatePercent{0.25f};
  std::atomic<float> StreamWriteDelay{0.05f};
  std::atomic<bool> MuteWhenUnfocused{false};
  std::atomic<bool> MultiSynthExclusiveChannels{false};
  std::atomic<float> MusicVolume{0.3f};
  std::atomic<float> SoundVolume{0.7f};
  NUtilMap<NSoundGroup*, NHashedString> SoundGroups;  // owned
  NUtilMap<NAudioInterface*, NHashedString> Sounds;   // owned
  // Sounds that left the registry with references still held.
  NUtilVector<NAudioInterface*> Unregistered;
  VELMAudioMixer* Mixer = nullptr;  // owned

 private:
  enum class MusicThreadState { None, Running, Ended, Stuck };

  NSoundAsset* CreateAsset(const char* path, NHashedString name);
  void Dispose(NAudioInterface* sound);
  void StopMusicThread();

  MusicThreadState musicThread = MusicThreadState::None;
};
