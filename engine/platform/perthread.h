// Search state that every search thread keeps a copy of.
//
// A shared library's thread-local words normally cost a call into the
// loader on every function that touches them. The initial-exec model costs
// one load instead; the loader sets aside room for a few hundred bytes of
// it in every library it loads later, and the engine keeps well under that
// this way (the large per-thread arrays are reached through a pointer kept
// so).
#pragma once

// constinit spares every use the check for a first-use initialisation.
#if defined(__GNUC__) && defined(__ELF__)
#define PERTHREAD constinit thread_local __attribute__((tls_model("initial-exec")))
#else
#define PERTHREAD constinit thread_local
#endif
