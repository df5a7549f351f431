#pragma once
// What the entity framework needs of the game object: hooks around building,
// destroying, saving and checkpoints. The application frame registers the
// game object here when it starts; until then (and in tests) every hook does
// nothing and the save-order compare answers 0.

#include <cstdint>

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"

class NCamera;
class NEntity;
class NFont;
class NSerialDataPackage;
class NString;

class NEntityGameHooks {
 public:
  virtual ~NEntityGameHooks() = default;

  // Once per build, after saved state was loaded; and after each entity a
  // whole-world save wrote.
  virtual void GamePostBuildEntity(NEntity*) {}
  // Before an entity is saved and deleted (false) or only saved (true).
  virtual void GamePreDestroyEntity(NEntity*, bool) {}
  // A save file being loaded holds a package for a live entity's GUID.
  virtual void GameHotLoadEntityData(NEntity*, NSerialDataPackage&) {}
  // Negative when the first entity is to be saved first; called only with
  // non-null entities.
  virtual int GameCompareEntitiesForSaveOrder(NEntity* const*, NEntity* const*) { return 0; }
  // A checkpoint was reached by `other`.
  virtual void GameDoCheckpoint(NHandle, NHandle, NString const&) {}
  // A save is about to replace a file that did not read as a save; the old
  // bytes were kept at `kept` (a full path) first. The game may tell the player.
  virtual void GameDamagedSaveKept(const char* /*file*/, const char* /*kept*/) {}

  // True while a menu or the console is open; timed subroutines take no skip
  // press then.
  virtual bool GamePaused() { return false; }
  // The font the skip prompt of timed subroutines is drawn with.
  virtual NFont* GetDefaultMenuFont() { return nullptr; }
  // The main camera; plain entities show through it.
  virtual NCamera* GetCamera() { return nullptr; }
  // The camera a render pass draws with.
  virtual NCamera* GetCameraForPass(NHashedString) { return nullptr; }
  // The change-list numbers of the running program, written into every save
  // file and compared when one is read.
  virtual int32_t GetEngineChangelist() { return 0; }
  virtual int32_t GetProjectChangelist() { return 0; }

  // The registered game, or null. Not owned: whoever registers it clears it
  // (SetInstance(nullptr)) before it dies.
  static NEntityGameHooks* Instance;
  static void SetInstance(NEntityGameHooks* game) { Instance = game; }
  // The registered game, or hooks that do nothing.
  static NEntityGameHooks& Get();
};
