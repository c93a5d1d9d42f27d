#include "process/childlimits.h"

#include <algorithm>

#include <dirent.h>
#include <sys/resource.h>

namespace {

// Descriptors open now, counted in /proc; a guess where it cannot be read.
long openfiles()
{
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr)
        return 16;
    long n = 0;
    while (readdir(d) != nullptr)
        n++;
    closedir(d);
    return n;
}

// What the libraries may open meanwhile (a log, a settings file, the
// directory listing above).
constexpr long SLACK = 16;

}  // namespace

bool roomforchildren(int children, std::string* error)
{
    long need = openfiles() + SLACK + FILESTOSTART + static_cast<long>(children) * FILESPERCHILD;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return true;
    if (limit.rlim_cur == RLIM_INFINITY || static_cast<long>(limit.rlim_cur) >= need)
        return true;
    if (limit.rlim_max == RLIM_INFINITY || static_cast<long>(limit.rlim_max) >= need) {
        // Up to the hard limit, not just to the estimate: engines that start
        // at the same moment hold their spare pipe ends together.
        rlimit raised = limit;
        raised.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? static_cast<rlim_t>(std::max<long>(need, 1L << 16)) : limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            return true;
    }
    *error = std::to_string(children) + " engine processes need about " + std::to_string(need) +
             " open files, and this process may open " +
             std::to_string(limit.rlim_max == RLIM_INFINITY ? limit.rlim_cur : limit.rlim_max) +
             " (ulimit -n); ask for fewer, or raise the limit";
    return false;
}
