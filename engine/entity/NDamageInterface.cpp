/*
 * Gives the registered health pointer and the shared modifier list their storage.
 */
#include "engine/entity/NDamageInterface.h"

NDamageInterface* NDamageInterface::Instance = nullptr;
NDelegate<VOID_TYPE, DamageInstance&> NDamageInterface::dModifyDamage;
