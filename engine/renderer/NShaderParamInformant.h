#pragma once
// The informant interface lives with the entities (actor entities are
// informants); the renderer uses that one class.

#include "engine/entity/NShaderParamInformant.h"
