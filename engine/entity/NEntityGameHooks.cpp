/*
 * Until a game is registered, callers share one do-nothing hooks object, built on first use.
 */
#include "engine/entity/NEntityGameHooks.h"

NEntityGameHooks* NEntityGameHooks::Instance = nullptr;

NEntityGameHooks& NEntityGameHooks::Get() {
  static NEntityGameHooks none;
  return Instance ? *Instance : none;
}
