#pragma once
// Registry of the program's own threads. Every worker is started here, named,
// and remembered by its SDL thread id while its function runs, so shut-down
// can wait for the workers, the console can list them and any code can ask
// whether it runs on the main thread. May be used from any thread.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"

#include <SDL2/SDL_mutex.h>
#include <SDL2/SDL_thread.h>

struct NThreadTag {
  SDL_threadID ThreadID = 0;
  SDL_Thread* Thread = nullptr;  // null for the main thread
  int (*Function)(void*) = nullptr;
  void* Data = nullptr;
  char Name[64] = {};  // "<name> [<id>]", cut to 63 characters
  // SDL hands out a new thread's id only once that thread runs: the thread
  // posts this when ThreadID is set. Owned by the tag.
  SDL_sem* IdReady = nullptr;
};

class NThreadTagger {
 public:
  static constexpr int kDetailsSize = 512;

  // Created on first use; the ordered shut-down destroys it through DestroyInstance.
  static NThreadTagger* Instance;
  // Serialises every registry operation. Made once and kept for the whole
  // process, so a worker ending after shut-down can still lock it safely.
  static SDL_mutex* hTaggerMutex;

  static NThreadTagger* GetInstance();
  static void DestroyInstance();

  NThreadTagger();
  ~NThreadTagger();
  NThreadTagger(const NThreadTagger&) = delete;
  NThreadTagger& operator=(const NThreadTagger&) = delete;

  void TagMainThread();
  void UntagMainThread();

  // Starts fn(data) on a new, detached thread tagged "<name> [<id>]" (null name:
  // "Unnamed Thread"). Returns null when the thread could not be created.
  // The thread cleans up after itself: the handle only tells that it started
  // and must not be waited on; ThreadsAreActive tells when workers are done.
  static SDL_Thread* CreateTaggedThread(int (*fn)(void*), void* data, const char* name);
  static int TaggerWrapperThread(void* tag);

  // Id 0 means the calling thread.
  bool IsMainThread(SDL_threadID id = 0);
  unsigned GetThreadCount();
  // True while any worker thread runs; false when there is no tagger.
  static bool ThreadsAreActive();
  // The tag name; a thread without a tag answers "Untagged Thread [<id>]".
  NHashedString GetThreadName(SDL_threadID id = 0);
  // One line per tag in id order: name, " (MAIN)", " (CURRENT)".
  NString GetDebugThreadDetails();
  // "Thread tagger:" and a line per tag, in a new 512-byte array the caller
  // frees with delete[]; " Shut down." instead of the lines without a tagger.
  static char* AllocThreadDetails();

 private:
  static SDL_mutex* Mutex();

  NUtilMap<NThreadTag*, SDL_threadID> Tags;
  NThreadTag* MainTag = nullptr;
};
