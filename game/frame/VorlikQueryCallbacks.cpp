#include "game/frame/VorlikQueryCallbacks.h"

NUtilMap<VorlikQueryCallbacks::Handler, NHashedString> VorlikQueryCallbacks::TagMap;
