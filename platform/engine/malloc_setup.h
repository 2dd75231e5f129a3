#pragma once
// glibc gives a thread that meets another in the allocator an arena of its own, up to
// eight per core, and each arena keeps what is freed in it. The members list is rebuilt
// on every pool thread at once: each thread's arena then held the freed rows of an
// earlier reload, and the desk's resident memory grew with the machine's core count
// (at 8 cores, 340 to 357 MiB at the peak instead of 295). Two arenas shared by all
// threads keep it at that, and the reload is as quick. Set before the app's threads
// start; MALLOC_ARENA_MAX, when set, stands.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvane::engine {

inline void limitMallocArenas()
{
#if defined(__GLIBC__)
    if (!std::getenv("MALLOC_ARENA_MAX")) {
        mallopt(M_ARENA_MAX, 2);
    }
#endif
}

}  // namespace korvane::engine
