// npk: makes and inspects pack files with the engine's own pack code.
//
//   npk create  <pack> <folder>           pack every file under the folder (replaces the pack;
//                                         "-" writes it into standard output)
//   npk add     <pack> <file> [<name>]    add or replace one entry (makes the pack if missing)
//   npk delete  <pack> <name>...          remove entries
//   npk list    <pack>                    one line per entry: name, a tab, the size in bytes
//   npk extract <pack> <folder> [<name>...]  write entries out as files under the folder
//
// Entry names use '\' between folders; a '/' given on the command line is
// stored as '\', and extracted names get '/' again. Entries are added in
// sorted order, so the same folder always gives the same pack. A name is
// stored only if extracting it lands inside the target folder. create packs
// links to files as the files they name and skips links to folders, links to
// nothing, special files and the pack itself where it lies inside the
// folder (by any name), a line each on standard error. No command writes
// over a file it reads: add refuses to add the pack it changes, extract
// refuses, before writing anything, an entry that would land on the pack,
// list a standard output that appends to the pack, and create, add and
// delete a standard output that holds the pack they replace, where the new
// pack would land after the old one (NRunInputs). A run whose standard
// error holds a file it reads (the pack, a file packed) is refused with
// status 1 before it reads it, saying nothing there; so is a create whose
// standard error holds the pack it makes, named by the file's own name, a
// second hard name or a link to it (tools::StandardErrorHoldsAnOutput: a
// pack named as standard output or error itself, "-", /dev/stdout,
// /dev/stderr, is the stream chosen and written there), and an extract whose
// standard error holds a file an entry would land on, before it says or
// writes anything. A list that cannot be written whole is said, with
// status 1. extract never
// writes through a link: a folder or file under the target that is a link
// refuses the entry, naming it. A pack that cannot be read or written is
// said as every tool says a file: "npk: cannot read "<pack>": <reason>",
// "npk: cannot write "<pack>": <reason>".
//
// Every command refuses a file that is no pack: a magic of neither form, or
// a header or directory that does not read. Such a file is never written
// into: add and delete leave it as it was, and create replaces only a pack.
// Records may share bytes, so a small pack can name far more bytes than it
// holds: extract refuses, before writing anything, entries that together
// hold more bytes than the pack file, and add and delete, which copy every
// record's bytes into the new pack, refuse such a pack before they change
// anything. Edits of one pack wait for each other (PackLock), so two at once
// both land. Names and paths in what it prints
// have every byte outside printable ASCII as "\xNN" (in list too, where the
// '\' between folders stays as it is).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "engine/core/NOutputFile.h"
#include "engine/core/NPack.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NRunInputs.h"
#include "tools/common/EngineLogEcho.h"
#include "tools/common/StandardStreams.h"
#include "tools/common/Usage.h"
#include "tools/common/WriteOutput.h"
#include "tools/npk/PackLock.h"
#include "tools/npk/npk.h"

namespace fs = std::filesystem;

namespace {

using npk::PackLock;

int Usage(const tools::Arguments& words) {
  return tools::SayUsage("npk",
                         "usage: npk create <pack> <folder>\n"
                         "       npk add <pack> <file> [<name>]\n"
                         "       npk delete <pack> <name>...\n"
                         "       npk list <pack>\n"
                         "       npk extract <pack> <folder> [<name>...]\n",
                         words);
}

// A path as a message names it.
std::string Shown(const fs::path& path) { return PrintablePath(path.native()); }

// An entry name as a message or the list shows it, '\' between folders.
std::string ShownEntry(std::string_view name) { return PrintablePath(name); }

std::string EntryName(std::string name) {
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

// The relative file path an entry extracts to, or empty when the name would
// leave the target folder (absolute, or climbing above it) or names no file.
// Any other byte, ':' included, is an ordinary file-name byte here.
std::string SafeRelativePath(const char* entry) {
  std::string path(entry);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || path[0] == '/') return std::string();
  const fs::path normal = fs::path(path).lexically_normal();
  if (normal.empty() || !normal.has_filename() || normal.is_absolute()) return std::string();
  const fs::path first = *normal.begin();
  if (first == ".." || first == ".") return std::string();
  return normal.generic_string();
}

// An entry name the pack can store and extract again, or a line on standard
// error saying why not: it fits a record, and extracting it lands inside the
// target folder (no absolute path, no climb above the folder, a file name).
bool NameFits(const std::string& name, const char* source) {
  if (name.size() >= kPackNameSize) {
    std::fprintf(stderr, "npk: \"%s\": entry name \"%s\" is %zu bytes; pack entry names hold at most %u\n",
                 Shown(source).c_str(), ShownEntry(name).c_str(), name.size(), kPackNameSize - 1);
    return false;
  }
  if (SafeRelativePath(name.c_str()).empty()) {
    std::fprintf(
        stderr,
        "npk: \"%s\": entry name \"%s\" would not land inside the folder it is extracted to; not added\n",
        Shown(source).c_str(), ShownEntry(name).c_str());
    return false;
  }
  return true;
}

// A '\' inside a file or folder name would read back as a folder separator,
// so the file would extract somewhere else; such a name is refused.
bool NoBackslash(const fs::path& relative, const fs::path& file) {
  if (relative.native().find('\\') == std::string::npos) return true;
  std::fprintf(stderr, "npk: \"%s\": a '\\' in a file or folder name would become a folder in the pack\n",
               Shown(file).c_str());
  return false;
}

// npk says in its own words why a pack did not read or write (SayPackFailed).
void SpeakForThePack(NPackFile& pack) {
  pack.LeaveReadFailureToCaller();
  pack.LeaveOutputFailureToCaller();
}

// Why the pack did not read or write, as every tool says it of a file:
// "npk: cannot read "<pack>": <reason>", "npk: cannot write "<pack>":
// <reason>" (standard output's own form where the pack goes there).
// Nothing where neither failed: what did was said where it failed. Always
// false.
bool SayPackFailed(const NPackFile& pack, const char* packPath, bool toStandardOutput = false) {
  if (!pack.ReadReason().empty())
    std::fprintf(stderr, "npk: cannot read \"%s\": %s\n", Shown(packPath).c_str(),
                 PrintablePath(pack.ReadReason()).c_str());
  else if (!pack.OutputReason().empty() && toStandardOutput)
    tools::ReportStandardOutputUnwritten("npk", pack.OutputReason(), "the pack");
  else if (!pack.OutputReason().empty())
    tools::ReportUnwritten("npk", packPath, pack.OutputReason());
  return false;
}

// Why a file did not go into the pack: the file did not read, or the pack
// did not write (SayPackFailed). Always false.
bool SayAddFailed(const NPackFile& pack, const char* packPath, const char* file,
                  bool toStandardOutput = false) {
  if (pack.ReadReason().empty()) return SayPackFailed(pack, packPath, toStandardOutput);
  std::fprintf(stderr, "npk: cannot read \"%s\": %s\n", Shown(file).c_str(),
               PrintablePath(pack.ReadReason()).c_str());
  return false;
}

// Every name must fit, and no two may differ only in letter case or in the
// folder separator: lookups ignore both, so the second could never be read.
bool NamesFit(const std::vector<std::pair<std::string, fs::path>>& named) {
  bool ok = true;
  std::unordered_map<std::string, const std::pair<std::string, fs::path>*> seen;
  for (const auto& entry : named) {
    const auto& [name, file] = entry;
    if (!NameFits(name, file.c_str())) {
      ok = false;
      continue;
    }
    const auto [earlier, added] = seen.emplace(NPackFile::FoldName(name), &entry);
    if (added) continue;
    const auto& [otherName, otherFile] = *earlier->second;
    if (otherName == name)
      std::fprintf(stderr, "npk: \"%s\" and \"%s\" would both be the entry \"%s\"\n",
                   Shown(otherFile).c_str(), Shown(file).c_str(), ShownEntry(name).c_str());
    else
      std::fprintf(
          stderr,
          "npk: \"%s\" and \"%s\" differ only in letter case; pack lookups ignore case, so one of them "
          "could never be read\n",
          Shown(otherFile).c_str(), Shown(file).c_str());
    ok = false;
  }
  return ok;
}

// Records may cover the same bytes, so the chosen records of a small pack
// can name many times its size: what they hold is written out (extract) or
// copied into the new pack (add, delete) only when it is no more than the
// pack file, checked before any of that work.
bool FitsThePack(const NPackFile& pack, const char* packPath, const std::vector<int>& chosen) {
  uint64_t total = 0;
  for (const int i : chosen) total += pack.GetContent(i).size;
  std::error_code ec;
  const uintmax_t packSize = fs::file_size(packPath, ec);
  if (ec) {
    std::fprintf(stderr, "npk: cannot take the size of \"%s\": %s\n", Shown(packPath).c_str(),
                 ec.message().c_str());
    return false;
  }
  if (total <= packSize) return true;
  std::fprintf(stderr,
               "npk: \"%s\": the entries hold %llu bytes, more than the pack's own %llu; its records share "
               "bytes; nothing written\n",
               Shown(packPath).c_str(), (unsigned long long)total, (unsigned long long)packSize);
  return false;
}

// Every record of a pack being edited: all of them are copied into the new one.
bool EveryRecordFits(const NPackFile& pack, const char* packPath) {
  std::vector<int> all(size_t(pack.GetEntryCount()));
  for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
  return FitsThePack(pack, packPath, all);
}

// Whether standard output or error holds the object: the pack is written
// into that stream where it stands, after what the file holds.
bool HeldByStandardStream(const struct stat& object) {
  for (int stream : {1, 2}) {
    struct stat held {};
    if (::fstat(stream, &held) == 0 && SameFileObject(held, object)) return true;
  }
  return false;
}

// What create would replace must be a pack: any other file is left alone.
// A device or fifo is written into, never replaced, and the writer refuses
// a folder by name, so only a plain file is checked; "-" checks the file
// standard output holds. An empty file a standard stream holds ("npk create
// - f >new.npk") takes the pack as it is. A pack read here is replaced by
// name, never written into through a stream that holds it: the new pack
// would lie after the old, which is all a reader would find. stream is the
// standard output or error the pack goes into ("-", or the stream named as
// itself, /dev/stdout), or -1.
bool ReplacesOnlyAPack(const char* packPath, int stream) {
  const bool toStandardOutput = tools::IsStandardOutputName(packPath);
  // A stream the pack cannot go into (closed, its bare handle, open only
  // for reading) holds nothing to replace: the pack's output refuses it,
  // with that reason, when it opens.
  if (stream >= 0) {
    const int flags = ::fcntl(stream, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return true;
  }
  const std::string judged = stream >= 0 ? DescriptorProcEntry(stream) : std::string(packPath);
  std::error_code ec;
  if (!fs::is_regular_file(judged, ec)) return true;
  struct stat standing {};
  if (::stat(judged.c_str(), &standing) == 0 && standing.st_size == 0 && HeldByStandardStream(standing))
    return true;
  NPackFile existing;
  SpeakForThePack(existing);
  if (!existing.OpenForReadKnownForm(judged.c_str())) {
    const std::string why = PrintablePath(existing.ReadReason());
    if (toStandardOutput)
      tools::ReportStandardOutputUnwritten(
          "npk", "the file it holds does not read (" + why + "); create replaces only a pack", "the pack");
    else
      std::fprintf(stderr, "npk: cannot read \"%s\": %s; create replaces only a pack\n",
                   Shown(packPath).c_str(), why.c_str());
    return false;
  }
  NRunInputs::NoteReplaced(existing.FileDescriptor(), packPath);
  existing.Close();
  return true;
}

bool Create(const char* packPath, const char* folder) {
  // Standard output or error, as "-" or named as the stream itself
  // (/dev/stdout, /dev/stderr), is written into, never replaced: no name
  // to lock.
  const bool toStandardOutput = tools::IsStandardOutputName(packPath);
  const int stream = toStandardOutput ? 1 : StandardStreamNamed(packPath);
  PackLock lock;
  if ((stream < 0 && !lock.Take(packPath, true)) || !ReplacesOnlyAPack(packPath, stream)) return false;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "npk: \"%s\" is not a folder\n", Shown(folder).c_str());
    return false;
  }
  std::vector<fs::path> files;
  // The pack, where it stands inside the folder (by any name, a link to it
  // or a second hard name of it), is left out: it is never packed into
  // itself, nor read as an input it would then replace.
  struct stat made {};
  const bool packStands = stream >= 0 ? ::fstat(stream, &made) == 0 : ::stat(packPath, &made) == 0;
  // Links to files are packed as the files they name. Links to folders are
  // not followed (a link back up would never end) and a link to nothing has
  // no bytes; these and other special files are left out, each with a line.
  std::vector<std::pair<fs::path, const char*>> skipped;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code typeError;
    const fs::file_status target = it->status(typeError);
    if (fs::is_regular_file(target)) {
      struct stat file {};
      if (packStands && ::stat(it->path().c_str(), &file) == 0 && SameFileObject(file, made)) {
        skipped.emplace_back(it->path(), "it is the pack being made");
      } else {
        files.push_back(it->path());
        // Judged now, before the lines below: none may reach a file packed.
        NRunInputs::ReadingAt(it->path().c_str());
      }
    } else if (it->is_symlink(typeError)) {
      skipped.emplace_back(it->path(), fs::is_directory(target) ? "a link to a folder, which is not followed"
                                       : fs::exists(target)      ? "a link to something that is not a plain file"
                                                                 : "a link to nothing");
    } else if (!fs::is_directory(target)) {
      skipped.emplace_back(it->path(), "not a plain file");
    }
  }
  if (NRunInputs::StandardErrorTaken()) return false;
  if (ec) {
    std::fprintf(stderr, "npk: cannot list \"%s\": %s\n", Shown(folder).c_str(), ec.message().c_str());
    return false;
  }
  std::sort(skipped.begin(), skipped.end());
  for (const auto& [path, why] : skipped)
    std::fprintf(stderr, "npk: skipped \"%s\": %s\n", Shown(path).c_str(), why);
  std::vector<std::pair<std::string, fs::path>> named;
  bool separatorsOnly = true;
  for (const fs::path& f : files) {
    const fs::path relative = f.lexically_relative(folder);
    separatorsOnly = NoBackslash(relative, f) && separatorsOnly;
    named.emplace_back(EntryName(relative.generic_string()), f);
  }
  std::sort(named.begin(), named.end());
  if (!NamesFit(named) || !separatorsOnly) return false;

  NPackFile pack;
  SpeakForThePack(pack);
  if (!(toStandardOutput ? pack.OpenForWriteToStandardOutput() : pack.OpenForWrite(packPath)))
    return SayPackFailed(pack, packPath, toStandardOutput);
  for (const auto& [name, file] : named) {
    if (!pack.AddEntryFromFile(file.c_str(), name.c_str())) {
      SayAddFailed(pack, packPath, file.c_str(), toStandardOutput);
      std::fprintf(stderr, "npk: cannot add \"%s\"\n", Shown(file).c_str());
      return false;  // the pack is dropped unwritten
    }
  }
  return pack.Close() || SayPackFailed(pack, packPath, toStandardOutput);
}

// An edit's pack, locked and opened: one made anew where none is there and
// makeMissing, else the one there, which every record must fit.
bool OpenForChange(PackLock& lock, NPackFile& pack, const char* packPath, bool makeMissing) {
  if (!lock.Take(packPath, makeMissing)) return false;
  SpeakForThePack(pack);
  if (makeMissing && !lock.PackThere()) return pack.OpenForWrite(packPath) || SayPackFailed(pack, packPath);
  if (!pack.OpenForEdit(packPath)) return SayPackFailed(pack, packPath);
  return EveryRecordFits(pack, packPath);
}

bool Add(const char* packPath, const char* file, const char* given) {
  // A name given on the command line may use '\' between folders; one taken
  // from the file may not.
  if (!given && !NoBackslash(fs::path(file).filename(), file)) return false;
  const std::string name = EntryName(given ? given : fs::path(file).filename().string());
  if (!NameFits(name, file)) return false;
  PackLock lock;
  NPackFile pack;
  if (!OpenForChange(lock, pack, packPath, true)) return false;
  // Every record of the name goes, in one pass however many there are.
  pack.DeleteEntries(name.c_str());
  if (!pack.AddEntryFromFile(file, name.c_str())) {
    SayAddFailed(pack, packPath, file);
    std::fprintf(stderr, "npk: cannot add \"%s\" as \"%s\"\n", Shown(file).c_str(), ShownEntry(name).c_str());
    return false;
  }
  return pack.Close() || SayPackFailed(pack, packPath);
}

bool Delete(const char* packPath, const char* const* names, int count) {
  PackLock lock;
  NPackFile pack;
  if (!OpenForChange(lock, pack, packPath, false)) return false;
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    // Every record of the name goes, as add replaces them all: a later
    // record of it would otherwise come to light.
    if (pack.DeleteEntries(EntryName(names[i]).c_str()) == 0) {
      std::fprintf(stderr, "npk: no entry \"%s\"\n", ShownEntry(names[i]).c_str());
      ok = false;
    }
  }
  // Nothing is written when a name was wrong.
  return ok && (pack.Close() || SayPackFailed(pack, packPath));
}

bool List(const char* packPath) {
  NPackFile pack;
  SpeakForThePack(pack);
  if (!pack.OpenForReadKnownForm(packPath)) return SayPackFailed(pack, packPath);
  NRunInputs::Note(pack.FileDescriptor(), packPath);
  // Said whole at the end, so that a list that cannot be written all is told.
  std::string list;
  for (int i = 0; i < pack.GetEntryCount(); ++i) {
    const NPackFileContent& c = pack.GetContent(i);
    list += ShownEntry(c.name) + "\t" + std::to_string(c.size) + "\n";
  }
  return tools::WriteStandardOutput("npk", "the list", list.data(), list.size()) &&
         (pack.Close() || SayPackFailed(pack, packPath));
}

// A descriptor that closes itself.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool IsLinkIn(int dir, const char* name) {
  struct stat info;
  return ::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// The folder an extract writes into, made where it is missing and opened at
// the first entry written; one that cannot be is said once, and no entry
// is written. A folder under it that cannot be made or entered is said
// once too, however many entries lie under it.
struct ExtractTarget {
  explicit ExtractTarget(const char* folder) : folder(folder) {}
  // The folder's descriptor, or -1.
  int Open() {
    if (tried) return root.get();
    tried = true;
    std::error_code made;
    fs::create_directories(folder, made);
    root.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() >= 0) return root.get();
    // A folder that could not be made is missing for that reason, not by chance.
    const int error = errno;
    if (made)
      std::fprintf(stderr, "npk: cannot make the folder \"%s\": %s\n", Shown(folder).c_str(),
                   made.message().c_str());
    else
      std::fprintf(stderr, "npk: cannot open the folder \"%s\": %s\n", Shown(folder).c_str(),
                   std::strerror(error));
    return -1;
  }

  const fs::path folder;
  Descriptor root;
  bool tried = false;
  std::set<std::string> said;  // the folders under it already said
};

// Writes size bytes to `relative` (plain steps joined by '/', as
// SafeRelativePath makes it) under the target folder. Each step is opened
// without following links, so nothing lands outside the folder: a step that
// is a link refuses the entry, and the file arrives through a new file
// renamed into place, which replaces a name and never writes through it.
bool WriteInside(ExtractTarget& into, const std::string& relative, const uint8_t* data, size_t size) {
  const int root = into.Open();
  if (root < 0) return false;
  Descriptor dir(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (dir.get() < 0) {
    std::fprintf(stderr, "npk: cannot open the folder \"%s\": %s\n", Shown(into.folder).c_str(),
                 std::strerror(errno));
    return false;
  }
  fs::path reached = into.folder;
  size_t start = 0;
  for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
    const std::string step = relative.substr(start, slash - start);
    reached /= step;
    if (::mkdirat(dir.get(), step.c_str(), 0777) != 0 && errno != EEXIST) {
      const int error = errno;
      if (into.said.insert(reached.native()).second)
        std::fprintf(stderr, "npk: cannot make the folder \"%s\": %s\n", Shown(reached).c_str(),
                     std::strerror(error));
      return false;
    }
    const int next = ::openat(dir.get(), step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      const int error = errno;
      if (!into.said.insert(reached.native()).second) return false;
      if (IsLinkIn(dir.get(), step.c_str()))
        std::fprintf(stderr, "npk: \"%s\" is a link, which extract does not follow\n",
                     Shown(reached).c_str());
      else
        std::fprintf(stderr, "npk: cannot open the folder \"%s\": %s\n", Shown(reached).c_str(),
                     std::strerror(error));
      return false;
    }
    dir.reset(next);
  }
  const std::string name = relative.substr(start);
  const fs::path target = reached / name;
  if (IsLinkIn(dir.get(), name.c_str())) {
    std::fprintf(stderr, "npk: \"%s\" is a link, which extract does not replace\n", Shown(target).c_str());
    return false;
  }
  NOutputFile out;
  out.LeaveFailureToCaller();  // said once, below
  if (out.OpenAt(dir.get(), name.c_str(), target.c_str(), "output") && out.Write(data, size) && out.Commit()) return true;
  return tools::ReportUnwritten("npk", out);
}

bool ExtractOne(const NPackFile& pack, const char* packPath, int index, ExtractTarget& into) {
  const NPackFileContent& c = pack.GetContent(index);
  const std::string relative = SafeRelativePath(c.name);
  if (relative.empty()) {
    std::fprintf(stderr, "npk: entry \"%s\" would not land inside the folder; not extracted\n",
                 ShownEntry(c.name).c_str());
    return false;
  }
  uint8_t* data = nullptr;
  int size = -1;
  pack.GetEntry(index, data, size);
  if (!data) return SayPackFailed(pack, packPath);
  const bool ok = WriteInside(into, relative, data, size_t(size > 0 ? size : 0));
  delete[] data;
  return ok;
}

// Two entries that extract to one file would leave only the later one's
// bytes there, and say nothing: each such pair is said, and nothing is
// extracted. Extract follows no link, so names land apart when their
// normal forms differ.
bool LandApart(const NPackFile& pack, const std::vector<int>& chosen, const char* folder) {
  bool apart = true;
  std::unordered_map<std::string, int> landing;
  for (const int i : chosen) {
    const std::string relative = SafeRelativePath(pack.GetContent(i).name);
    if (relative.empty()) continue;  // refused on its own when extracted
    const auto [first, fresh] = landing.emplace(relative, i);
    if (fresh) continue;
    std::fprintf(stderr, "npk: entries \"%s\" and \"%s\" both extract to \"%s\"; nothing extracted\n",
                 ShownEntry(pack.GetContent(first->second).name).c_str(), ShownEntry(pack.GetContent(i).name).c_str(),
                 Shown(fs::path(folder) / relative).c_str());
    apart = false;
  }
  return apart;
}

// No entry is extracted over a file the run reads, the pack above all: each
// is said, before anything is extracted. The writer judges each again on
// what it opens.
bool LandOnNoInput(const NPackFile& pack, const std::vector<int>& chosen, const char* folder) {
  bool clear = true;
  for (const int i : chosen) {
    const std::string relative = SafeRelativePath(pack.GetContent(i).name);
    if (relative.empty()) continue;  // refused on its own when extracted
    const fs::path target = fs::path(folder) / relative;
    const std::string why = NRunInputs::RefusalAt(target.c_str());
    if (why.empty()) continue;
    std::fprintf(stderr, "npk: cannot write \"%s\": %s; nothing extracted\n", Shown(target).c_str(), why.c_str());
    clear = false;
  }
  return clear;
}

// Whether standard error holds a file an entry would be extracted over, by
// any name: what the run says would land in it, so the run is refused
// whole, saying nothing (NRunInputs). Judged before anything is said.
bool StandardErrorHoldsAnEntry(const NPackFile& pack, const std::vector<int>& chosen, const char* folder) {
  for (const int i : chosen) {
    const std::string relative = SafeRelativePath(pack.GetContent(i).name);
    if (!relative.empty()) NRunInputs::WritingAt((fs::path(folder) / relative).c_str());
  }
  return NRunInputs::StandardErrorTaken();
}

bool Extract(const char* packPath, const char* folder, const char* const* names, int count) {
  NPackFile pack;
  SpeakForThePack(pack);
  if (!pack.OpenForReadKnownForm(packPath)) return SayPackFailed(pack, packPath);
  NRunInputs::Note(pack.FileDescriptor(), packPath);
  bool ok = true;
  std::vector<int> chosen;
  // Said once the files the entries land on are judged against standard
  // error (StandardErrorHoldsAnEntry).
  std::string lines;
  if (count == 0) {
    for (int i = 0; i < pack.GetEntryCount(); ++i) {
      // A later record with the same name is never read by the engine either.
      if (pack.Find(pack.GetContent(i).name) != i) {
        lines += "npk: entry " + std::to_string(i) + " \"" + ShownEntry(pack.GetContent(i).name) +
                 "\" is hidden by an earlier one; skipped\n";
        continue;
      }
      chosen.push_back(i);
    }
  }
  for (int n = 0; n < count; ++n) {
    const int i = pack.Find(names[n]);
    if (i < 0) {
      lines += "npk: no entry \"" + ShownEntry(names[n]) + "\"\n";
      ok = false;
    } else if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) {
      chosen.push_back(i);  // a name given twice is written once
    }
  }
  if (StandardErrorHoldsAnEntry(pack, chosen, folder)) return false;
  std::fputs(lines.c_str(), stderr);
  if (!FitsThePack(pack, packPath, chosen) || !LandApart(pack, chosen, folder) || !LandOnNoInput(pack, chosen, folder))
    return false;
  ExtractTarget into(folder);
  for (const int i : chosen) ok = ExtractOne(pack, packPath, i, into) && ok;
  pack.Close();
  return ok;
}

}  // namespace

int npk::Run(int argc, char** argv) {
  // npk takes no options: an entry, a pack or a folder whose name begins
  // with '-' is reached after "--".
  const tools::Arguments words = tools::ReadArguments(argc, argv);
  const int count = int(words.operands.size());
  if (!words.Usable() || count < 2) return Usage(words);
  const char* const* operands = words.operands.data();
  const NRunInputs inputs;  // no output of the run replaces a file it reads
  // What else the engine says in its log, which a tool does not keep (an
  // entry too large for a pack), goes to standard error.
  const tools::EngineLogEcho echo("npk");
  const std::string command = operands[0];
  const char* packPath = operands[1];
  // The pack and a file to add are judged before anything is said: a line
  // about the entry's name would otherwise land in a file standard error
  // holds, which the run then refuses to read. The pack create makes is
  // its output, judged as every tool judges one (a pack named as standard
  // output or error itself is the stream chosen, written there); one that
  // stands there is judged again as it is read, to be replaced.
  if (command == "create" && count == 3) {
    if (tools::StandardErrorHoldsAnOutput({packPath})) return 1;
  } else {
    NRunInputs::ReadingAt(packPath);
  }
  if (command == "add" && count >= 3) NRunInputs::ReadingAt(operands[2]);
  bool ok;
  if (command == "create" && count == 3)
    ok = Create(packPath, operands[2]);
  else if (command == "add" && (count == 3 || count == 4))
    ok = Add(packPath, operands[2], count == 4 ? operands[3] : nullptr);
  else if (command == "delete" && count >= 3)
    ok = Delete(packPath, operands + 2, count - 2);
  else if (command == "list" && count == 2)
    ok = List(packPath);
  else if (command == "extract" && count >= 3)
    ok = Extract(packPath, operands[2], operands + 3, count - 3);
  else
    return Usage(words);
  return ok ? 0 : 1;
}
