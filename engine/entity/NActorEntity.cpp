#include "engine/entity/NActorEntity.h"

// The bases do the work in their order: the entity first, then the tickable
// part registers; on the way out the tickable part unregisters before the
// entity part deletes the components.
NActorEntity::NActorEntity() = default;

NActorEntity::~NActorEntity() = default;
