#pragma once
// The files a run reads, which none of its outputs may be written over: as a
// compiler or cp refuses an output that is one of its inputs, since one slip
// of the keyboard would otherwise replace the only readable copy of someone's
// work. A tool keeps an NRunInputs alive for its run and notes each file it
// reads; the output writer (NOutputFile) refuses, when it opens and again
// when it commits, an output whose target is one of them.
//
// A file the run reads in order to replace it (a pack being edited) is
// noted as such: a new file may take its name, but no output is ever written
// into it through a standard stream that holds it ("npk delete p.npk a
// >>p.npk"), where the bytes would be appended to the very file read and the
// edit lost.
//
// An input is known by the object read (device and inode), so any spelling
// of it, a link to it or a second hard name of it is known too. A character
// device read from (a terminal, /dev/null) is no input: what is written
// there takes nothing from what was read.
//
// A run whose standard error holds a file it reads ("tool a.txt o 2>>a.txt")
// would append what it says to that file, and one whose standard error holds
// one of its outputs ("tool a.txt o 2>o") would put what it says into the
// output. Where, while a scope is alive, a file is noted (or judged as it is
// opened: Reading), or an output judged (Writing), and standard error, open
// for writing, holds it, standard error is given /dev/null at once, so that
// no later line reaches the file, and the program is latched as refused for
// the rest of its life: the readers that note give up before reading
// (ReadSource, NPackFile), the writer refuses every output, and a tool's main
// ends with status 1, having said nothing, as with a closed standard error.
// An output named as standard error itself (/dev/stderr, /dev/fd/2, a link
// into the program's descriptors) is the stream the user chose, and is no
// such thing; nor is a character device (a terminal, /dev/null).
//
// With no NRunInputs alive nothing is noted and nothing is refused for it:
// the game keeps none. Inputs are noted and judged on the thread that runs
// the tool.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

class NRunInputs {
 public:
  // The run's inputs from here until this dies; one made while another is
  // alive takes the notes until it dies, and the inputs of every one alive
  // are judged. They may die in any order.
  NRunInputs();
  ~NRunInputs();
  NRunInputs(const NRunInputs&) = delete;
  NRunInputs& operator=(const NRunInputs&) = delete;

  // Notes what fd holds as read from path (as the run names it).
  static void Note(int fd, const char* path);
  // Notes what fd holds as read from path in order to be replaced by name:
  // refused only as the target of a write through a standard stream. A file
  // noted both ways is an input like any other.
  static void NoteReplaced(int fd, const char* path);
  // Why an output whose target is the object (device, inode) may not be
  // written: "it is the input \"<path>\""; empty when it is no input. With
  // throughStream the output would go into a standard stream that holds the
  // object, and a file the run replaces counts too.
  static std::string Refusal(uint64_t device, uint64_t inode, bool throughStream = false);
  // The same for what stands at path, its links followed: for a tool that
  // writes there only after long work or after other outputs, to refuse at
  // once. The writer judges again on the object it opens.
  static std::string RefusalAt(const char* path);

  // Judges what fd holds, about to be read, against standard error alone, as
  // Note does, without noting it: for a reader that notes a file only once
  // it has read it (a pack), so that nothing it says on the way reaches it.
  static void Reading(int fd);
  // The same for what stands at path, links followed: for a run that says
  // things between finding the files it will read and opening them.
  static void ReadingAt(const char* path);
  // The same for every plain file under folder, links followed and each
  // folder walked once: for a run that will read files of a folder by names
  // it does not know yet (a game's data and per-user folders), judged before
  // it says anything. Nothing is walked where standard error holds no plain
  // file.
  static void ReadingUnder(const char* folder);
  // Judges an output's target, the object standing there (links followed),
  // against standard error, as Note does a file read: `named` is the
  // program's own descriptor the output's name leads into (/dev/stderr), or
  // -1 where it names the file itself, by its name, a second hard name or a
  // link to it. For the writer, as it opens an output.
  static void Writing(const struct stat& target, int named);
  // The same for what stands at path, as the writer will judge it: for a
  // tool, as soon as its outputs are named, before it says anything. Nothing
  // standing there is no such file.
  static void WritingAt(const char* path);
  // Whether standard error was found holding a file the run reads or
  // writes: it holds /dev/null from then on, and the run is refused.
  static bool StandardErrorTaken();

 private:
  struct Input {
    uint64_t device, inode;
    std::string path;
    bool replaced;  // read only to be replaced by name
  };
  static void Add(int fd, const char* path, bool replaced);
  std::vector<Input> inputs;
  // Every scope alive, in the order they were made.
  NRunInputs* older = nullptr;
  NRunInputs* newer = nullptr;
};
