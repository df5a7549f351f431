#include "game/frame/VorlikActionCallbacks.h"

NUtilMap<VorlikActionCallbacks::Handler, NHashedString> VorlikActionCallbacks::TagMap;
