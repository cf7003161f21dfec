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
#endif
}
