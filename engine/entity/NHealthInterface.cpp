#include "engine/entity/NHealthInterface.h"

NHealthInterface* NHealthInterface::Instance = nullptr;
