#pragma once

#include "error/error.hpp"

#include <gmock/gmock.h>

#include <string>

namespace tarvex_testing {

/// Matches a `Result` that holds a value; on failure prints the error's full text.
MATCHER(IsOk, "holds a value") {
    if (arg.has_value()) return true;
    *result_listener << "failed with: " << arg.error().full_text();
    return false;
}

/// Matches a `Result` whose error's full text contains `text`.
MATCHER_P(HasError, text, "fails with an error containing \"" + std::string(text) + "\"") {
    if (arg.has_value()) {
        *result_listener << "holds a value";
        return false;
    }
    const std::string full = arg.error().full_text();
    *result_listener << "failed with: " << full;
    return full.find(text) != std::string::npos;
}

} // namespace tarvex_testing
