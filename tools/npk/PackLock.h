#pragma once
// Edits of one pack, one at a time. An edit reads the pack, builds the new
// one beside it and renames it over the old: two edits at once would each
// build from the same old pack, and the second rename would lose the
// first's change. Each edit therefore holds an exclusive lock from before
// it reads the pack until its new file is in place.
//
// The lock is taken on the pack file itself, opened for reading: nothing is
// made beside it, and a pack that npk did not make is never written to. The
// commit renames a new file over the pack, so an edit that waited on the
// old file finds another at the name once it has the lock: it lets go and
// locks that one, until the file it holds is the one at the name. While no
// pack is there, the folder it would be made in is locked instead, and
// looked at again once held.

#include <string>

namespace npk {

class PackLock {
 public:
  PackLock() = default;
  ~PackLock();
  PackLock(const PackLock&) = delete;
  PackLock& operator=(const PackLock&) = delete;

  // Waits until this process alone may edit the pack at path. A device,
  // fifo or folder there is never replaced, so nothing is locked for it.
  // When no pack is there and makeMissing is false, nothing is locked
  // either (there is nothing to edit). False, with a line on standard
  // error naming the path and the reason, when the lock cannot be taken.
  bool Take(const char* path, bool makeMissing);
  // Whether a pack file stood at the name when the lock was taken; it stays
  // so, as far as npk goes, until Release.
  bool PackThere() const { return there_; }
  void Release();

 private:
  int fd_ = -1;
  bool there_ = false;
};

}  // namespace npk
