#include "engine/core/NByteCursor.h"
// The cursors are header-only; this unit keeps the module's shape.
