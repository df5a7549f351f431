#pragma once
// Shared by the campaign and map-loading tests: definitions written as
// cooked files into a fresh folder on the stream search path, and the world
// component's side of the campaign seam as a record of what was asked.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefMgr.h"
#include "game/world/CampaignWorldInterface.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/support/TempUserFolder.h"

namespace campaign_test {

using entity_test::Node;

inline NHashedString H(const char* text) { return NHashedString(text); }

// A root holding the nodes, as a cooked file's root does.
inline NDefFileNode Root(std::initializer_list<NDefFileNode> children) { return Node("Root", {}, children); }

// A node with its "Name" key, over the given children.
inline NDefFileNode Named(const char* node, const char* name, std::initializer_list<NDefFileNode> children = {}) {
  return Node(node, {{"Name", name}}, children);
}

class RecordingWorld : public CampaignWorldInterface {
 public:
  RecordingWorld() : previous_(Instance) { SetInstance(this); }
  ~RecordingWorld() override { SetInstance(previous_); }
  RecordingWorld(const RecordingWorld&) = delete;
  RecordingWorld& operator=(const RecordingWorld&) = delete;

  bool HasWorldComponent() override { return hasComponent; }
  NHashedString GetCurrentCampaign() override { return campaign; }
  void SetPendingMapRoom(NHashedString map, POINT room) override {
    calls.push_back("pending " + std::string(map.getString() ? map.getString() : "") + " " +
                    std::to_string(room.x) + "," + std::to_string(room.y));
  }
  void CommitPending(const char* reason, uint32_t flags) override {
    calls.push_back("commit " + std::string(reason) + " " + std::to_string(flags));
  }
  void FlushWorldShaderParams() override { calls.push_back("flush"); }
  void RebuildSessionEntities() override { calls.push_back("session"); }

  bool hasComponent = true;
  NHashedString campaign;
  std::vector<std::string> calls;

 private:
  CampaignWorldInterface* previous_;
};

// A folder of cooked definitions searched for the test's life; the
// definition cache is emptied after, so names may repeat between tests.
class DefinitionFolder {
 public:
  // The folder is named with its trailing '/', as the stream manager keeps it.
  DefinitionFolder() : dir_(user_.root() + "/defs/") {
    mkdir(dir_.c_str(), 0755);
    NStreamMgr::GetInstance()->AddSourceFolder(dir_.c_str());
  }
  ~DefinitionFolder() {
    NStreamMgr::GetInstance()->RemoveSourceFolder(dir_.c_str());
    NDefMgr::DestroyInstance();
  }
  DefinitionFolder(const DefinitionFolder&) = delete;
  DefinitionFolder& operator=(const DefinitionFolder&) = delete;

  void Write(const char* name, NDefFileNode const& root) {
    NDefFile file;
    file.Root = root;
    ASSERT_TRUE(file.SaveCooked((dir_ + name).c_str())) << name;
  }

 private:
  trov_test::TempUserFolder user_;
  std::string dir_;
};

}  // namespace campaign_test
