#include "engine/audio/NStreamingAudioMgr.h"

#include <SDL2/SDL_thread.h>
#include <SDL2/SDL_timer.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/app/NEngineCommands.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NStreamingAudio.h"
#include "engine/core/NLogger.h"
#include "engine/core/NThreadTagger.h"
#include "engine/core/NTimer.h"
#include "engine/core/math/NRunningAverage.h"

NUtilVector<NStreamingAudio*> NStreamingAudioMgr::StreamingSounds;
NUtilVector<NStreamingAudio*> NStreamingAudioMgr::StreamingSounds_Added;
NUtilVector<NStreamingAudio*> NStreamingAudioMgr::StreamingSounds_Removed;
SDL_mutex* NStreamingAudioMgr::hStreamingMgrMutex = nullptr;
bool NStreamingAudioMgr::bWantsToDelete = false;
bool NStreamingAudioMgr::bSafeToDelete = false;
uint32_t NStreamingAudioMgr::NumFrames = 0;
uint32_t NStreamingAudioMgr::NumDropouts = 0;
void (*NStreamingAudioMgr::Sleep)(uint32_t) = [](uint32_t milliseconds) { SDL_Delay(milliseconds); };

namespace {

// The start-up hold on the manager's lock, until MnT_PostInit.
bool gHeldForPostInit = false;

struct Averages {
  NRunningAverage Awake{NStreamingAudioMgr::kAverageWindow};
  NRunningAverage Asleep{NStreamingAudioMgr::kAverageWindow};
  NRunningAverage BPS{NStreamingAudioMgr::kAverageWindow};
  NRunningAverage BytesWritten{NStreamingAudioMgr::kAverageWindow};
  NRunningAverage WriteDuration{NStreamingAudioMgr::kAverageWindow};
  NRunningAverage LockStepRatio{NStreamingAudioMgr::kAverageWindow};
  NRunningAverage UnsafeSize{NStreamingAudioMgr::kAverageWindow};
};

// Made when the program starts, so the thread never allocates for them.
std::unique_ptr<Averages> gAverages = std::make_unique<Averages>();

class MgrLock {
 public:
  explicit MgrLock(SDL_mutex* mutex) : mutex_(mutex) { SDL_LockMutex(mutex_); }
  ~MgrLock() { SDL_UnlockMutex(mutex_); }
  MgrLock(const MgrLock&) = delete;
  MgrLock& operator=(const MgrLock&) = delete;

 private:
  SDL_mutex* mutex_;
};

void Forget(NUtilVector<NStreamingAudio*>& list, NStreamingAudio* stream) {
  while (list.find(stream) >= 0) list.eraseElement(stream);
}

// Music threads started by MnT_Init that have not yet returned, and the id
// of the latest one.
std::atomic<int> gLiveThreads{0};
std::atomic<SDL_threadID> gMusicThreadId{0};

int RunMusicThread(void* data) {
  gMusicThreadId = SDL_ThreadID();
  const int result = NStreamingAudioMgr::MusicThread(data);
  --gLiveThreads;
  return result;
}

// How long an exit waits for the thread's last pass.
constexpr uint64_t kExitWaitMs = 2000;

// An exit that skips the ordered shut-down (exit() from a library, as Xlib
// does when the display goes, or a return after a thread that would not
// stop) runs this before the lists and averages the thread uses are
// destroyed: they were made before it was registered. The thread is asked
// to end and waited for; one that does not end in time is kept out by the
// manager's lock, which is then never let go.
void StopMusicThreadAtExit() {
  if (gLiveThreads.load() <= 0) return;
  // The thread cannot wait for itself.
  if (SDL_ThreadID() == gMusicThreadId.load()) return;
  NStreamingAudioMgr::MnT_Deinit();
  const uint64_t start = SDL_GetTicks64();
  while (gLiveThreads.load() > 0) {
    if (SDL_GetTicks64() - start > kExitWaitMs) {
      bool held = false;
      while (!(held = SDL_TryLockMutex(NStreamingAudioMgr::hStreamingMgrMutex) == 0) &&
             SDL_GetTicks64() - start < 2 * kExitWaitMs)
        SDL_Delay(1);
      std::fprintf(stderr, "NStreamingAudioMgr: the music thread did not end before exit%s\n",
                   held ? "; it is held at its lock" : " and holds its lock");
      return;
    }
    SDL_Delay(1);
  }
}

}  // namespace

SDL_mutex* NStreamingAudioMgr::Mutex() {
  if (!hStreamingMgrMutex) hStreamingMgrMutex = SDL_CreateMutex();
  return hStreamingMgrMutex;
}

NMusicThreadHooks NStreamingAudioMgr::Hooks() {
  NMusicThreadHooks h;
  h.Start = &MnT_Init;
  h.Release = &MnT_PostInit;
  h.RequestStop = &MnT_Deinit;
  h.SafeToDelete = &MnT_SafeToDelete;
  h.Destroy = &MnT_ReleaseStreams;
  h.RemoveSound = &MnT_RemoveSound;
  h.ExportThreadHealth = &ExportThreadHealth;
  return h;
}

// ---- Main thread ----

void NStreamingAudioMgr::MnT_Init() {
  SDL_mutex* mutex = Mutex();
  // Held until MnT_PostInit: the thread's first pass waits for it.
  SDL_LockMutex(mutex);
  gHeldForPostInit = true;
  bWantsToDelete = false;
  bSafeToDelete = false;
  NumFrames = 0;
  NumDropouts = 0;
  gAverages = std::make_unique<Averages>();
  static const bool stopsAtExit = std::atexit(&StopMusicThreadAtExit) == 0;
  (void)stopsAtExit;
  ++gLiveThreads;
  if (!NThreadTagger::CreateTaggedThread(&RunMusicThread, nullptr, "Music Thread")) {
    --gLiveThreads;
    // Nothing will refill the streams; shut-down must not wait for a thread
    // that never ran.
    NLog("NStreamingAudioMgr: the music thread could not start; streams stay silent");
    bSafeToDelete = true;
    MnT_PostInit();
  }
}

void NStreamingAudioMgr::MnT_PostInit() {
  if (!gHeldForPostInit) return;
  gHeldForPostInit = false;
  SDL_UnlockMutex(Mutex());
}

void NStreamingAudioMgr::MnT_AddSound(NStreamingAudio* stream) {
  if (!stream) return;
  MgrLock lock(Mutex());
  StreamingSounds_Added.push(stream);
}

void NStreamingAudioMgr::MnT_RemoveSound(NStreamingAudio* stream) {
  if (!stream) return;
  MgrLock lock(Mutex());
  StreamingSounds_Removed.pushUniqueElement(stream);
}

void NStreamingAudioMgr::MnT_Deinit() {
  {
    MgrLock lock(Mutex());
    bWantsToDelete = true;
  }
  // A thread never let run would wait on the start-up hold for ever; it is
  // let go now, makes its one last pass and ends.
  MnT_PostInit();
}

bool NStreamingAudioMgr::MnT_SafeToDelete() {
  MgrLock lock(Mutex());
  return bSafeToDelete;
}

void NStreamingAudioMgr::MnT_ReleaseStreams() {
  MgrLock lock(Mutex());
  const NUtilVector<NStreamingAudio*> removed = StreamingSounds_Removed;
  StreamingSounds_Removed.clear();
  for (NStreamingAudio* stream : removed) {
    const bool initialised = StreamingSounds.find(stream) >= 0;
    Forget(StreamingSounds, stream);
    Forget(StreamingSounds_Added, stream);
    stream->MsT_Stop();
    if (initialised) stream->MsT_DeinitStream();
    delete stream;
  }
  // Their owners delete the rest; halted, so the rings do not loop on
  // stale samples while shut-down goes on.
  for (NStreamingAudio* stream : StreamingSounds) {
    stream->MsT_Pause();
    stream->MsT_DeinitStream();
  }
  for (NStreamingAudio* stream : StreamingSounds_Added) stream->MsT_Pause();
  StreamingSounds.clear();
  StreamingSounds_Added.clear();
}

void NStreamingAudioMgr::MnT_DeleteSound(NStreamingAudio* stream) {
  if (!stream) return;
  bool initialised = false;
  {
    MgrLock lock(Mutex());
    initialised = StreamingSounds.find(stream) >= 0;
    Forget(StreamingSounds, stream);
    Forget(StreamingSounds_Added, stream);
    Forget(StreamingSounds_Removed, stream);
  }
  if (initialised) stream->MsT_DeinitStream();
  delete stream;
}

void NStreamingAudioMgr::ExportThreadHealth(NStreamingThreadHealth& out) {
  MgrLock lock(Mutex());
  out.timeAwake = gAverages->Awake.GetAverage();
  out.timeAsleep = gAverages->Asleep.GetAverage();
  out.bytesPerSecond = gAverages->BPS.GetAverage();
  out.bytesWritten = gAverages->BytesWritten.GetAverage();
  out.writeDuration = gAverages->WriteDuration.GetAverage();
  out.stepLockRatio = gAverages->LockStepRatio.GetAverage();
  out.cursorDistance = gAverages->UnsafeSize.GetAverage();
  out.frames = int32_t(NumFrames);
  out.dropouts = int32_t(NumDropouts);
}

// ---- The thread ----

NMusicPassTiming NStreamingAudioMgr::PassTiming(float streamLength, float updatePercent, float awake) {
  NMusicPassTiming t;
  t.Budget = streamLength * updatePercent - awake;
  t.Dropout = t.Budget < 0.0f;
  const float sleep = t.Budget * 1000.0f - kSleepMargin;
  // Truncated toward zero; a budget that is not a number, or a sleep beyond
  // any sane pass, sleeps not at all rather than for ever.
  t.SleepMs = sleep > 0.0f && sleep < 60000.0f ? int32_t(sleep) : 0;
  return t;
}

void NStreamingAudioMgr::MsT_ServiceStreams() {
  SDL_mutex* mutex = Mutex();
  {
    MgrLock lock(mutex);
    for (NStreamingAudio* stream : StreamingSounds_Added) {
      stream->MsT_InitStream();
      StreamingSounds.push(stream);
    }
    StreamingSounds_Added.clear();
  }
  {
    MgrLock lock(mutex);
    Averages& a = *gAverages;
    for (NStreamingAudio* stream : StreamingSounds) {
      NStreamHealth h;
      stream->MsT_UpdateStream(h);
      a.BytesWritten.AddSample(float(h.BytesWritten));
      a.WriteDuration.AddSample(h.WriteDuration);
      // A stream that took no measurable time has no rate; a 0/0 sample
      // would spoil the average for good.
      if (h.WriteDuration > 0.0f) a.BPS.AddSample(float(h.BytesWritten) / h.WriteDuration);
      a.UnsafeSize.AddSample(float(h.UnsafeSize));
      if (h.LockStepRatio > 0.0f) a.LockStepRatio.AddSample(h.LockStepRatio);
    }
  }
  {
    MgrLock lock(mutex);
    // Queued once however often it was asked for (the queue keeps each
    // stream once), so it is deleted once.
    for (NStreamingAudio* stream : StreamingSounds_Removed) {
      StreamingSounds.eraseElement(stream);
      stream->MsT_Stop();
      stream->MsT_DeinitStream();
      delete stream;
    }
    StreamingSounds_Removed.clear();
  }
}

int NStreamingAudioMgr::MusicThread(void*) {
  SDL_mutex* mutex = Mutex();
  {
    // Held by the main thread until the audio settings are in place.
    MgrLock wait(mutex);
  }
  // The clock starts once the thread may run, so the wait is not taken for
  // a pass that overran.
  NTimer timer;
  timer.init();
  for (;;) {
    MsT_ServiceStreams();
    bool finishing = false;
    {
      MgrLock lock(mutex);
      finishing = bWantsToDelete;
    }
    timer.update();
    const float awake = float(timer.Delta);
    NAudioMgr* audio = NAudioMgr::Instance;
    const NMusicPassTiming t = PassTiming(audio ? audio->StreamLength.load() : 0.5f,
                                          audio ? audio->StreamUpdatePercent.load() : 0.25f, awake);
    {
      MgrLock lock(mutex);
      ++NumFrames;
      if (t.Dropout) ++NumDropouts;
    }
    {
      MgrLock lock(mutex);
      gAverages->Awake.AddSample(awake);
    }
    timer.update();
    if (t.SleepMs > 0) Sleep(uint32_t(t.SleepMs));
    timer.update();
    {
      MgrLock lock(mutex);
      gAverages->Asleep.AddSample(float(timer.Delta));
    }
    if (finishing) break;
  }
  {
    MgrLock lock(mutex);
  }
  {
    MgrLock lock(mutex);
    bSafeToDelete = true;
  }
  return 0;
}
