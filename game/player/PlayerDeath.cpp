// The side-view player's part in the health model: its health handlers,
// dying and being killed, and the dialog screens it opens on itself.

#include <string>

#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NHandlerComponent.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/entity/NSubroutine.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NGodModeComponent.h"
#include "engine/input/NInputRecorder.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/actors/CombatComponent.h"
#include "game/actors/SwimComponent.h"
#include "game/player/Player.h"
#include "game/player/PlayerGameInterface.h"
#include "game/player/PlayerWorldInterface.h"
#include "game/player/TitleComponent.h"

void Player::BindHealthHandlers() {
  NHealthInterface* health = NHealthInterface::Instance;
  if (!health) return;
  NHealthInterface::Handlers handlers;
  handlers.Damaged = &Player::OnHealthDamaged;
  handlers.Depleted = &Player::OnHealthDepleted;
  handlers.Died = &Player::OnDied;
  handlers.CanBeDamaged = &Player::OverrideCanCauseDamage;
  health->SetHandlers(this, handlers);
}

bool Player::OverrideCanCauseDamage(NEntity* /*self*/, NHandle /*causer*/, bool answer, bool /*forwarded*/,
                                    NHashedString damageType) {
  static const NHashedString respawn("Respawn"), instaKill("InstaKill");
  return answer || damageType == respawn || damageType == instaKill;
}

void Player::OnHealthDamaged(NEntity* self, NHandle attacker) {
  CombatComponent* combat = self ? self->GetComponent<CombatComponent>() : nullptr;
  if (!combat) return;
  // A projectile's titled shooter is the one whose health the HUD shows.
  NEntity* hurter = Cast<NEntity>(static_cast<NRTTIBase*>(attacker));
  NHandlerComponent* handled = hurter ? hurter->GetComponent<NHandlerComponent>() : nullptr;
  NEntity* handler = handled ? Cast<NEntity>(static_cast<NRTTIBase*>(handled->GetHandler())) : nullptr;
  if (handler && handler->GetComponent<TitleComponent>()) attacker = handler->GetHandle();
  combat->TargetEnemy = attacker;
}

void Player::OnHealthDepleted(NEntity* self, NHandle /*killer*/) {
  // The blinking of a hit's invulnerability may have hidden the body, and
  // nothing shows it again while it lies dying: a death is seen where it
  // happens.
  if (NRenderableComponent* renderable = self ? self->GetComponent<NRenderableComponent>() : nullptr)
    renderable->SetVisibility(true);
  if (PlayerWorldInterface::Instance && self) PlayerWorldInterface::Instance->StopRoomMusic(self);
  if (PlayerGameInterface* game = PlayerGameInterface::Instance) {
    static const NHashedString fanfare("DeathFanfareTune");
    game->StopTune(fanfare);
    game->PlayTune("sickle.nm2", fanfare, 1);
  }
}

void Player::OnDied(NEntity* self, NHandle /*killer*/) {
  Player* player = Cast<Player>(static_cast<NRTTIBase*>(self));
  if (!player) return;
  if (NSpatialComponent* spatial = player->GetComponent<NSpatialComponent>()) {
    spatial->Game_Curr.Velocity = NVec3();
    spatial->Game_Curr.Acceleration = NVec3();
    spatial->Init();
  }
  if (NHealthInterface::Instance) NHealthInterface::Instance->KillKnockback(player);

  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  // A staging already under way carries this death on.
  if (subroutines->IsSubroutineRunning(NHashedString("Death and Dying"))) return;
  NSubroutine* staging =
      PlayerGameInterface::Instance ? PlayerGameInterface::Instance->NewDeathStaging(player->GetHandle()) : nullptr;
  // The manager deletes a start it refuses.
  if (staging && subroutines->RunSubroutine(staging, NHashedString(), -1)) return;
  // Nothing will bring the player back: respawn in place rather than stay
  // dying for good.
  NLog("Player: no death staging could start; the player respawns where it fell");
  player->OnInitialLevelLoad(true, -1.0f);
}

void Player::Die(NHandle killer, NHashedString damageType) {
  if (IsDying()) return;
  // God mode keeps the hero's health through any kill, so none is tried: a
  // kill that took nothing would still stop and stun the hero, and a deadly
  // tile, trying again every step, would hold the hero on it for good.
  if (NGodModeComponent* god = GetComponent<NGodModeComponent>(); god && god->bGodMode) return;
  if (SwimComponent* swim = GetComponent<SwimComponent>()) swim->Reset();
  if (NPhysicsComponent* physics = GetComponent<NPhysicsComponent>()) physics->KillInertia();
  NHealthInterface* health = NHealthInterface::Instance;
  NHealthInterface::Status status;
  if (health && health->GetStatus(this, status)) {
    NComponent* governing = health->ResolveHealth(this, nullptr);
    DamageInstance kill;
    kill.Causer = killer;
    kill.Target = governing ? NRTTIBase::GetHandle(governing->Owner) : NHandle();
    kill.DamageType = damageType;
    // A kill takes whatever health is left.
    kill.Damage = status.Health;
    health->Damage(this, kill);
  }
  if (NSubroutineMgr::GetInstance()->IsSubroutineRunning(NHashedString("The Attract Mode")) &&
      NInputRecorder::Instance)
    NInputRecorder::Instance->FakeAdvanceToEnd();
}

void Player::OpenOwnDialog(const char* file, bool statusScreen) {
  NInteractionInterface* gameplay = NInteractionInterface::Instance;
  if (!gameplay || !gameplay->CanHoldOwnDialog(this)) return;
  gameplay->PlayDialogAudio(0);
  const NDefFileNode& root = NDefMgr::GetInstance()->GetDefMapRef(NHashedString(file));
  static const NHashedString providerName("DialogProvider");
  const NDefFileNode* dialog = nullptr;
  if (!root.Null)
    for (const NDefFileNode& child : root.Children)
      if (child.Name == providerName) {
        dialog = &child;
        break;
      }
  if (!dialog) {
    // Nothing to start from: no dialog opens. Said once per file.
    static NUtilVector<std::string> reported;
    if (reported.find(file) < 0) {
      reported.push(file);
      NLog("Player: \"%s\" is missing or has no \"DialogProvider\"; no dialog opens",
           PrintablePath(file).c_str());
    }
    return;
  }
  gameplay->OpenOwnDialog(this, *dialog, statusScreen);
}

void Player::ShowStatusScreen() { OpenOwnDialog("Status.ndd", true); }

void Player::ShowGameOver() { OpenOwnDialog("GameOver.ndd", false); }
