#pragma once

#include "error/error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_platform::json {

enum class Layout {
    /// Each entry on its own line, indented two spaces per level; "{}" and "[]" when empty;
    /// a space after each colon; no line break after the last bracket.
    Pretty,
    /// No white space at all.
    Compact,
};

/// What to do with a float that is infinite or not a number, which JSON cannot carry.
enum class NonFiniteFloats {
    Refuse,    ///< the writer fails
    WriteNull, ///< written as null, for formats that settled on that
};

struct WriterOptions {
    Layout layout = Layout::Pretty;
    NonFiniteFloats non_finite_floats = NonFiniteFloats::Refuse;
};

/// Builds one JSON document into a string, value by value. The caller pairs every begin_* with
/// its end_* and puts a `write_key` before each member value. The first failure (a refused
/// float) sticks and is returned by `finish`.
class Writer {
public:
    explicit Writer(WriterOptions options = {});

    void write_null();
    void write_bool(bool value);
    void write_signed(std::int64_t value);
    void write_unsigned(std::uint64_t value);
    /// Shortest text that reads back as the same double; "1.0" for whole numbers.
    void write_double(double value);
    /// Shortest text that reads back as the same 32-bit float: 0.1f is written "0.1".
    void write_float(float value);
    void write_string(std::string_view text);

    void begin_array();
    void end_array();
    void begin_object();
    void write_key(std::string_view name);
    void end_object();

    /// The document, or the first failure met while writing it.
    [[nodiscard]] Result<std::string> finish() &&;

private:
    void begin_value();
    void begin_container(char bracket);
    void end_container(char bracket);
    void append_escaped(std::string_view text);
    bool accept_float(bool finite, std::string_view shown);

    WriterOptions options_;
    std::string out_;
    std::vector<bool> level_has_entries_;
    bool after_key_ = false;
    std::optional<Error> error_;
};

} // namespace tarvex_platform::json
