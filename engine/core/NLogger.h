#pragma once
// The engine's log. NLog is what the rest of the engine calls: it formats like
// printf and, when the core object's DoLogging answers true, appends the line
// to Logs/Log.txt in the per-user folder (SafeWrite) and echoes it to standard
// output (OutWrite). Each line is prefixed with the engine clock's seconds,
// "%010.4f: ", and ends in CR LF. May be used from any thread.

#include <cstdio>

struct SDL_mutex;

void NLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While alive, every line NLog is given on the constructing thread also goes
// to sink, whether or not logging is on: a command-line tool shows the
// engine's reason for a failure beside its own words. Echoes nest; the
// innermost one hears the lines.
class NLogEcho {
 public:
  using Sink = void (*)(const char* text, void* user);
  NLogEcho(Sink sink, void* user);
  ~NLogEcho();
  NLogEcho(const NLogEcho&) = delete;
  NLogEcho& operator=(const NLogEcho&) = delete;

  void Hear(const char* text) const { sink_(text, user_); }

 private:
  Sink sink_;
  void* user_;
  NLogEcho* outer_;
};

class NLogger {
 public:
  // Created by GetInstance on first use; destroyed at shut-down.
  static NLogger* Instance;
  static NLogger* GetInstance();
  static void DestroyInstance();

  NLogger();
  ~NLogger();
  NLogger(const NLogger&) = delete;
  NLogger& operator=(const NLogger&) = delete;

  // Appends one line to the log file. The first line of a logger's life starts
  // the file afresh, so it holds the current run only. The file stays open
  // and is flushed after every line. The text is written verbatim. A log
  // file that cannot be kept as a plain file (a fifo, link or folder at its
  // name, a folder not writable) is told once on standard error, the log
  // file and why; the echo on standard output goes on.
  bool SafeWrite(const char* text);
  // Prints one line to standard output (or error, see EchoOnStandardError),
  // verbatim. An echo that stream no longer takes (its reader has left, it
  // is closed, full) stops there, told once on standard error where the
  // echo went to standard output; the log file goes on.
  bool OutWrite(const char* text);
  // For a tool that runs the engine and keeps standard output for what it
  // makes: the echo goes to standard error from here on.
  static void EchoOnStandardError() { echoStream = stderr; }
  // Releases the file; a later line opens it again and appends.
  bool ShutDown();

 private:
  bool OpenFile();
  void TellUnkept(const char* path, int error);
  void TellEchoStopped(FILE* echo, int error);

  static FILE* echoStream;  // null: standard output
  bool fileStarted = false;
  bool toldUnkept = false;
  bool echoStopped = false;
  SDL_mutex* mutex = nullptr;
  FILE* file = nullptr;
};
