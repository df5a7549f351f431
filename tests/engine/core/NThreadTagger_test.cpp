/*
 * Runs real SDL threads through NThreadTagger and checks which tags exist at each stage. A Worker
 * records what it sees of the tagger, posts started and then blocks on release, so a test can
 * inspect the tagger while the thread is known to be alive. Tests wait on started before reading
 * the worker's fields, and after posting release they wait for the thread to go before the Worker
 * leaves the stack. The fixture gives every test a fresh tagger that knows only the main thread.
 */
#include "engine/core/NThreadTagger.h"

#include "tests/engine/core/CoreTestSupport.h"

#include <SDL2/SDL_hints.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {
using core_test::Str;

std::string TagName(const char* name, SDL_threadID id) {
  return std::string(name) + " [" + std::to_string(id) + "]";
}

// Threads of this process as the kernel counts them: a detached worker is
// gone from here only once it has fully ended.
int ProcessThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) {
      // "Threads:" is 8 characters long; stoi skips the blanks that follow it.
      return std::stoi(line.substr(8));
    }
  }
  // With no count to read, -1 also ends the wait below at once instead of letting it spin forever.
  return -1;
}

void WaitUntilProcessHasThreads(int count) {
  while (ProcessThreadCount() > count) {
    std::this_thread::yield();
  }
}

// Watches tags, not kernel threads, so it is of use only while the tagger that knows the worker
// still exists.
void WaitUntilNoWorkers() {
  while (NThreadTagger::ThreadsAreActive()) {
    std::this_thread::yield();
  }
}

// A worker that reports what it saw and then waits to be let go.
struct Worker {
  // Both semaphores start at 0, so each wait blocks until the other side posts.
  SDL_sem* started = SDL_CreateSemaphore(0);
  SDL_sem* release = SDL_CreateSemaphore(0);
  std::atomic<SDL_threadID> id{0};
  // Starts as true, the wrong answer for a worker, so the check passes only if the worker really
  // asked.
  std::atomic<bool> sawMain{true};
  std::string ownName;

  ~Worker() {
    SDL_DestroySemaphore(started);
    SDL_DestroySemaphore(release);
  }

  static int Run(void* p) {
    Worker* w = static_cast<Worker*>(p);
    w->id = SDL_ThreadID();
    // Reads Instance directly, as GetInstance() would create a tagger where there is none.
    if (NThreadTagger* tagger = NThreadTagger::Instance) {
      // An id of 0 stands for the calling thread.
      w->sawMain = tagger->IsMainThread(0);
      w->ownName = tagger->GetThreadName(0).getString();
    }
    // Posted last, once ownName is written; the test's wait on started makes that plain string
    // safe to read.
    SDL_SemPost(w->started);
    SDL_SemWait(w->release);
    return 42;
  }
};

class NThreadTaggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears any tagger left from before, so that GetInstance() builds a new one with the calling
    // thread tagged as main.
    NThreadTagger::DestroyInstance();
    tagger = NThreadTagger::GetInstance();
  }
  void TearDown() override { NThreadTagger::DestroyInstance(); }

  NThreadTagger* tagger = nullptr;
};
}  // namespace

TEST_F(NThreadTaggerTest, OnlyTheMainThreadIsTaggedAtFirst) {
  const std::string mainName = TagName("Main Thread", SDL_ThreadID());
  EXPECT_EQ(tagger->GetThreadCount(), 1u);
  // The main thread's own tag does not count as activity, though it is included in
  // GetThreadCount().
  EXPECT_FALSE(NThreadTagger::ThreadsAreActive());
  EXPECT_TRUE(tagger->IsMainThread(0));
  EXPECT_TRUE(tagger->IsMainThread(SDL_ThreadID()));
  EXPECT_STREQ(tagger->GetThreadName(0).getString(), mainName.c_str());
  EXPECT_EQ(Str(tagger->GetDebugThreadDetails()), mainName + " (MAIN) (CURRENT)\n");

  // The caller owns this array. Unlike the debug details, it has a title, no marks and no newline
  // at the end.
  std::unique_ptr<char[]> details(NThreadTagger::AllocThreadDetails());
  EXPECT_EQ(std::string(details.get()), "Thread tagger:\n" + mainName);

  // Asking about a thread without a tag adds nothing.
  EXPECT_FALSE(tagger->IsMainThread(12345));
  EXPECT_STREQ(tagger->GetThreadName(12345).getString(), "Untagged Thread [12345]");
  EXPECT_EQ(tagger->GetThreadCount(), 1u);
}

TEST_F(NThreadTaggerTest, WorkerIsListedWhileItRunsAndGoneAfterItReturns) {
  Worker w;
  SDL_Thread* thread = NThreadTagger::CreateTaggedThread(&Worker::Run, &w, "Music Thread");
  ASSERT_NE(thread, nullptr);
  SDL_SemWait(w.started);

  const std::string workerName = TagName("Music Thread", w.id);
  EXPECT_EQ(w.ownName, workerName);  // the tag was complete before the function ran
  EXPECT_FALSE(w.sawMain);
  EXPECT_TRUE(NThreadTagger::ThreadsAreActive());
  EXPECT_EQ(tagger->GetThreadCount(), 2u);
  EXPECT_STREQ(tagger->GetThreadName(w.id).getString(), workerName.c_str());
  EXPECT_TRUE(tagger->IsMainThread(0));
  const std::string details = Str(tagger->GetDebugThreadDetails());
  // The newline directly after the name shows that the worker carries neither mark: it is not
  // main, and the main thread is asking.
  EXPECT_NE(details.find(workerName + "\n"), std::string::npos) << details;
  EXPECT_NE(details.find(TagName("Main Thread", SDL_ThreadID()) + " (MAIN) (CURRENT)\n"),
            std::string::npos);

  SDL_SemPost(w.release);
  WaitUntilNoWorkers();
  EXPECT_EQ(tagger->GetThreadCount(), 1u);
  EXPECT_EQ(Str(tagger->GetDebugThreadDetails()).find("Music Thread"), std::string::npos);
  EXPECT_TRUE(tagger->IsMainThread(0));
}

TEST_F(NThreadTaggerTest, NullNameTagsAnUnnamedThread) {
  Worker w;
  ASSERT_NE(NThreadTagger::CreateTaggedThread(&Worker::Run, &w, nullptr), nullptr);
  SDL_SemWait(w.started);
  EXPECT_EQ(w.ownName, TagName("Unnamed Thread", w.id));
  SDL_SemPost(w.release);
  WaitUntilNoWorkers();
}

TEST_F(NThreadTaggerTest, FailedCreationLeavesTheMainThreadsTagIntact) {
  const std::string mainName = TagName("Main Thread", SDL_ThreadID());
  // No system can give a thread a stack this large.
  SDL_SetHint(SDL_HINT_THREAD_STACK_SIZE, "9223372036854775807");
  Worker w;
  SDL_Thread* thread = NThreadTagger::CreateTaggedThread(&Worker::Run, &w, "HTTP Thread");
  // The hint holds for the whole process, so it is put back before any check; otherwise later
  // tests could not start threads either.
  SDL_SetHint(SDL_HINT_THREAD_STACK_SIZE, "0");

  EXPECT_EQ(thread, nullptr);
  EXPECT_EQ(tagger->GetThreadCount(), 1u);
  EXPECT_FALSE(NThreadTagger::ThreadsAreActive());
  EXPECT_TRUE(tagger->IsMainThread(0));
  EXPECT_STREQ(tagger->GetThreadName(0).getString(), mainName.c_str());
  // A null function is refused without leaving a tag behind.
  EXPECT_EQ(NThreadTagger::CreateTaggedThread(nullptr, nullptr, "No Function"), nullptr);
  EXPECT_EQ(tagger->GetThreadCount(), 1u);
}

TEST_F(NThreadTaggerTest, LongNamesAreCut) {
  const std::string longName(100, 'n');
  Worker w;
  ASSERT_NE(NThreadTagger::CreateTaggedThread(&Worker::Run, &w, longName.c_str()), nullptr);
  SDL_SemWait(w.started);
  // The limit of 63 characters covers the whole label, so with a 100-letter name the id in
  // brackets is cut off as well.
  EXPECT_EQ(w.ownName, TagName(longName.c_str(), w.id).substr(0, 63));
  SDL_SemPost(w.release);
  WaitUntilNoWorkers();
}

TEST_F(NThreadTaggerTest, UntaggedMainThreadIsNoLongerMain) {
  // The main role comes from the tag and not from the thread: the same thread stops being main
  // until it is tagged again.
  tagger->UntagMainThread();
  EXPECT_EQ(tagger->GetThreadCount(), 0u);
  EXPECT_FALSE(tagger->IsMainThread(0));
  EXPECT_EQ(Str(tagger->GetDebugThreadDetails()), "");
  tagger->TagMainThread();
  EXPECT_TRUE(tagger->IsMainThread(0));
  EXPECT_EQ(tagger->GetThreadCount(), 1u);
}

TEST_F(NThreadTaggerTest, ShutDownTaggerAnswersAndWorkersEndingLaterLeaveItAlone) {
  // Taken before the worker starts, so that the wait further down can look for the count to drop
  // back to it.
  const int baseline = ProcessThreadCount();
  Worker w;
  ASSERT_NE(NThreadTagger::CreateTaggedThread(&Worker::Run, &w, "HTTP Thread"), nullptr);
  SDL_SemWait(w.started);

  NThreadTagger::DestroyInstance();  // the shut-down wait gave up on this worker
  EXPECT_EQ(NThreadTagger::Instance, nullptr);
  EXPECT_FALSE(NThreadTagger::ThreadsAreActive());
  std::unique_ptr<char[]> details(NThreadTagger::AllocThreadDetails());
  EXPECT_STREQ(details.get(), "Thread tagger: Shut down.");

  // A new tagger must not be touched by the old worker's untagging.
  tagger = NThreadTagger::GetInstance();
  SDL_SemPost(w.release);
  // The new tagger has no tag for the old worker, so ThreadsAreActive() would be false at once;
  // only the kernel's count shows when that thread, untagging included, is over.
  WaitUntilProcessHasThreads(baseline);
  EXPECT_EQ(tagger->GetThreadCount(), 1u);
  EXPECT_TRUE(tagger->IsMainThread(0));
}
