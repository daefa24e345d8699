#pragma once

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string_view>
#include <utility>

// Broken invariants end the run with an abort, which every engine reports with the input.
namespace tarvex_fuzz {

/// Fails the run: prints where and what, then aborts.
template <typename... Args>
[[noreturn]] void fail(std::source_location where, fmt::format_string<Args...> what,
                       Args&&... args) {
    fmt::print(stderr, "broken invariant at {}:{}: {}\n", where.file_name(), where.line(),
               fmt::format(what, std::forward<Args>(args)...));
    std::fflush(stderr);
    std::abort();
}

/// Fails the run when `holds` is false; `what` names the invariant.
inline void require(bool holds, std::string_view what,
                    std::source_location where = std::source_location::current()) {
    if (!holds) fail(where, "{}", what);
}

} // namespace tarvex_fuzz
