/*
 * Instance starts as null before any constructor runs, so early readers see no health.
 */
#include "engine/entity/NHealthInterface.h"

NHealthInterface* NHealthInterface::Instance = nullptr;
NDelegate<VOID_TYPE, DamageInstance&> NHealthInterface::dModifyDamage;
