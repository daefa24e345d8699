#pragma once

namespace tarvex_platform::process {

/// Hands the pages the C library's heaps hold free (freed memory kept for reuse, in every
/// thread's heap) back to the system, so a burst of allocation that has ended (a window
/// closed, scripts loaded) stops counting as resident. Safe from any thread; it takes each
/// heap's lock in turn, so call it after such a burst, not on a hot path.
void return_free_heap_pages();

/// Unmaps from this process the pages of the program's and the libraries' code and read-only
/// data it has read so far; the ones it reads again come back from the system's file cache on
/// their next use. Start-up runs much code once (the libraries' and the script engine's set-up)
/// that an idle program never runs again. Only pages that are the file's own bytes are
/// dropped (never written, no copy of their own), so nothing is lost. Safe from any thread;
/// reads this process's memory map, so call it once a start is over, not on a hot path.
void drop_read_only_file_pages();

} // namespace tarvex_platform::process
