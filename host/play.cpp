// Not built yet.
#include "host/common.h"
#include "host/verbs.h"

int playverb(const Args&)
{
    return fail("this verb is not built yet");
}
