#include "engine/core/NThreadTagger.h"

#include "engine/core/NLogger.h"

#include <SDL2/SDL_error.h>
#include <SDL2/SDL_timer.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

NThreadTagger* NThreadTagger::Instance = nullptr;
SDL_mutex* NThreadTagger::hTaggerMutex = nullptr;

namespace {
// Holds the tagger's mutex for one scope.
class TaggerLock {
 public:
  explicit TaggerLock(SDL_mutex* m) : m_(m) { SDL_LockMutex(m_); }
  ~TaggerLock() { SDL_UnlockMutex(m_); }
  TaggerLock(const TaggerLock&) = delete;
  TaggerLock& operator=(const TaggerLock&) = delete;

 private:
  SDL_mutex* m_;
};

void DeleteTag(NThreadTag* tag) {
  if (tag->IdReady) {
    SDL_DestroySemaphore(tag->IdReady);
  }
  delete tag;
}

void FormatTagName(char (&out)[64], const char* name, SDL_threadID id) {
  std::snprintf(out, sizeof(out), "%s [%" PRIu64 "]", name, static_cast<uint64_t>(id));
}
}  // namespace

SDL_mutex* NThreadTagger::Mutex() {
  // The first tagger is made on the main thread before any worker exists.
  if (!hTaggerMutex) {
    hTaggerMutex = SDL_CreateMutex();
  }
  return hTaggerMutex;
}

NThreadTagger* NThreadTagger::GetInstance() {
  TaggerLock lock(Mutex());
  if (!Instance) {
    Instance = new NThreadTagger;
  }
  return Instance;
}

void NThreadTagger::DestroyInstance() {
  NThreadTagger* tagger = nullptr;
  {
    TaggerLock lock(Mutex());
    tagger = Instance;
  }
  delete tagger;  // clears Instance under the mutex
}

NThreadTagger::NThreadTagger() {
  Mutex();
  TagMainThread();
}

NThreadTagger::~NThreadTagger() {
  TaggerLock lock(Mutex());
  if (MainTag) {
    Tags.remove(MainTag->ThreadID);
    delete MainTag;
    MainTag = nullptr;
  }
  // Tags of workers still running stay theirs: each deletes its own when its
  // function returns and finds no tagger to leave.
  Tags.clear();
  if (Instance == this) {
    Instance = nullptr;
  }
}

void NThreadTagger::TagMainThread() {
  TaggerLock lock(Mutex());
  if (MainTag) {
    Tags.remove(MainTag->ThreadID);
    delete MainTag;
  }
  MainTag = new NThreadTag;
  MainTag->ThreadID = SDL_ThreadID();
  FormatTagName(MainTag->Name, "Main Thread", MainTag->ThreadID);
  Tags.insert(MainTag, MainTag->ThreadID);
}

void NThreadTagger::UntagMainThread() {
  TaggerLock lock(Mutex());
  if (!MainTag) {
    return;
  }
  Tags.remove(MainTag->ThreadID);
  delete MainTag;
  MainTag = nullptr;
}

SDL_Thread* NThreadTagger::CreateTaggedThread(int (*fn)(void*), void* data, const char* name) {
  if (!name) {
    name = "Unnamed Thread";
  }
  if (!fn) {
    NLog("CreateTaggedThread: no function given for thread \"%s\"", name);
    return nullptr;
  }
  // SDL sets its clocks up on their first reading, and that is not safe
  // from two threads at once: read them here, before any worker can.
  SDL_GetTicks();
  SDL_GetPerformanceFrequency();
  SDL_GetPerformanceCounter();
  SDL_Thread* thread = nullptr;
  {
    TaggerLock lock(Mutex());
    NThreadTagger* tagger = GetInstance();  // the mutex is recursive
    // The thread does not exist yet, so every platform-level name carries 0.
    static char PreName[256];
    std::snprintf(PreName, sizeof(PreName), "%s [VELM %d]", name, 0);

    NThreadTag* tag = new NThreadTag;
    tag->Function = fn;
    tag->Data = data;
    tag->IdReady = SDL_CreateSemaphore(0);
    // The new thread waits on the mutex we hold until its tag is complete.
    thread = tag->IdReady ? SDL_CreateThread(TaggerWrapperThread, PreName, tag) : nullptr;
    if (thread) {
      SDL_SemWait(tag->IdReady);
      tag->Thread = thread;
      FormatTagName(tag->Name, name, tag->ThreadID);
      tagger->Tags.insert(tag, tag->ThreadID);
      SDL_DetachThread(thread);
    } else {
      // No id is asked for: SDL would answer the caller's own for a null thread.
      DeleteTag(tag);
    }
  }
  if (!thread) {
    NLog("CreateTaggedThread: could not start thread \"%s\": %s", name, SDL_GetError());
  }
  return thread;
}

int NThreadTagger::TaggerWrapperThread(void* p) {
  NThreadTag* tag = static_cast<NThreadTag*>(p);
  tag->ThreadID = SDL_ThreadID();
  SDL_SemPost(tag->IdReady);
  {
    // Wait until CreateTaggedThread has registered the tag.
    TaggerLock lock(Mutex());
  }
  int result = tag->Function(tag->Data);
  TaggerLock lock(Mutex());
  if (Instance) {
    NThreadTag** entry = Instance->Tags(tag->ThreadID);
    if (entry && *entry == tag) {
      Instance->Tags.remove(tag->ThreadID);
    }
  }
  DeleteTag(tag);
  return result;
}

bool NThreadTagger::IsMainThread(SDL_threadID id) {
  TaggerLock lock(Mutex());
  if (id == 0) {
    id = SDL_ThreadID();
  }
  return MainTag && MainTag->ThreadID == id;
}

unsigned NThreadTagger::GetThreadCount() {
  TaggerLock lock(Mutex());
  return Tags.size();
}

bool NThreadTagger::ThreadsAreActive() {
  if (!hTaggerMutex) {
    return false;  // no tagger was ever made
  }
  TaggerLock lock(hTaggerMutex);
  return Instance && Instance->Tags.size() > 1;
}

NHashedString NThreadTagger::GetThreadName(SDL_threadID id) {
  TaggerLock lock(Mutex());
  if (id == 0) {
    id = SDL_ThreadID();
  }
  // Looked up without inserting: an unknown id must not grow the registry.
  if (NThreadTag* const* entry = Tags(id)) {
    return NHashedString((*entry)->Name);
  }
  char name[64];
  FormatTagName(name, "Untagged Thread", id);
  return NHashedString(name);
}

NString NThreadTagger::GetDebugThreadDetails() {
  TaggerLock lock(Mutex());
  SDL_threadID current = SDL_ThreadID();
  NString details;
  for (auto& node : Tags) {
    details += node.value->Name;
    if (node.value == MainTag) {
      details += " (MAIN)";
    }
    if (node.value->ThreadID == current) {
      details += " (CURRENT)";
    }
    details += "\n";
  }
  return details;
}

char* NThreadTagger::AllocThreadDetails() {
  char* out = new char[kDetailsSize];
  std::snprintf(out, kDetailsSize, "Thread tagger:");
  if (!hTaggerMutex) {
    std::strncat(out, " Shut down.", kDetailsSize - std::strlen(out) - 1);
    return out;
  }
  TaggerLock lock(hTaggerMutex);
  if (!Instance) {
    std::strncat(out, " Shut down.", kDetailsSize - std::strlen(out) - 1);
    return out;
  }
  for (auto& node : Instance->Tags) {
    size_t used = std::strlen(out);
    // Cut at the array's end; the text stays terminated.
    std::snprintf(out + used, kDetailsSize - used, "\n%s", node.value->Name);
  }
  return out;
}
