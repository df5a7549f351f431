/*
 * Paths are split into node lists, the lists are resolved, and the result is joined back into
 * text. A leading '/' travels as a marker node, which resolving turns back into an empty first
 * node so that joining writes the slash again. Folders are made only during the join, so a path
 * refused on its nodes leaves nothing on disk.
 */
#include "engine/core/NPath.h"

#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

const char* const NPath::RootMarker = "$ROOT$";

namespace {
bool IsDriveNode(const NString& node) {
  return node.length > 0 && node.text[node.length - 1] == ':';
}

// Nodes that throw away everything before them.
bool RestartsPath(const NString& node) {
  // On NString, ^ is the case-blind equality test, not an exclusive or.
  return (node ^ "~") || (node ^ NPath::RootMarker) || IsDriveNode(node);
}

void MakeFolder(const NString& path) {
  if (path.length > 0) {
    mkdir(path.text, 0777);  // an existing folder is fine
  }
}
}  // namespace

NString NPath::NormalizePath(const NString& path) {
  NString out(path);
  for (int i = 0; i < out.length; ++i) {
    if (out.text[i] == '\\') {
      out.text[i] = '/';
    }
  }
  return out;
}

NUtilVector<NString> NPath::BuildPathNodes(const NString& path) {
  NUtilVector<NString> nodes;
  NormalizePath(path).Split("/", nodes);
  if (nodes.size() > 0 && nodes[0].length == 0) {
    nodes[0] = RootMarker;
  }
  return nodes;
}

void NPath::ResolvePathNodes(NUtilVector<NString>& nodes) {
  unsigned i = 0;
  while (i < nodes.size()) {
    // This refers into the list, so after an erase the code goes back to nodes[0] instead.
    const NString& node = nodes[i];
    if (node.length == 0 || (node ^ ".")) {
      nodes.erase(i, 1);
    } else if (RestartsPath(node)) {
      if (i > 0) {
        nodes.erase(0, i);
      }
      if (nodes[0] ^ RootMarker) {
        nodes[0] = "";
      }
      // Steps past the first node, which for a root is now empty and would be dropped on the next
      // pass.
      i = 1;
    } else if ((node ^ "..") && i > 0 && !(nodes[i - 1] ^ "..")) {
      // The pair cancels out and the index steps back to what follows it: "a/../../b" becomes
      // "../b", its second ".." kept because nothing stands before it.
      nodes.erase(i - 1, 2);
      --i;
    } else {
      ++i;
    }
  }
}

NString NPath::JoinPathNodes(const NUtilVector<NString>& nodes, EPathTarget target, bool create) {
  NString out;
  for (unsigned i = 0; i < nodes.size(); ++i) {
    out += nodes[i];
    if (i + 1 < nodes.size()) {
      out += "/";
      if (create) {
        // Parents come before children: "a/b/c" makes "a/", then "a/b/".
        MakeFolder(out);
      }
    }
  }
  // An unspecified target gets its '/' only if the folder exists on disk.
  if (target == PathTarget_Folder || (target != PathTarget_File && FolderExists(out.text))) {
    out += "/";
    if (create) {
      MakeFolder(out);
    }
  }
  return out;
}

bool NPath::StaysUnderBase(const NString& relative) {
  NUtilVector<NString> nodes = BuildPathNodes(relative);
  // Must run before resolving, which drops whatever precedes a restarting node and turns the root
  // marker into an empty one.
  for (const NString& node : nodes) {
    if (RestartsPath(node)) {
      return false;
    }
  }
  ResolvePathNodes(nodes);
  // Without restarting nodes, any ".." left over gathers at the front, so the first node decides.
  // "a/.." resolves to no nodes and names the base itself.
  return nodes.size() == 0 || !(nodes[0] ^ "..");
}

NString NPath::JoinUnchecked(const NString& base, const NString& relative, EPathTarget target,
                             bool create) {
  NUtilVector<NString> nodes = BuildPathNodes(base);
  nodes.append(BuildPathNodes(relative));
  ResolvePathNodes(nodes);
  return JoinPathNodes(nodes, target, create);
}

NString NPath::ConcatPaths(const NString& base, const NString& relative, EPathTarget target,
                           bool create) {
  if (!StaysUnderBase(relative)) {
    NLog("ConcatPaths: refused \"%s\" under \"%s\": it leaves its base folder",
         PrintablePath(relative.text).c_str(), PrintablePath(base.text).c_str());
    return NString();
  }
  return JoinUnchecked(base, relative, target, create);
}

NString NPath::ResolvePath(const NString& path, EPathTarget target, bool create) {
  NUtilVector<NString> nodes = BuildPathNodes(path);
  ResolvePathNodes(nodes);
  return JoinPathNodes(nodes, target, create);
}

NString NPath::AbsolutePath(const NString& path, EPathTarget target, bool create) {
  // A drive path goes the relative way, yet its node discards the working folder on resolving, so
  // "C:/x" stays "C:/x".
  if (IsPathAbsolute(path)) {
    return ResolvePath(path, target, create);
  }
  return JoinUnchecked(GetCurrDir(), path, target, create);
}

NString NPath::DiffPaths(const NString& from, const NString& to, EPathTarget target, bool create) {
  // No folders are made while comparing; create applies to the final join alone.
  NUtilVector<NString> a = BuildPathNodes(AbsolutePath(from, PathTarget_Unspecified, false));
  NUtilVector<NString> b = BuildPathNodes(AbsolutePath(to, PathTarget_Unspecified, false));
  unsigned common = 0;
  while (common < a.size() && common < b.size() && (a[common] ^ b[common])) {
    ++common;
  }
  NUtilVector<NString> nodes;
  for (unsigned i = common; i < a.size(); ++i) {
    nodes.push("..");
  }
  for (unsigned i = common; i < b.size(); ++i) {
    nodes.push(b[i]);
  }
  ResolvePathNodes(nodes);
  return JoinPathNodes(nodes, target, create);
}

NString NPath::GetExtension(const NString& path) {
  NUtilVector<NString> nodes = BuildPathNodes(path);
  if (nodes.size() == 0) {
    return NString();
  }
  NUtilVector<NString> pieces;
  // Only the last node is split, so "a.b/c" has no extension, while "x.tar.gz" gives "gz" and
  // ".profile" gives "profile".
  nodes[nodes.size() - 1].Split(".", pieces);
  if (pieces.size() > 1) {
    return pieces[pieces.size() - 1];
  }
  return NString();
}

bool NPath::IsPathAbsolute(const NString& path) {
  NUtilVector<NString> nodes = BuildPathNodes(path);
  return nodes.size() > 0 && ((nodes[0] ^ RootMarker) || (nodes[0] ^ "~"));
}

bool NPath::IsPathRelative(const NString& path) {
  return !IsPathAbsolute(path);
}

NString NPath::GetCurrDir() {
  char* cwd = getcwd(nullptr, 0);  // sized by the C library, however deep
  if (!cwd) {
    return NString();
  }
  NString out(cwd);
  // getcwd allocated this with malloc, so it is released here once copied.
  std::free(cwd);
  return out;
}

NString NPath::GetExecDir() {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      return NString();
    }
    // readlink adds no NUL and cuts silently, so a full buffer proves nothing. With 256 bytes, a
    // length of 254 is accepted and 255 tries again with 512.
    if (static_cast<size_t>(n) + 1 < buffer.size()) {
      buffer[n] = '\0';
      NString path(buffer.data());
      int cut = path.length;
      // Stops just after the last '/': "/opt/app/run" is cut to its first 9 characters,
      // "/opt/app/".
      while (cut > 0 && path.text[cut - 1] != '/') {
        --cut;
      }
      return path.Left(cut);
    }
    buffer.resize(buffer.size() * 2);  // the link may have been cut: ask again
  }
}
