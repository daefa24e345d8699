// Compiled into the program only in sanitizer builds.
//
// Qt WebEngine's Chromium is not built with the sanitizer, and some of its objects are deleted
// through a base of another size: the sanitizer's operator delete would end every run that
// closes a page. Those mismatches are in the engine's code, not ours, so that check is off for
// this program; every other check stays.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
