/*
 * Takes the upper thread limit from searchthreadlimit and words it as a range for messages.
 */
#include "host/threadrange.h"

#include "process/processors.h"
#include "search/searchthreads.h"

int maxthreadshere()
{
    return searchthreadlimit(MAXTHREADS);
}

std::string threadrange()
{
    return "1 to " + std::to_string(maxthreadshere()) + " (the processors this process may use)";
}
