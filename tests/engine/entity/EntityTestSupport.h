#pragma once
// Helpers shared by the entity tests: definition nodes written inline and a
// logic stand-in that records what the component protocol hands it.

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
