// Not built yet.
#include "host/common.h"
#include "host/verbs.h"

int evalverb(const Args&)
{
    return fail("this verb is not built yet");
}
