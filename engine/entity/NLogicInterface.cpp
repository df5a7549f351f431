/*
 * Defines the static pointer; being possibly null, it needs testing before use.
 */
#include "engine/entity/NLogicInterface.h"

NLogicInterface* NLogicInterface::Instance = nullptr;
