/*
 * Reads steady_clock as fractional milliseconds; only differences between readings mean anything.
 */
#include "platform/clock.h"

#include <chrono>

double clockms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
