/*
 * Moves an actor in two phases per game step: Tick_CalcUpdate prepares the move and
 * Tick_CommitUpdate integrates it. Each phase asks MovesAsCrawler afresh, then hands the work to
 * the crawl component or to the physics component. The physics functions are numbered in the order
 * they must run, 1 to 3 in the first phase and 4 to 7 in the second.
 */
#include "game/player/VorlikEntity.h"

#include "engine/gameplay/NAIComponent.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/actors/CrawlComponent.h"

VorlikEntity::VorlikEntity() = default;
VorlikEntity::~VorlikEntity() = default;

// True only when a CrawlComponent exists, which is why both ticks use that component without a
// null check.
bool VorlikEntity::MovesAsCrawler() {
  if (!GetComponent<CrawlComponent>()) return false;
  NPhysicsComponent* physics = GetComponent<NPhysicsComponent>();
  return !physics || physics->bSuppressPhysics;
}

void VorlikEntity::Tick_CalcUpdate(float dt, unsigned char mask) {
  if (!(mask & kTickMaskGame)) return;
  if (MovesAsCrawler()) {
    GetComponent<CrawlComponent>()->PrepareMove(dt);
    return;
  }
  NPhysicsComponent* physics = GetComponent<NPhysicsComponent>();
  if (!physics) return;
  physics->Function1_GravityUpkeep(false);

  NVec3 move;
  bool jump = false;
  if (NAIComponent* ai = Resolve<NAIComponent>(this)) {
    move = ai->GetMoveAttempt();
    jump = ai->GetJumpAttempt();
    NHealthComponent* health = GetComponent<NHealthComponent>();
    if (health && health->SuppressMotion()) {
      // Only the attempt is emptied; the physics calls below still run, so a held actor stays part
      // of the simulation.
      move = NVec3();
      jump = false;
    }
    physics->Function2_ApplyMoveAttempt(move, jump, jump, false, dt, false);
  } else {
    physics->Function2_NonSentient();
  }
  physics->Function3_PrepareIntegration(move, jump, false);
}

void VorlikEntity::Tick_CommitUpdate(float dt, unsigned char mask) {
  if (!(mask & kTickMaskGame)) return;
  if (MovesAsCrawler()) {
    GetComponent<CrawlComponent>()->Integrate(dt);
    return;
  }
  NPhysicsComponent* physics = GetComponent<NPhysicsComponent>();
  if (!physics) {
    if (NSpatialComponent* spatial = GetComponent<NSpatialComponent>()) spatial->Integrate(dt);
    return;
  }
  physics->Function4_CommitUpkeep(dt);
  // Knockback is handled before Function5_Integrate, on the health component that ResolveHealth
  // returns; a null result skips it.
  if (NHealthComponent* health = GetComponent<NHealthComponent>())
    if (NHealthComponent* resolved = health->ResolveHealth(nullptr)) resolved->KnockbackUpkeep(dt);
  physics->Function5_Integrate(dt);
  physics->Function6_ApplyTerminalVelocity();
  physics->Function7_TickGracePeriods(dt);
}

bool VorlikEntity::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                            NShaderParamInformant* asker) {
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}
