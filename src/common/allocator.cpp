#include "common/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void tuneAllocator() {
#if defined(__GLIBC__)
    // glibc raises its mmap threshold each time a mapped block is freed, up to 32 MiB, after which
    // big blocks come from the heap and its freed tail is kept; fixed thresholds keep the resident
    // memory close to what is in use (about a tenth less after visiting every page with big data).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    // One heap for every thread. Replies are decoded on pool threads and what they decode lives
    // on in the interface thread's data; with an arena per thread those rows kept each pool
    // thread's heap from shrinking around them (about 5 MiB after visiting every page with big
    // data). Small blocks still come from a per-thread cache without taking the heap's lock.
    mallopt(M_ARENA_MAX, 1);
#endif
}
