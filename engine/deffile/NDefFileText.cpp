// Text forms of a definition tree: built from XML documents and INI files,
// written out as XML.

#include <cstdio>
#include <string>
#include <utility>

#include "engine/core/NFileIO.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NLogger.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NINIFile.h"
#include "engine/deffile/NXMLTools.h"

namespace {

// Converts between a definition tree and its text forms. Building empties Root's keys and
// children, then copies what the XML or INI loader holds: elements or sections become child nodes,
// attributes or entries become their keys. Writing runs the other way: AppendDocument picks where
// to start, AppendNode recurses through the children into one std::string, and the public methods
// pass that string on to a file or an NString. The flags go unchanged through the recursion.
const char* NameText(const NHashedString& name) {
  const char* text = name.getString();
  return text ? text : "NULL";
}

void AppendEscaped(std::string& out, const NString& value) {
  const NString escaped = NXMLFile::EscapeText(value);
  out.append(escaped.text, size_t(escaped.length));
}

// One writer for both the file and the string forms, so they cannot differ.
void AppendNode(std::string& out, const NDefFileNode& node, unsigned flags, int depth) {
  // Bit 1 drops tabs and line breaks; bit 2 writes a closing tag even without children. A
  // childless, keyless node A gives "<A />" with flags 1 and "<A></A>" with flags 3.
  const bool compact = flags & 1;
  const bool neverSelfClose = flags & 2;
  if (!compact) out.append(size_t(depth > 0 ? depth : 0), '\t');
  out += '<';
  out += NameText(node.Name);
  for (const auto& key : node.Keys) {
    out += ' ';
    out += NameText(key.key);
    out += "=\"";
    AppendEscaped(out, key.value);
    out += '"';
  }
  if (node.Children.count > 0 || neverSelfClose) {
    out += '>';
    if (!compact) out += "\r\n";
    for (const NDefFileNode& child : node.Children) AppendNode(out, child, flags, depth + 1);
    if (!compact) out.append(size_t(depth > 0 ? depth : 0), '\t');
    out += "</";
    out += NameText(node.Name);
    out += '>';
  } else {
    out += " />";
  }
  if (!compact) out += "\r\n";
}

void AppendDocument(std::string& out, const NDefFileNode& root, unsigned flags) {
  // Bit 4 writes the root as an element itself. Without it the root's name and keys are left out
  // and its children start at depth 0, so two children give two top-level elements.
  if (flags & 4) {
    AppendNode(out, root, flags, 0);
    return;
  }
  for (const NDefFileNode& child : root.Children) AppendNode(out, child, flags, 0);
}

void AppendToString(NString& text, const std::string& out) {
  if (out.empty()) return;
  NString piece(out.data(), int(out.size()));
  text += piece;
}

}  // namespace

void NDefFile::BuildFromXMLFile(const char* path, bool direct) {
  Root.Keys.clear();
  Root.Children.free();
  NXMLFile xml;
  xml.LoadXMLFile(path, direct);
  BuildFromXMLFile_TreeArray(Root, xml.trees);
}

void NDefFile::BuildFromXMLFile_TreeArray(NDefFileNode& node, const NUtilVector<NXMLTree*>& trees) {
  for (NXMLTree* tree : trees) {
    NDefFileNode child;
    child.Name = NHashedString(tree->name.text, false);
    BuildFromXMLFile_Tree(child, tree);
    // Moved in after its whole subtree is built, so no reference into node's children is held
    // while that list grows.
    node.AddChild(std::move(child));
  }
}

void NDefFile::BuildFromXMLFile_Tree(NDefFileNode& node, NXMLTree* tree) {
  if (!tree) return;
  for (const NXMLAttribute* attribute : tree->attributes) {
    node.SetKeyValue(NHashedString(attribute->name.text, false), attribute->value);
  }
  BuildFromXMLFile_TreeArray(node, tree->children);
}

void NDefFile::BuildFromINIFile(const char* path, bool direct) {
  Root.Keys.clear();
  Root.Children.free();
  NINIFile ini;
  ini.LoadINIFile(path, direct, false, false);
  for (const auto& section : ini.Sections) {
    NDefFileNode child;
    // Sections come in id order, not file order. Entries before the first header sit under the
    // default NHashedString and form a child of their own, not keys of Root.
    child.Name = section.key;
    for (const auto& entry : section.value) child.SetKeyValue(entry.key, entry.value);
    Root.AddChild(std::move(child));
  }
}

void NDefFile::SaveAsXML(const char* path, unsigned flags) const {
  if (!path || !*path) return;
  std::string out;
  AppendDocument(out, Root, flags);
  WriteFileReplacing(path, out.data(), out.size(), "XML file");
}

// Writes at the current position of file and leaves it open for the caller.
void NDefFile::SaveAsXML_Node(FILE* file, const NDefFileNode& node, unsigned flags, int depth) {
  if (!file) return;
  std::string out;
  AppendNode(out, node, flags, depth);
  std::fwrite(out.data(), 1, out.size(), file);
}

// Appends, so text keeps what it already held.
void NDefFile::OutputXMLText(NString& text, unsigned flags) const {
  std::string out;
  AppendDocument(out, Root, flags);
  AppendToString(text, out);
}

void NDefFile::OutputXMLText_Node(NString& text, const NDefFileNode& node, unsigned flags, int depth) {
  std::string out;
  AppendNode(out, node, flags, depth);
  AppendToString(text, out);
}
