// Every text buffer the engine writes into holds TEXTSIZE characters: the
// host's report and reply buffers, and the engine's private ones.
#pragma once

#include "tolm/engine.h"

constexpr int TEXTSIZE = 1024;
static_assert(TEXTSIZE == TOLM_TEXTSIZE && TEXTSIZE == TOLM_REPLYSIZE);
