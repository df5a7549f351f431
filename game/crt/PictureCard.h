#pragma once
// A picture card: one clip-space quad over the whole viewport with the
// picture's top row at the top, held by an entity's renderable component
// under the empty name and drawn in one render group. The test card behind
// the world and the intro's scenes are cards.

#include "engine/core/NHashedString.h"

class NEntity;
class NMesh;
class NRenderableInterface;
class NShaderParamMapping;

namespace crt {

// Buffers for the full-viewport quad; false when the renderer refuses them.
bool FillCardQuad(NMesh& mesh);

// A card material's own parameters: texParam names the texture, "Scroll"
// is 0. False for any other name, which goes down the informant chain.
bool SetCardParam(NShaderParamMapping* mapping, NHashedString texParam, NHashedString texture);

// Gives the entity a renderable component holding quad (now the entity's)
// in the group.
void AttachCardQuad(NEntity& entity, NMesh* quad, NHashedString group);
// The card's quad, or null.
NRenderableInterface* CardQuad(NEntity& entity);
// The quad and its material go with the entity.
void DeleteCardQuad(NEntity& entity);

}  // namespace crt
