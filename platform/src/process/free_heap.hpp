#pragma once

namespace tarvex_platform::process {

/// Hands the pages the C library's heaps hold free (freed memory kept for reuse, in every
/// thread's heap) back to the system, so a burst of allocation that has ended (a window
/// closed, scripts loaded) stops counting as resident. Safe from any thread; it takes each
/// heap's lock in turn, so call it after such a burst, not on a hot path.
void return_free_heap_pages();

} // namespace tarvex_platform::process
