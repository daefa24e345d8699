#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvex_core::session::connection {

struct MsdpValue;
struct MsdpVariable;

/// A table's members in the order their names first appeared.
using MsdpTable = std::vector<MsdpVariable>;
using MsdpArray = std::vector<MsdpValue>;

/// MSDP data: nothing (a variable without a value), text, a table or an array. Text is
/// never turned into a number: "14100" stays text.
struct MsdpValue {
    std::variant<std::monostate, std::string, MsdpTable, MsdpArray> data;

    bool operator==(const MsdpValue& other) const;
};

/// A named value: a member of a table, or a top-level variable of a payload.
struct MsdpVariable {
    std::string name;
    MsdpValue value;

    bool operator==(const MsdpVariable&) const = default;
};

/// A read position in one MSDP payload (the subnegotiation's bytes, framing removed).
struct MsdpCursor {
    std::string_view payload;
    std::size_t position = 0;
};

/// The text at the cursor, up to the next MSDP control byte (1 to 6) or the end, with invalid
/// UTF-8 replaced by U+FFFD. The cursor is left on that control byte.
[[nodiscard]] std::string msdp_read_text(MsdpCursor& cursor);

/// One value at the cursor: a table, an array, or text (empty when the cursor stands on a
/// control byte or at the end). Malformed input never fails: stray bytes in tables and
/// arrays are skipped, and one cut off by the end keeps what was read. Tables and arrays
/// nested deeper than `kMaxMsdpNestingDepth` are skipped and read as nothing; a member's
/// several values are an array and count as one.
[[nodiscard]] MsdpValue parse_msdp_value(MsdpCursor& cursor);

/// The top-level variables of a payload in the order read, from the first MSDP_VAR up to
/// the first byte after a variable's values that is not MSDP_VAR. A variable without a value
/// is nothing, with one is that value, with several an array of them. A variable with an
/// empty name is left out; one that comes twice is listed twice.
[[nodiscard]] std::vector<MsdpVariable> msdp_read_variables(std::string_view payload);

/// The compact JSON text of `value`: nothing is null, text a string, a table an object and
/// an array an array.
[[nodiscard]] std::string msdp_json_text(const MsdpValue& value);

} // namespace tarvex_core::session::connection
