/*
 * Accumulates time without input in the calculation tick and compares it with a limit in the
 * commit tick, which opens the idle prompt. The two share only the accumulated time, and demo mode
 * is consulted solely at the second step.
 */
#include "game/menus/IdleComponent.h"

#include "engine/input/NControlConfig.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/DemoIdleMenu.h"

IdleComponent::IdleComponent() = default;
IdleComponent::~IdleComponent() = default;

void IdleComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                        bool fromSave) {
  NDefinedComponent::ApplyDefinitionData(node, strings, fromSave);
}

NHashedString IdleComponent::GetSerialDataTag() {
  static const NHashedString tag("Idle");
  return tag;
}

void IdleComponent::Tick_CalcUpdate(float delta, unsigned char mask) {
  if (!(mask & kTickMaskEngine)) return;
  const NControlConfig* controls = NControlConfig::Instance;
  // Tested before the menu check, so input clears the time even under a menu that freezes it.
  if (controls && controls->AreAnyInputsActive()) {
    IdleTime = 0.0f;
    return;
  }
  const NMenuMgr* menus = NMenuMgr::Instance;
  NGameMenu* top = menus ? menus->TopMenu() : nullptr;
  // Freezing keeps what has accumulated: 30 s idle before such a menu opens are still 30 s when it
  // closes, unless input came in between.
  if (top && !top->AllowDemoReset()) return;
  IdleTime += delta;
}

void IdleComponent::Tick_CommitUpdate(float, unsigned char) {
  if (!menu_build::DemoMode()) return;
  VorlikGame* game = VorlikGame::Running();
  const bool paused = game && game->GamePaused();
  // At 20 s idle, a paused game gets the prompt and a running one does not.
  if (!(paused ? IdleTime > kPausedLimit : IdleTime > kPlayLimit)) return;
  // Cleared before opening, or the next tick would find the limit still passed and stack a second
  // prompt.
  IdleTime = 0.0f;
  NMenuMgr::GetInstance()->OpenMenu(new DemoIdleMenu(false, -1.0f), MenuNav_Forward);
}

void IdleComponent::Register() { VorlikCreationCallbacks::RegisterGameComponentClass<IdleComponent>(); }

void IdleComponent::Withdraw() { VorlikCreationCallbacks::WithdrawGameComponentClass<IdleComponent>(); }
