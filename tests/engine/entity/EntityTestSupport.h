#pragma once
// Helpers shared by the entity tests and benchmarks: definition nodes written
// inline (the common spatial and collision ones among them) and a logic
// stand-in that records what the component protocol hands it.

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/NHandle.h"
#include "engine/core/NString.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NLogicInterface.h"

namespace entity_test {

using KeyList = std::initializer_list<std::pair<const char*, const char*>>;

inline NDefFileNode Node(const char* name, KeyList keys = {},
                         std::initializer_list<NDefFileNode> children = {}) {
  NDefFileNode node;
  node.Name = NHashedString(name);
  for (const auto& key : keys) node.SetKeyValue(NHashedString(key.first), key.second);
  for (const NDefFileNode& child : children) node.AddChild(child);
  return node;
}

inline NDefFileNode Action(const char* text) { return Node("Action", {{"Text", text}}); }

// A "tag" node holding a "Vector" child.
inline NDefFileNode Vec(const char* tag, float x, float y, float z = 0) {
  return Node(tag, {}, {Node("Vector", {{"X", std::to_string(x).c_str()}, {"Y", std::to_string(y).c_str()},
                                        {"Z", std::to_string(z).c_str()}})});
}

// A key's text in a node, or "<absent>" when the node has no such key.
inline std::string KeyText(const NDefFileNode& node, const char* key) {
  const NString* text = node.Keys(NHashedString(key));
  return text && text->text ? text->text : "<absent>";
}

// A key's text in the "EZNode" child that a serial component saves its plain
// fields into.
inline std::string EZText(const NDefFileNode& section, const char* key) {
  return KeyText(section.GetChildByName(NHashedString("EZNode")), key);
}

// A spatial component placing the entity at (x, y).
inline NDefFileNode Spatial(float x, float y) { return Node("Spatial", {}, {Vec("Position", x, y)}); }

// A collision component with one default box of half extents (ex, ey).
inline NDefFileNode Collision(float ex, float ey, KeyList componentKeys = {}, KeyList boxKeys = {}) {
  NDefFileNode box = Node("Primitive", boxKeys, {Vec("Extents", ex, ey)});
  box.SetKeyValue(NHashedString("Name"), "Body");
  box.SetKeyValue(NHashedString("Type"), "Box");
  box.SetKeyValue(NHashedString("Default"), "true");
  return Node("Collision", componentKeys, {box});
}

// Records "action:<text>", "defer:<text>" and "query:<Text key>"; a query
// answers what `answers` says for its text (false when unlisted).
class RecordingLogic : public NLogicInterface {
 public:
  RecordingLogic() : previous_(Instance) { SetInstance(this); }
  ~RecordingLogic() override { SetInstance(previous_); }
  RecordingLogic(const RecordingLogic&) = delete;
  RecordingLogic& operator=(const RecordingLogic&) = delete;

  void Action(NString const& text, NHandle self, NHandle other) override {
    Record("action:", text.text, self, other);
  }
  void DeferAction(NString const& text, NHandle self, NHandle other) override {
    Record("defer:", text.text, self, other);
  }
  bool QueryAmbiguous(NDefFileNode const& node, NHandle self, NHandle other) override {
    const std::string text = node.GetKeyValue(NHashedString("Text")).text;
    Record("query:", text, self, other);
    auto it = answers.find(text);
    return it != answers.end() && it->second;
  }

  std::vector<std::string> calls;
  std::vector<std::pair<NHandle, NHandle>> handles;
  std::map<std::string, bool> answers;

 private:
  void Record(const char* kind, const std::string& text, NHandle self, NHandle other) {
    calls.push_back(kind + text);
    handles.emplace_back(self, other);
  }
  NLogicInterface* previous_;
};

}  // namespace entity_test
