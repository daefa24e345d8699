#pragma once

/// Brackets a function, or a type whose implicit moves and destructor are at fault, in which
/// GCC 12 takes a std::optional's engaged flag, or the storage of a std::variant or
/// std::expected, for possibly uninitialised once it inlines their moves and destructors,
/// though every path sets it (GCC bug 80635). Only code where no plainer form avoids the
/// report is bracketed; the warning stays on everywhere else.
#if defined(__GNUC__) && !defined(__clang__)
#define TARVEX_BOGUS_UNINITIALIZED_BEGIN                                                           \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define TARVEX_BOGUS_UNINITIALIZED_END _Pragma("GCC diagnostic pop")
#else
#define TARVEX_BOGUS_UNINITIALIZED_BEGIN
#define TARVEX_BOGUS_UNINITIALIZED_END
#endif
