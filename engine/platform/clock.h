// The engine's clock: elapsed wall time in milliseconds from a monotonic
// source, so that time budgets mean seconds on the user's clock.
#pragma once

double clockms();
