#pragma once

#include <string>

namespace tarvex_platform::json {

/// Appends the shortest decimal text that reads back as exactly `value`, in the layout JSON
/// files use: plain notation with at least one fractional digit ("3.0", "0.001") for
/// magnitudes from 1e-5 below 1e16, otherwise "1e16", "1.5e-7" (no plus sign, no leading
/// zeros in the exponent). Negative zero is "-0.0". `value` must be finite.
void append_double(std::string& out, double value);

/// As `append_double`, for a 32-bit float: the digits are the shortest that read back as the
/// same 32-bit value (0.1f is "0.1"), and plain notation covers 1e-6 below 1e13.
void append_float(std::string& out, float value);

/// `append_double` into a new string.
[[nodiscard]] std::string double_text(double value);

} // namespace tarvex_platform::json
