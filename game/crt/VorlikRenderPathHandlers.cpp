#include "game/crt/VorlikRenderPathHandlers.h"

NUtilMap<VorlikRenderPathHandlers::NodeHandler, NHashedString> VorlikRenderPathHandlers::TagMap;
