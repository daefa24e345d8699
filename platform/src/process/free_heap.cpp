#include "process/free_heap.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarvex_platform::process {

void return_free_heap_pages() {
#if defined(__GLIBC__)
    // The heaps give back only what lies above their last block in use on their own; freed
    // pages between blocks in use stay resident until asked for.
    malloc_trim(0);
#endif
}

} // namespace tarvex_platform::process
