#pragma once
// Paths as lists of nodes between '/' separators. Game data writes paths with
// backslashes; everything that passes through here comes out with '/'.
// Node names compare ignoring ASCII letter case. Special nodes: "$ROOT$"
// stands for the empty first piece of a path beginning with '/', "~" is a home
// marker kept literally, and a node ending in ':' is a drive; each of them
// restarts the path when resolved.

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"

// Decides only whether a produced path ends in '/'.
enum EPathTarget {
  PathTarget_Unspecified = 0,
  PathTarget_File = 1,
  PathTarget_Folder = 2,
};

class NPath {
 public:
  static const char* const RootMarker;  // "$ROOT$"

  // Every '\' becomes '/'.
  static NString NormalizePath(const NString& path);
  // Splits at '/', empty pieces kept; an empty first piece becomes "$ROOT$".
  static NUtilVector<NString> BuildPathNodes(const NString& path);
  // Drops "" and "." nodes, restarts at roots, homes and drives, folds "..".
  static void ResolvePathNodes(NUtilVector<NString>& nodes);
  // With create set, every folder above the last node is made on the way
  // (and the last one too for a folder target).
  static NString JoinPathNodes(const NUtilVector<NString>& nodes, EPathTarget target, bool create);

  // The relative path under the base. A relative part that would leave the
  // base (absolute, home, drive, or ".." above its start) is refused: the
  // result is an empty text and nothing is created.
  static NString ConcatPaths(const NString& base, const NString& relative, EPathTarget target,
                             bool create);
  // True when a relative part names something under its base (see ConcatPaths).
  static bool StaysUnderBase(const NString& relative);

  static NString ResolvePath(const NString& path, EPathTarget target, bool create);
  // Relative paths are taken from the current working folder, ".." included.
  static NString AbsolutePath(const NString& path, EPathTarget target, bool create);
  // The path that leads from the first path (taken as a folder) to the second.
  static NString DiffPaths(const NString& from, const NString& to, EPathTarget target, bool create);
  // Text after the last '.' of the last node, or empty.
  static NString GetExtension(const NString& path);

  // A path whose first node is the root or "~". Drives do not count.
  static bool IsPathAbsolute(const NString& path);
  static bool IsPathRelative(const NString& path);

  // No trailing separator; empty when the system cannot say.
  static NString GetCurrDir();
  // With a trailing '/'; empty when the system cannot say.
  static NString GetExecDir();

 private:
  static NString JoinUnchecked(const NString& base, const NString& relative, EPathTarget target,
                               bool create);
};
