// Not built yet.
#include "host/common.h"
#include "host/verbs.h"

int moveverb(const Args&)
{
    return fail("this verb is not built yet");
}

int analyzeverb(const Args&)
{
    return fail("this verb is not built yet");
}
