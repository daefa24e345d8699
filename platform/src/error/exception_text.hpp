#pragma once

#include <exception>
#include <string>

namespace tarvex_platform {

/// What a caught exception says: its `what()`, or "unknown failure" for one of another type.
[[nodiscard]] inline std::string exception_text(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace tarvex_platform
