#pragma once
// The game object for tests that need one in the core slot: it keeps its log
// to itself unless a test asks for the lines (Loud), and writes down the
// checkpoints it takes.

#include <string>
#include <vector>

#include "engine/entity/NGUIDComponent.h"
#include "game/frame/VorlikGame.h"

namespace game_test {

class QuietGame : public VorlikGame {
 public:
  bool DoLogging() override { return Loud; }
  static inline bool Loud = false;

  // Each checkpoint taken: its hint ("" for none) and the GUID of the entity
  // it was taken at (0xFFFFFFFF for none), in the order taken.
  struct Taken {
    std::string hint;
    unsigned int guid;
  };
  void TakeCheckpoint(NHandle entity, NString const& hint) override {
    taken.push_back({hint.text ? hint.text : "", GUIDAt(entity)});
    VorlikGame::TakeCheckpoint(entity, hint);
  }
  static unsigned int GUIDAt(NHandle entity) { return NGUIDComponent::GetGUIDOf(static_cast<NRTTIBase*>(entity)); }
  std::vector<Taken> taken;
};

}  // namespace game_test
