/*
 * Writes the store of serial data sets as one binary image, reads such images back, and moves old
 * or damaged save files aside. Saving builds the whole image in memory before a replacing write
 * touches the disk. Loading reads the bytes into memory, then ReadSaveImage walks them and reports
 * header, sets and packages to a visitor, which decides what to keep: nothing, one package or a
 * full set map. The store's own map is replaced only after a walk has succeeded. File names for
 * kept copies share one naming scheme, stamped from the replaceable clock.
 */
#include "engine/entity/NSaveFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/NByteCursor.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NSerialResource.h"

uint32_t NSaveFile::SystemClock() { return static_cast<uint32_t>(std::time(nullptr)); }
uint32_t (*NSaveFile::Clock)() = &NSaveFile::SystemClock;
bool (*NSaveFile::FaultHook)(ESaveFileStep, size_t) = nullptr;

namespace {

// The save file's fault hook, asked at the same steps of the shared replacing write.
bool SaveFileFaultHook(ESafeWriteStep step, size_t bytesDone) {
  // Fault answers true when a step must fail, while this hook answers true to carry on, hence the
  // negations.
  switch (step) {
    case SafeWriteStep_Write:
      return !NSaveFile::Fault(SaveFileStep_Write, bytesDone);
    case SafeWriteStep_Sync:
      return !NSaveFile::Fault(SaveFileStep_Sync, bytesDone);
    case SafeWriteStep_Rename:
      return !NSaveFile::Fault(SaveFileStep_Rename, bytesDone);
  }
  // A step without a counterpart in ESaveFileStep is never made to fail.
  return true;
}

}  // namespace

bool NSaveFile::WriteAtomically(const char* path, const uint8_t* data, size_t size, const char* what) {
  // The adapter is passed only while a fault hook is set, because a hook makes the data go out one
  // byte per call.
  return WriteFileReplacing(path, data, size, what, FaultHook ? &SaveFileFaultHook : nullptr,
                            OutputTargets_PlainFiles);
}

bool NSaveFile::ReadWholeFile(const char* path, std::vector<uint8_t>& out, const char* what) {
  // Cleared first, so a failed read never leaves the bytes of an earlier file in the caller's
  // buffer.
  out.clear();
  if (!path || !*path) {
    // An empty path is reported like a missing file: silently, with ENOENT.
    errno = ENOENT;
    return false;
  }
  const int fd = OpenPlainFileDescriptorForReading(path, what ? what : "Save file");
  if (fd < 0) return false;
  struct stat info;
  std::string why;
  if (::fstat(fd, &info) != 0) {
    why = std::strerror(errno);
  } else if (info.st_size > INT_MAX) {
    why = std::to_string(info.st_size) + " bytes, over 2 GiB";
  } else {
    out.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // A read may return less than asked for, so the loop goes on from done. For a 10-byte file
    // that yields 6 and then 4 bytes, done goes 6, 10 and the loop ends; if the second read yields
    // 0, the file shrank after its size was taken and why ends the loop. An empty file skips the
    // loop and counts as read.
    while (why.empty() && done < out.size()) {
      const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
      // A signal arrived before any byte was read; done is unchanged, so the same read is simply
      // repeated.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0)
        why = std::strerror(errno);
      else if (got == 0)
        why = "it ended after " + std::to_string(done) + " of its " + std::to_string(out.size()) + " bytes";
      else
        done += static_cast<size_t>(got);
    }
  }
  ::close(fd);
  if (!why.empty()) {
    NLog("%s %s: cannot read it whole (%s)", what ? what : "Save file", PrintablePath(path).c_str(),
         why.c_str());
    out.clear();
    // Set last, since closing and logging may change errno. EIO keeps this case apart from the
    // ENOENT of a missing file.
    errno = EIO;
    return false;
  }
  return true;
}

namespace {

// "<path>.<label>-YYYYMMDD-HHMMSS" in the local time of the save clock, with
// "-2", "-3" and so on added while that name is taken. Empty when none is free.
std::string FreeNameBeside(const char* path, const char* label) {
  const std::time_t now = static_cast<std::time_t>(NSaveFile::Clock());
  std::tm local{};
  // Stays in the name when the clock value cannot be turned into local time.
  char stamp[32] = "unknown-time";
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = std::string(path) + "." + label + "-" + stamp;
  std::string name = base;
  struct stat taken;
  // lstat is used because it also finds a dangling link, which stat would report as absent. When
  // the plain name is taken, n = 2 gives "-2", which is then tested in turn; once "-9999" is taken
  // as well, n is 10000 and the search gives up.
  for (int n = 2; ::lstat(name.c_str(), &taken) == 0; ++n) {
    if (n > 9999) return std::string();
    name = base + "-" + std::to_string(n);
  }
  return name;
}

}  // namespace

namespace {

// Moves file to a free "<beside>.<label>-<stamp>" name, never over anything
// standing there, and syncs the folder so the move survives a crash.
bool MoveAside(const char* file, const char* beside, const char* label, ESaveFileStep step, std::string& moved) {
  const std::string name = FreeNameBeside(beside, label);
  if (name.empty()) {
    NLog("NSaveFile: no free name beside %s is left to keep %s", PrintablePath(beside).c_str(),
         PrintablePath(file).c_str());
    return false;
  }
  if (NSaveFile::Fault(step, 0)) return false;
  // Another process may take the name between the check and this move, so the rename itself has to
  // refuse an existing target.
  if (!RenameNoReplace(file, name.c_str())) {
    NLog("NSaveFile: %s cannot be moved to %s (%s)", PrintablePath(file).c_str(), PrintablePath(name).c_str(),
         std::strerror(errno));
    return false;
  }
  // Filled in only after the move succeeded; the callers clear it beforehand, so an empty string
  // goes with every failure.
  moved = name;
  return true;
}

}  // namespace

bool NSaveFile::KeepDamaged(const char* path, const uint8_t* data, size_t size, std::string& kept) {
  kept.clear();
  if (!path || !*path) return false;
  bool ok = false;
  if (data) {
    // The bytes already read are written to the copy; the damaged file stays
    // where it is until the new save replaces it.
    const std::string name = FreeNameBeside(path, "damaged");
    // The tests run in this order so that nothing is written without a free name. The write gets a
    // null hook, so injected write, sync and rename faults do not reach this copy; only the
    // KeepDamaged step can be made to fail.
    ok = !name.empty() && !Fault(SaveFileStep_KeepDamaged, 0) &&
         WriteFileReplacing(name.c_str(), data, size, "Damaged save copy", nullptr, OutputTargets_PlainFiles);
    if (ok) kept = name;
  } else {
    // Without bytes to copy, renaming is the only way to keep the contents, so afterwards nothing
    // stands at path.
    ok = MoveAside(path, path, "damaged", SaveFileStep_KeepDamaged, kept);
  }
  if (!ok) {
    NLog("NSaveFile: %s does not read as a save and no copy of it could be kept",
         PrintablePath(path).c_str());
    return false;
  }
  NLog("NSaveFile: %s does not read as a save; its bytes are kept in %s", PrintablePath(path).c_str(),
       PrintablePath(kept).c_str());
  return true;
}

bool NSaveFile::KeepBackup(const char* backup, const char* beside, std::string& kept) {
  kept.clear();
  if (!backup || !*backup || !beside || !*beside) return false;
  // The new name is built on beside, not on backup, so the kept file is listed next to the save it
  // belonged to.
  if (!MoveAside(backup, beside, "backup", SaveFileStep_KeepBackup, kept)) {
    NLog("NSaveFile: the backup %s could not be kept aside", PrintablePath(backup).c_str());
    return false;
  }
  NLog("NSaveFile: the backup %s is kept in %s", PrintablePath(backup).c_str(), PrintablePath(kept).c_str());
  return true;
}

bool NSaveFile::SetAside(const char* file, const char* beside, const char* label, std::string& kept) {
  kept.clear();
  if (!file || !*file || !beside || !*beside || !label || !*label) return false;
  // Same move as for a backup, but the caller's label goes into the name.
  if (!MoveAside(file, beside, label, SaveFileStep_SetAside, kept)) {
    NLog("NSaveFile: %s could not be set aside", PrintablePath(file).c_str());
    return false;
  }
  NLog("NSaveFile: %s is set aside as %s", PrintablePath(file).c_str(), PrintablePath(kept).c_str());
  return true;
}

namespace {

// The header as far as the file's version has it; fields which that version lacks keep these
// defaults, so saveTime is 0 before 1.5.
struct SaveHeader {
  int16_t major = 0;
  int16_t minor = 0;
  uint32_t saveTime = 0;
  // Tells change-list numbers that are really 0 from numbers the file does not hold.
  bool hasChangelists = false;
  int32_t engineChangelist = 0;
  int32_t projectChangelist = 0;

  bool AtLeast(int wantMajor, int wantMinor) const {
    return IsVersion(major, minor, wantMajor, wantMinor);
  }
};

// What a walk over a save image reports, in file order.
class SaveImageVisitor {
 public:
  virtual ~SaveImageVisitor() = default;
  // Called once, before any set; each OnSet then comes before the packages of that set. The empty
  // bodies let CheckImage walk an image with this base class, for the checks alone.
  virtual void OnHeader(const SaveHeader&) {}
  virtual void OnSet(NHashedString, uint32_t) {}
  // Not called for version 1.0 records, which hold only a GUID. The package
  // may be taken (moved from).
  virtual void OnPackage(NHashedString, uint32_t, NSerialDataPackage&) {}
};

// Returns false so that a caller can log and fail in a single return statement.
bool Damaged(const char* source, size_t offset, const char* what) {
  NLog("NSerialResource: %s: damaged save file at offset %zu: %s", source, offset, what);
  return false;
}

bool ReadHeader(NByteReader& reader, const char* source, SaveHeader& header) {
  uint8_t magic[4] = {};
  // The magic is compared only after all 8 bytes were read, so a shorter file is logged as cut
  // short whatever it holds.
  if (!reader.readBytes(magic, 4) || !reader.read(header.major) || !reader.read(header.minor))
    return Damaged(source, reader.offset(), "header cut short");
  if (std::memcmp(magic, NSaveFile::kMagic, 4) != 0) {
    NLog("NSerialResource: %s: not a save file (magic %02X %02X %02X %02X, expected \".nsd\")", source,
         magic[0], magic[1], magic[2], magic[3]);
    return false;
  }
  if (!header.AtLeast(1, 0)) {
    NLog("NSerialResource: %s: save file version %d.%d is older than 1.0", source, header.major,
         header.minor);
    return false;
  }
  // The fields do not stand in the order in which versions added them: the save time of 1.5 comes
  // before the change-list numbers of 1.3. A 1.3 file therefore has its numbers at offset 8, a 1.5
  // file at offset 12.
  if (header.AtLeast(1, 5) && !reader.read(header.saveTime))
    return Damaged(source, reader.offset(), "save time cut short");
  if (header.AtLeast(1, 3)) {
    header.hasChangelists = true;
    if (!reader.read(header.engineChangelist) || !reader.read(header.projectChangelist))
      return Damaged(source, reader.offset(), "change-list numbers cut short");
  }
  return true;
}

// Walks a whole save image; every count and length is checked against the
// bytes that remain. False (logged) on anything that does not fit.
bool ReadSaveImage(const uint8_t* data, size_t size, const char* source, SaveImageVisitor& visitor) {
  // Named in the log escaped: a name may be any bytes.
  const std::string shown = PrintablePath(source ? source : "");
  // From here on source points into shown, which lives until the walk returns.
  source = shown.c_str();
  NByteReader reader(data, size);
  SaveHeader header;
  if (!ReadHeader(reader, source, header)) return false;
  // Each flag adds one part of the layout. A 1.3 file, for example, has the GUID counter and
  // reports its packages, but has neither set names nor package bodies, so each of its packages is
  // a bare GUID and is reported empty.
  const bool hasSetFields = header.AtLeast(1, 6);
  const bool hasCounter = header.AtLeast(1, 2);
  const bool hasPackages = header.AtLeast(1, 1);
  const bool hasBodies = header.AtLeast(1, 4);

  // Before 1.6 a file holds exactly one set without a name, so the loop below runs once and name
  // stays the default hashed string.
  int32_t setCount = 1;
  if (hasSetFields && !reader.read(setCount))
    return Damaged(source, reader.offset(), "data set count cut short");
  visitor.OnHeader(header);
  // A count of zero or less is a valid save without sets, not damage.
  if (setCount <= 0) return true;

  // Smallest possible records, so a forged count fails before any work.
  const size_t minSet = (hasSetFields ? 4 : 0) + (hasCounter ? 4 : 0) + 4;
  // With bodies a package takes at least a GUID, a node flag and a string count, 4 bytes each.
  const size_t minPackage = hasBodies ? 12 : 4;
  // Dividing the remaining bytes avoids the overflow that multiplying the count could cause. A 1.6
  // set needs at least 12 bytes (name length, counter, package count), so with 100 bytes left a
  // count of 8 passes and 9 fails.
  if (static_cast<size_t>(setCount) > reader.remaining() / minSet)
    return Damaged(source, reader.offset(), "data set count larger than the file");

  std::string text;
  for (int32_t s = 0; s < setCount; ++s) {
    NHashedString name;
    if (hasSetFields) {
      if (!reader.readLengthPrefixed(text, NSaveFile::kMaxSetName))
        return Damaged(source, reader.offset(), "data set name too long or cut short");
      name = NHashedString(text.c_str());
    }
    // Files before 1.2 store no counter, so numbering starts from the first assignable GUID.
    uint32_t counter = NSerialResource::kFirstAssignedGUID;
    if (hasCounter && !reader.read(counter))
      return Damaged(source, reader.offset(), "GUID counter cut short");
    uint32_t packageCount = 0;
    if (!reader.read(packageCount)) return Damaged(source, reader.offset(), "package count cut short");
    if (packageCount > reader.remaining() / minPackage)
      return Damaged(source, reader.offset(), "package count larger than the file");
    visitor.OnSet(name, counter);

    for (uint32_t p = 0; p < packageCount; ++p) {
      uint32_t guid = 0;
      if (!reader.read(guid)) return Damaged(source, reader.offset(), "package GUID cut short");
      // The GUID of a 1.0 record still had to be read, to bring the reader to the next record.
      if (!hasPackages) continue;
      NSerialDataPackage package;
      if (hasBodies) {
        uint32_t hasNode = 0;
        if (!reader.read(hasNode)) return Damaged(source, reader.offset(), "package flag cut short");
        if (hasNode != 0 && !NDefFile::LoadCooked_Node(reader, package.node, source)) return false;
        uint32_t stringCount = 0;
        if (!reader.read(stringCount)) return Damaged(source, reader.offset(), "string count cut short");
        // Each string has a length prefix of 4 bytes, so 40 bytes can hold 10 strings at most. The
        // check must come before the capacity is reserved, or a damaged count could ask for
        // gigabytes.
        if (stringCount > reader.remaining() / 4)
          return Damaged(source, reader.offset(), "string count larger than the file");
        package.strings.setMinCapacity(stringCount);
        for (uint32_t i = 0; i < stringCount; ++i) {
          if (!reader.readLengthPrefixed(text))
            return Damaged(source, reader.offset(), "string longer than the file");
          package.strings.push(NString(text.data(), static_cast<int>(text.size())));
        }
      }
      visitor.OnPackage(name, guid, package);
    }
  }
  return true;
}

// Builds a complete set map; the store takes it only once the walk succeeded.
class LoadVisitor : public SaveImageVisitor {
 public:
  // Creates the unnamed set up front, so the store has it even after loading a file without any
  // sets.
  explicit LoadVisitor(const char* source) : source(source) { sets[NHashedString()]; }

  void OnHeader(const SaveHeader& header) override {
    if (!header.hasChangelists) return;
    NEntityGameHooks& game = NEntityGameHooks::Get();
    const int32_t engine = game.GetEngineChangelist();
    const int32_t project = game.GetProjectChangelist();
    // Older builds' saves load all the same; the line helps when they misbehave.
    if (header.engineChangelist != engine || header.projectChangelist != project)
      NLog("CLs differ in '%s' (Eng.: %d / %d, Proj.: %d / %d)", PrintablePath(source ? source : "").c_str(),
           header.engineChangelist, engine, header.projectChangelist, project);
  }
  void OnSet(NHashedString name, uint32_t counter) override {
    // A name that occurs twice continues the same set, and the later counter wins. The pointer
    // stays good while packages arrive, because sets grows only here.
    current = &sets[name];
    current->nextAssignedGUID = counter;
  }
  void OnPackage(NHashedString, uint32_t guid, NSerialDataPackage& package) override {
    // When a GUID is repeated within a set, the later package replaces the earlier one.
    if (NSerialDataPackage* existing = current->packages(guid)) {
      *existing = std::move(package);
    } else {
      // An empty package is inserted first and then filled by a move, so the loaded node and
      // strings need not be copied.
      current->packages.insert(NSerialDataPackage(), guid);
      *current->packages(guid) = std::move(package);
    }
  }

  const char* source;
  NUtilMap<NSerialDataSet, NHashedString> sets;
  NSerialDataSet* current = nullptr;
};

// Picks one package out of an image by set name and GUID. The walk is not stopped at a match, so
// the rest of the image is still checked, and a later duplicate wins just as it does when loading.
class SnoopVisitor : public SaveImageVisitor {
 public:
  SnoopVisitor(uint32_t guid, NHashedString set) : guid(guid), set(set) {}

  void OnHeader(const SaveHeader& header) override { hasBodies = header.AtLeast(1, 4); }
  void OnPackage(NHashedString name, uint32_t packageGUID, NSerialDataPackage& package) override {
    // Packages before 1.4 have no contents, so none of them counts as a match.
    if (!hasBodies || packageGUID != guid || name != set) return;
    found = std::move(package);
    matched = true;
  }

  uint32_t guid;
  NHashedString set;
  bool hasBodies = false;
  // Kept apart from found, because a matching package may itself be empty.
  bool matched = false;
  NSerialDataPackage found;
};

// Whole-file reading for LoadFromDisk and LoadFromPackage: the store is
// replaced only by a file that read cleanly, after live entities that carry a
// loaded GUID got their package.
bool LoadImageInto(NSerialResource& store, const uint8_t* data, size_t size, const char* source) {
  LoadVisitor visitor(source);
  if (!ReadSaveImage(data, size, source, visitor)) return false;
  // Only packages of the unnamed set are handed to living entities; those of named sets just go
  // into the store.
  if (NSerialDataSet* live = visitor.sets(NHashedString())) {
    for (auto& entry : live->packages) {
      if (NEntity* entity = NEntityFactory::FindEntityByGUID(entry.key))
        NEntityFactory::HotLoadEntityData(entity, entry.value);
    }
  }
  // Has to follow the loop, which reads its packages out of visitor.sets. While entities load, the
  // store still holds its previous sets.
  store.dataSets = std::move(visitor.sets);
  return true;
}

}  // namespace

bool NSaveFile::CheckImage(const uint8_t* data, size_t size, const char* source) {
  SaveImageVisitor ignore;
  return ReadSaveImage(data, size, source, ignore);
}

bool NSerialResource::SaveToDisk(const char* path) {
  if (!path || !*path) {
    NLog("NSerialResource::SaveToDisk: no path given");
    return false;
  }
  NEntityGameHooks& game = NEntityGameHooks::Get();
  // The image is built in a buffer kept from the last save: growing a fresh
  // one to megabytes costs more than writing it.
  static std::vector<uint8_t> scratch;
  NByteWriter writer;
  // Swapping takes over the capacity of the last save, and clear drops its bytes but not the
  // memory. The buffer is static, so two saves must not run at the same time.
  writer.bytes().swap(scratch);
  writer.bytes().clear();
  // Hands the buffer back on each way out, including the early returns for data that cannot be
  // stored.
  struct GiveBack {
    NByteWriter& writer;
    ~GiveBack() { writer.bytes().swap(scratch); }
  } giveBack{writer};
  writer.writeBytes(NSaveFile::kMagic, 4);
  writer.write<int16_t>(NSaveFile::kMajor);
  writer.write<int16_t>(NSaveFile::kMinor);
  // The order of these fields must match what ReadHeader expects for the current version: time,
  // engine number, project number, then the set count.
  writer.write<uint32_t>(NSaveFile::Clock());
  writer.write<int32_t>(game.GetEngineChangelist());
  writer.write<int32_t>(game.GetProjectChangelist());
  writer.write<uint32_t>(dataSets.size());
  for (const auto& setEntry : dataSets) {
    const char* name = setEntry.key.getString();
    // A set is found again by hashing its stored text, so one whose name has no text could not be
    // restored; the whole save is given up instead of losing that set.
    if (!name) {
      NLog("NSerialResource::SaveToDisk: %s: a data set's name (id %d) has no text; nothing written",
           PrintablePath(path).c_str(), setEntry.key.getID());
      return false;
    }
    const NSerialDataSet& set = setEntry.value;
    writer.writeLengthPrefixed(name, static_cast<uint32_t>(std::strlen(name)));
    writer.write<uint32_t>(set.nextAssignedGUID);
    // Empty packages are skipped below, so the count is not known yet. A zero holds its place and
    // is patched afterwards: of 5 packages with 2 empty, 3 is written.
    const size_t countAt = writer.size();
    writer.write<uint32_t>(0);
    uint32_t written = 0;
    for (const auto& packageEntry : set.packages) {
      const NSerialDataPackage& package = packageEntry.value;
      if (package.IsEmpty()) continue;
      writer.write<uint32_t>(packageEntry.key);
      // A package with strings alone gets flag 0 and no node bytes, which is how the reader knows
      // to go straight to the string count.
      const bool hasNode = package.node.Keys.size() != 0 || package.node.Children.size() != 0;
      writer.write<uint32_t>(hasNode ? 1 : 0);
      if (hasNode && !NDefFile::SaveCooked_Node(writer, package.node)) {
        NLog("NSerialResource::SaveToDisk: %s: the package of GUID 0x%08X cannot be stored; nothing written",
             PrintablePath(path).c_str(), packageEntry.key);
        // Leaving here keeps the old save as it was, since the disk is not touched before the
        // final call.
        return false;
      }
      writer.write<uint32_t>(package.strings.size());
      // A text of length 5 whose third byte is zero is stored with length 2; a null text is stored
      // with length 0.
      for (const NString& text : package.strings) {
        // Texts end at their first zero byte.
        const uint32_t length = text.text ? static_cast<uint32_t>(strnlen(text.text, size_t(text.length))) : 0;
        writer.writeLengthPrefixed(text.text, length);
      }
      ++written;
    }
    writer.patchU32(countAt, written);
  }
  return NSaveFile::WriteAtomically(path, writer.bytes().data(), writer.size());
}

bool NSerialResource::LoadFromDisk(const char* path) {
  // Something other than a plain file there counts as no save, and is named.
  if (!path || !*path || !FileExists(path, "Save file")) {
    // Having no save is a normal start: the store is emptied and the call succeeds. A file that
    // exists but does not read returns false and leaves the store as it was.
    ClearMemory();
    return true;
  }
  // Kept between loads for the same reason as the writer's buffer.
  static std::vector<uint8_t> bytes;
  const bool ok = NSaveFile::ReadWholeFile(path, bytes) && LoadImageInto(*this, bytes.data(), bytes.size(), path);
  // Drops the contents but keeps the capacity for the next load.
  bytes.clear();
  return ok;
}

bool NSerialResource::LoadFromPackage(const NString& name) {
  NStreamMgr* streams = NStreamMgr::GetInstance();
  const uint8_t sources = SourceFlag_Packs | SourceFlag_Folders;
  if (!name.text || !name.length || !streams->FileExistsS(name.text, sources)) {
    ClearMemory();
    return true;
  }
  // The null pointer and the size of -1 show afterwards whether the read filled anything in. The
  // buffer is owned here and is released with delete[] on both paths.
  uint8_t* data = nullptr;
  int size = -1;
  streams->ReadContentsAlloc(name.text, data, size, sources);
  if (!data || size < 0) {
    NLog("NSerialResource::LoadFromPackage: %s is listed but cannot be read",
         PrintablePath(name.text).c_str());
    delete[] data;
    return false;
  }
  const bool ok = LoadImageInto(*this, data, static_cast<size_t>(size), name.text);
  delete[] data;
  return ok;
}

bool NSerialResource::SnoopAtDisk(NSerialDataPackage& out, unsigned int guid, const NPlayerProfile& profile,
                                  const NSavedGame& save, const NHashedString& set) {
  const NString path = GetNSDFilename(profile, save, false);
  // A local buffer and visitor leave this store's sets alone, and out is written only when the
  // package was found in an image that read cleanly to its end.
  std::vector<uint8_t> bytes;
  if (!path.length || !NSaveFile::ReadWholeFile(path.text, bytes)) return false;
  SnoopVisitor visitor(guid, set);
  if (!ReadSaveImage(bytes.data(), bytes.size(), path.text, visitor) || !visitor.matched) return false;
  out = visitor.found;
  return true;
}

unsigned int NSerialResource::GetSaveTime(const NPlayerProfile& profile, const NSavedGame& save) {
  const NString path = GetNSDFilename(profile, save, false);
  if (!path.length) return 0;
  FILE* file = OpenPlainFileForReading(path.text, "Save file");
  if (!file) return 0;
  // Only the header is needed: magic, version, save time, two change-list numbers.
  uint8_t start[20] = {};
  // A file shorter than 20 bytes is no error here: the reader gets only the bytes that arrived,
  // and an 8-byte header of version 1.0 is complete. Such old versions give 0, the same answer as
  // for no file or a bad header.
  const size_t got = std::fread(start, 1, sizeof(start), file);
  std::fclose(file);
  NByteReader reader(start, got);
  SaveHeader header;
  if (!ReadHeader(reader, path.text, header)) return 0;
  return header.saveTime;
}
