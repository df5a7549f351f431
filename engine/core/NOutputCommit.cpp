// Outputs committed, alone or together, the previous files kept until all
// are in place; and the replacing renames of whole files.
#include "engine/core/NOutputFile.h"

#include "engine/core/NLogger.h"
#include "engine/core/NOutputNames.h"
#include "engine/core/NOutputTarget.h"
#include "engine/core/NPrintableText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The rename is only durable once the folder holding it is synced; a folder
// that cannot be synced leaves a complete file all the same.
void SyncFolder(int folder) {
  if (folder >= 0) ::fsync(folder);
}

void SyncFolderOf(const char* path) {
  const int fd = ::open(FolderOfPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool NOutputFile::Sync() {
  if (hook && !hook(SafeWriteStep_Sync, written)) return Note("syncing", 0);
  if (target == Target::Replace && ::fsync(body) != 0) return Note("syncing", errno);
  return true;
}

bool NOutputFile::NameBody() {
  if (target != Target::Replace || !temporary.empty()) return true;
  {
    const OutputNamingSection naming;
    if (NameUnnamed(body, folder, temporary)) {
      temporarySlot = RememberLeftover(folder, temporary);
      return true;
    }
  }
  return CopyBodyToNamed(errno);
}

void NOutputFile::ForgetKept() {
  ForgetLeftover(keptSlot);
  kept.clear();
  keep = Keep::None;
}

bool NOutputFile::Commit() {
  NOutputFile* self = this;
  return CommitTogether(&self, 1);
}

// A second name for the previous file, while it is still at the target's
// name. A file system without hard links answers EPERM (vfat, exfat) or
// EOPNOTSUPP; its previous file is renamed aside later instead.
bool NOutputFile::KeepPrevious() {
  for (int attempt = 0; attempt < 64; ++attempt) {
    kept = RandomKeptName();
    int error = 0;
    {
      const OutputNamingSection naming;
      if (::linkat(folder, name.c_str(), folder, kept.c_str(), 0) == 0) {
        keep = Keep::Linked;
        // A second name only, while the target still has the file: an
        // interrupted tool removes it.
        keptSlot = RememberLeftover(folder, kept);
        return true;
      }
      error = errno;
    }
    kept.clear();
    if (error == ENOENT) return true;  // nothing there to keep
    if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
      keep = Keep::ToPutAside;
      return true;
    }
    if (error != EEXIST) return Note("keeping the previous file", error, nullptr, true);
  }
  return Note("keeping the previous file", EEXIST, nullptr, true);
}

// The previous file moved from the target's name to a free one of its own,
// right before the new file takes the name.
bool NOutputFile::PutPreviousAside() {
  for (int attempt = 0; attempt < 64; ++attempt) {
    kept = RandomKeptName();
    int error = 0;
    if (::renameat2(folder, name.c_str(), folder, kept.c_str(), RENAME_NOREPLACE) != 0) {
      error = errno;
      struct stat taken {};
      // A file system without the flag: the fresh name is checked free.
      if ((error == EINVAL || error == ENOSYS) &&
          ::fstatat(folder, kept.c_str(), &taken, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        error = ::renameat(folder, name.c_str(), folder, kept.c_str()) == 0 ? 0 : errno;
    }
    if (error == 0) {
      keep = Keep::PutAside;
      return true;
    }
    kept.clear();
    if (error == ENOENT) {  // gone meanwhile: nothing to keep
      keep = Keep::None;
      return true;
    }
    if (error != EEXIST) return Note("putting the previous file aside", error, nullptr, true);
  }
  return Note("putting the previous file aside", EEXIST, nullptr, true);
}

// The previous file back at the target's name, which the new file has left
// or never took. A failure is logged and the kept name left standing: it
// may be the only copy.
bool NOutputFile::PutPreviousBack() {
  // From here it may be the only copy: never removed by an interrupted tool.
  ForgetLeftover(keptSlot);
  const bool back = kept.empty() || ::renameat(folder, kept.c_str(), folder, name.c_str()) == 0;
  if (!back) {
    const int error = errno;
    NLog("%s %s: the previous file could not be put back (%s); it is kept as %s", what.c_str(),
         PrintablePath(path).c_str(), std::strerror(error), PrintablePath(PathIn(FolderOfPath(path), kept)).c_str());
  }
  ForgetKept();
  SyncFolder(folder);
  return back;
}

bool NOutputFile::SharesTarget(const NOutputFile& other) const {
  // What a discarding device takes loses nothing, however often it is named.
  if (discards && other.discards) return false;
  if (standing && other.standing && objectDevice == other.objectDevice && objectInode == other.objectInode)
    return true;
  return named == other.named || named == other.linkEnd || linkEnd == other.named || linkEnd == other.linkEnd;
}

// Both stay open, their targets untouched; the first names the second.
bool NOutputFile::RefuseAsShared(const NOutputFile& other) {
  TellRefused("it is the same file as the output \"" + PrintablePath(other.path) + "\"");
  return false;
}

bool NOutputFile::NameApart(NOutputFile* const* outputs, size_t count) {
  // One file named as two of them would take one output's bytes and lose
  // the other's, with what stood there: neither is written.
  for (size_t i = 0; i < count; ++i)
    for (size_t j = i + 1; j < count; ++j)
      if (outputs[i] && outputs[j] && outputs[i]->SharesTarget(*outputs[j]))
        return outputs[i]->RefuseAsShared(*outputs[j]);
  return true;
}

bool NOutputFile::CommitTogether(NOutputFile* const* outputs, size_t count) {
  // A failure leaves every output open, its bytes still in its temporary
  // file, for another try or for Abandon; only second names go.
  auto dropKept = [&]() {
    for (size_t i = 0; i < count; ++i) {
      NOutputFile& o = *outputs[i];
      if (o.keep == Keep::Linked) ::unlinkat(o.folder, o.kept.c_str(), 0);
      o.ForgetKept();
    }
    return false;
  };
  // Puts back what the renames before output `upTo` replaced; each new file
  // goes back to being a temporary file of its own.
  auto takeBack = [&](size_t upTo) {
    for (size_t j = upTo; j-- > 0;) {
      NOutputFile& done = *outputs[j];
      if (done.target != Target::Replace) continue;
      if (::renameat(done.folder, done.name.c_str(), done.folder, done.temporary.c_str()) != 0) {
        const int error = errno;
        const std::string kept = done.kept.empty() ? "" : PrintablePath(PathIn(FolderOfPath(done.path), done.kept));
        NLog("%s %s: the new file could not be taken back (%s)%s%s", done.what.c_str(),
             PrintablePath(done.path).c_str(), std::strerror(error),
             kept.empty() ? "" : "; the previous one is kept as ", kept.c_str());
        ForgetLeftover(done.temporarySlot);
        done.temporary.clear();  // it stands at the target's name now
        done.ForgetKept();
        continue;
      }
      done.PutPreviousBack();
    }
    return dropKept();
  };
  for (size_t i = 0; i < count; ++i)
    if (!outputs[i] || outputs[i]->body < 0) return false;  // never opened, or spoilt and logged
  // A file the run went on to read after an output was opened is judged
  // now, on the object judged at the opening.
  for (size_t i = 0; i < count; ++i)
    if (outputs[i]->RefusedAsInput()) return false;
  if (!NameApart(outputs, count)) return false;
  for (size_t i = 0; i < count; ++i)
    if (!outputs[i]->Sync()) return false;
  for (size_t i = 0; i < count; ++i)
    if (!outputs[i]->NameBody()) return false;

  // Every target but the last renamed keeps its previous file until all are
  // in place, so that a later failure can put it back.
  size_t lastRenamed = count;
  for (size_t i = 0; i < count; ++i)
    if (outputs[i]->target == Target::Replace) lastRenamed = i;
  for (size_t i = 0; i < count; ++i) {
    NOutputFile& o = *outputs[i];
    if (o.target == Target::Replace && i != lastRenamed && !o.KeepPrevious()) return dropKept();
  }
  // What goes into a device cannot be taken back: it goes first, so that a
  // failure there leaves the files as they were.
  for (size_t i = 0; i < count; ++i)
    if (outputs[i]->target == Target::Straight && !outputs[i]->WriteIntoTarget()) return dropKept();

  // From the first rename to the last, an ending signal waits: the outputs
  // end all new, or all as they were where a rename fails.
  const OutputNamingSection renaming;
  for (size_t i = 0; i < count; ++i) {
    NOutputFile& o = *outputs[i];
    if (o.target != Target::Replace) continue;
    if (o.keep == Keep::ToPutAside && !o.PutPreviousAside()) return takeBack(i);
    int error = 0;
    if (o.hook && !o.hook(SafeWriteStep_Rename, o.written)) {
      error = -1;
    } else if (::renameat(o.folder, o.temporary.c_str(), o.folder, o.name.c_str()) != 0) {
      error = errno;
    }
    if (error == 0) continue;
    o.Note("renaming", error < 0 ? 0 : error);
    if (o.keep == Keep::PutAside) o.PutPreviousBack();
    return takeBack(i);
  }
  for (size_t i = 0; i < count; ++i) {
    NOutputFile& o = *outputs[i];
    if (!o.kept.empty()) ::unlinkat(o.folder, o.kept.c_str(), 0);
    o.ForgetKept();
    if (o.target == Target::Replace) {
      SyncFolder(o.folder);
      ForgetLeftover(o.temporarySlot);
      o.temporary.clear();  // it is the target now
    }
    o.Abandon();
  }
  return true;
}

bool RenameReplacing(const char* from, const char* to, const char* what) {
  if (!what) what = "File";
  if (NoPath(from) || NoPath(to)) {
    NLog("%s: no path given to rename", what);
    errno = EINVAL;
    return false;
  }
  struct stat st {};
  const bool standing = ::lstat(to, &st) == 0;
  if (standing && S_ISLNK(st.st_mode)) {
    // A link into the program's descriptors is no name to replace.
    std::string folderName, baseName;
    SplitPath(to, folderName, baseName);
    ScopedDescriptor folder;
    folder.fd = ::open(folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat object {};
    if (folder.fd >= 0 && FollowLinkChain(folder.fd, baseName).throughProc &&
        (::stat(to, &object) != 0 || OwnDescriptorHolding(object, -1, -1) >= 0)) {
      NLog("%s %s: refused (it leads into the program's own descriptors); left as it was", what,
           PrintablePath(to).c_str());
      errno = EINVAL;
      return false;
    }
  }
  if (standing && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    NLog("%s %s: refused (it is %s%s); left as it was", what, PrintablePath(to).c_str(), FileKindName(st.st_mode),
         folder ? "" : ", not a plain file");
    errno = folder ? EISDIR : EINVAL;
    return false;
  }
  if (std::rename(from, to) != 0) {
    const int error = errno;
    NLog("%s %s: renaming %s failed (%s); left as it was", what, PrintablePath(to).c_str(),
         PrintablePath(from).c_str(), std::strerror(error));
    errno = error;
    return false;
  }
  SyncFolderOf(to);
  return true;
}

bool RenameNoReplace(const char* from, const char* to) {
  if (NoPath(from) || NoPath(to)) {
    errno = EINVAL;
    return false;
  }
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a new link fails on a taken name.
    if (::link(from, to) != 0) return false;
    ::unlink(from);
  }
  SyncFolderOf(to);
  return true;
}
