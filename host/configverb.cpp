// Not built yet.
#include "host/common.h"
#include "host/verbs.h"

int configverb(const Args&)
{
    return fail("this verb is not built yet");
}

int aboutverb(const Args&)
{
    return fail("this verb is not built yet");
}
