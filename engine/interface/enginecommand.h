// The exported text-command entry, declared for the engine's own callers
// and tests; hosts find it by name (tolm/engine.h).
#pragma once

#include "interface/exports.h"

TOLM_EXPORT int enginecommand(const char* command, char reply[TOLM_REPLYSIZE]);
