#include "game/frame/VorlikGame.h"

#include "engine/app/NStartup.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NWander.h"
#include "engine/renderer/NRenderPathApplicator.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/crt/VorlikRenderPathHandlers.h"
#include "game/frame/VorlikCreationCallbacks.h"

VorlikGame* VorlikGame::GetInstance() {
  // Made whatever the quit flag says: the program entry asks exactly once.
  if (!NCore::Instance) NCore::Instance = new VorlikGame;
  return dynamic_cast<VorlikGame*>(NCore::Instance);
}

VorlikGame::VorlikGame() = default;

VorlikGame::~VorlikGame() { DeleteAssets(); }

void VorlikGame::preinit() {
  NBaseGame::preinit();
  // A failed start registered none of the engine's handlers, and the run
  // ends here; the game's must not stand first on a chain.
  if (!NStartup::Succeeded) return;
  NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
  NRenderPathApplicator::AddHandler(&VorlikRenderPathHandlers::ExtendedHandler);
}

void VorlikGame::init() {
  NBaseGame::init();
  CreateAssets();
}

void VorlikGame::deinit() {
  DeleteAssets();
  NBaseGame::deinit();
}

void VorlikGame::update_engine() {
  NBaseGame::update_engine();
  UpdateWandering(false);
}

void VorlikGame::CreateAssets() { CreateCameraAssets(); }

void VorlikGame::DeleteAssets() { DeleteCameraAssets(); }

void VorlikGame::OnSetScreenRes() {
  SetViewports();
  ScreenWidth = 256;
  HalfScreenWidth = 128;
  InvHalfScreenWidth = 0.0078125f;
}
