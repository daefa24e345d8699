// Compiled into the program only in sanitizer builds.
//
// Qt WebEngine's Chromium is not built with the sanitizer. Some of its objects are deleted
// through a base of another size, and it leaves allocations (its own, D-Bus's, fontconfig's)
// unfreed at exit: either check would fail every run that closes its window, over code that is
// not ours. Both are off for this program; every other check stays, and the program's own
// modules run with leak checking in their tests.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0:detect_leaks=0";
}
