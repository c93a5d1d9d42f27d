// Whether the library is being let go because its process is ending: on
// Windows the system has then ended every other thread already, the search's
// helpers among them, perhaps while one held a lock, so nothing may wait
// for them. Elsewhere, and on Windows while the library is merely unloaded,
// 0.
#pragma once

int processending();
