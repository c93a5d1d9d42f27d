// Not built yet.
#include "host/common.h"
#include "host/verbs.h"

int benchverb(const Args&)
{
    return fail("this verb is not built yet");
}
