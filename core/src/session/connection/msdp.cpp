/*
 * Reads MSDP payloads into nested values and writes such values as JSON. All the readers share one
 * `MsdpCursor` that moves forward only, and each turn of their loops consumes at least one byte,
 * so reading ends on malformed input too. `msdp_read_variables` goes through
 * `read_variable_values` to `parse_value`, which recurses by way of `read_table` and `read_array`.
 * The `depth` passed along counts the enclosing tables and arrays and bounds that recursion.
 */
#include "session/connection/msdp.hpp"

#include "json/writer.hpp"
#include "session/connection/limits.hpp"
#include "session/connection/protocol_numbers.hpp"
#include "terminal_text/utf8_text.hpp"

#include <fmt/format.h>

#include <optional>
#include <unordered_map>

namespace tarvex_core::session::connection {

using tarvex_platform::text::to_valid_utf8_lossy;
namespace {

// Relies on the six markers being consecutive numbers. The bytes of a multi-byte UTF-8 character
// are 0x80 or above, so none of them is taken for a marker.
bool is_control(std::uint8_t byte) { return byte >= kMsdpVar && byte <= kMsdpArrayClose; }

// False at the end of the payload, so callers can test for a marker without a bounds check.
bool at_byte(const MsdpCursor& cursor, std::uint8_t byte) {
    return cursor.position < cursor.payload.size() &&
           static_cast<std::uint8_t>(cursor.payload[cursor.position]) == byte;
}

// Builds a table where a repeated name replaces the earlier value in place. Large tables get
// an index so that a payload of many names cannot make the reading quadratic.
class TableBuilder {
public:
    void put(std::string name, MsdpValue value) {
        if (const std::optional<std::size_t> at = find(name)) {
            table_[*at].value = std::move(value);
            return;
        }
        // The 17th distinct name builds the index over the 16 entries already there. From then on
        // each new name has to enter the index as well, because `find` no longer scans the table.
        if (!index_.empty() || table_.size() == kIndexFrom) build_index();
        // Must come before the push: the table's size is still the position the new entry will
        // get, and `name` has not been moved from.
        if (!index_.empty()) index_.emplace(name, table_.size());
        table_.push_back({std::move(name), std::move(value)});
    }

    MsdpTable take() { return std::move(table_); }

private:
    static constexpr std::size_t kIndexFrom = 16;

    std::optional<std::size_t> find(const std::string& name) const {
        if (!index_.empty()) {
            const auto found = index_.find(name);
            if (found == index_.end()) return std::nullopt;
            return found->second;
        }
        for (std::size_t i = 0; i < table_.size(); ++i) {
            if (table_[i].name == name) return i;
        }
        return std::nullopt;
    }

    void build_index() {
        if (!index_.empty()) return;
        for (std::size_t i = 0; i < table_.size(); ++i)
            index_.emplace(table_[i].name, i);
    }

    MsdpTable table_;
    // Maps a name to its position in `table_`, and is empty while the table is small. Positions
    // stay valid because entries are only appended or changed in place.
    std::unordered_map<std::string, std::size_t> index_;
};

MsdpValue parse_value(MsdpCursor& cursor, std::size_t depth);

MsdpValue combine(std::vector<MsdpValue> values) {
    if (values.empty()) return MsdpValue{};
    if (values.size() == 1) return std::move(values.front());
    return MsdpValue{MsdpArray(std::move(values))};
}

// `value`, read as standing one level higher, now at `depth`: a table or array that lies
// beyond the limit there becomes nothing.
void move_deeper(MsdpValue& value, std::size_t depth) {
    auto* table = std::get_if<MsdpTable>(&value.data);
    auto* array = std::get_if<MsdpArray>(&value.data);
    if (table == nullptr && array == nullptr) return;
    // Example: an array read at the last permitted depth turns out to be the first of two values.
    // It now stands one level deeper, at the limit, so the result is an array of nothing and the
    // second value.
    if (depth >= kMaxMsdpNestingDepth) {
        value = MsdpValue{};
        return;
    }
    if (table != nullptr) {
        for (MsdpVariable& member : *table)
            move_deeper(member.value, depth + 1);
        return;
    }
    for (MsdpValue& element : *array)
        move_deeper(element, depth + 1);
}

// The values after a variable's name: each MSDP_VAL followed by one value. Several values
// make an array, which counts against the nesting limit like any other.
MsdpValue read_variable_values(MsdpCursor& cursor, std::size_t depth) {
    std::vector<MsdpValue> values;
    while (at_byte(cursor, kMsdpVal)) {
        ++cursor.position;
        // The first value is read as if it stood alone, since a single value is not wrapped in an
        // array; later ones are read as array elements, one level deeper.
        values.push_back(parse_value(cursor, values.empty() ? depth : depth + 1));
        // Only the second value shows that the first stands inside an array.
        if (values.size() == 2) move_deeper(values.front(), depth + 1);
    }
    // Tested only after the loop, so the cursor has passed all the values and the next variable
    // can still be found.
    if (values.size() > 1 && depth >= kMaxMsdpNestingDepth) return MsdpValue{};
    return combine(std::move(values));
}

// Steps over a table or array nested too deep, with everything inside it.
void skip_nested(MsdpCursor& cursor) {
    // The cursor must stand on an opening byte, which raises the count to 1 before a close can
    // lower it. Either close byte ends a level, whichever kind opened it. Counting instead of
    // recursing keeps stack use constant for input of any depth.
    std::size_t open = 0;
    while (cursor.position < cursor.payload.size()) {
        const auto byte = static_cast<std::uint8_t>(cursor.payload[cursor.position++]);
        if (byte == kMsdpTableOpen || byte == kMsdpArrayOpen) ++open;
        if ((byte == kMsdpTableClose || byte == kMsdpArrayClose) && --open == 0) return;
    }
}

MsdpValue read_table(MsdpCursor& cursor, std::size_t depth) {
    ++cursor.position;
    TableBuilder table;
    while (cursor.position < cursor.payload.size()) {
        const auto byte = static_cast<std::uint8_t>(cursor.payload[cursor.position++]);
        // Only a table close ends the table; a stray array close fails the next test and is
        // skipped.
        if (byte == kMsdpTableClose) break;
        if (byte != kMsdpVar) continue;
        // Read in a statement of its own because the order in which function arguments are
        // evaluated is unspecified, and the name has to leave the cursor before the values are
        // read.
        std::string name = msdp_read_text(cursor);
        table.put(std::move(name), read_variable_values(cursor, depth + 1));
    }
    return MsdpValue{table.take()};
}

MsdpValue read_array(MsdpCursor& cursor, std::size_t depth) {
    ++cursor.position;
    MsdpArray array;
    while (cursor.position < cursor.payload.size()) {
        const auto byte = static_cast<std::uint8_t>(cursor.payload[cursor.position++]);
        if (byte == kMsdpArrayClose) break;
        // Bytes not introduced by MSDP_VAL are dropped one at a time. An MSDP_VAL directly
        // followed by another marker that opens nothing adds an empty text.
        if (byte == kMsdpVal) array.push_back(parse_value(cursor, depth + 1));
    }
    return MsdpValue{std::move(array)};
}

MsdpValue parse_value(MsdpCursor& cursor, std::size_t depth) {
    const bool opens_table = at_byte(cursor, kMsdpTableOpen);
    const bool opens_array = at_byte(cursor, kMsdpArrayOpen);
    if (!opens_table && !opens_array) return MsdpValue{msdp_read_text(cursor)};
    // The outermost value has depth 0, so exactly `kMaxMsdpNestingDepth` levels are kept. The skip
    // still consumes the whole value, leaving the cursor where the enclosing reader can go on.
    if (depth >= kMaxMsdpNestingDepth) {
        skip_nested(cursor);
        return MsdpValue{};
    }
    return opens_table ? read_table(cursor, depth) : read_array(cursor, depth);
}

void write_json(tarvex_platform::json::Writer& writer, const MsdpValue& value) {
    if (const auto* text = std::get_if<std::string>(&value.data)) {
        writer.write_string(*text);
    } else if (const auto* table = std::get_if<MsdpTable>(&value.data)) {
        writer.begin_object();
        for (const auto& entry : *table) {
            writer.write_key(entry.name);
            write_json(writer, entry.value);
        }
        writer.end_object();
    } else if (const auto* array = std::get_if<MsdpArray>(&value.data)) {
        writer.begin_array();
        for (const MsdpValue& element : *array)
            write_json(writer, element);
        writer.end_array();
    } else {
        // Values that were nested too deep end up here too, so they keep their key or array
        // position as null.
        writer.write_null();
    }
}

} // namespace

// Defined here, where `MsdpVariable` is complete; comparing tables needs its members.
bool MsdpValue::operator==(const MsdpValue& other) const { return data == other.data; }

std::string msdp_read_text(MsdpCursor& cursor) {
    // The result may be empty with the cursor unmoved, so loops that call this have to consume a
    // marker themselves.
    const std::size_t start = cursor.position;
    while (cursor.position < cursor.payload.size() &&
           !is_control(static_cast<std::uint8_t>(cursor.payload[cursor.position]))) {
        ++cursor.position;
    }
    return to_valid_utf8_lossy(cursor.payload.substr(start, cursor.position - start));
}

MsdpValue parse_msdp_value(MsdpCursor& cursor) { return parse_value(cursor, 0); }

std::vector<MsdpVariable> msdp_read_variables(std::string_view payload) {
    MsdpCursor cursor{payload, payload.find(static_cast<char>(kMsdpVar))};
    std::vector<MsdpVariable> variables;
    if (cursor.position == std::string_view::npos) return variables;
    while (at_byte(cursor, kMsdpVar)) {
        ++cursor.position;
        std::string name = msdp_read_text(cursor);
        MsdpValue value = read_variable_values(cursor, 0);
        // Tested after the values are read: a nameless variable must still be consumed for the
        // loop to reach the one after it.
        if (!name.empty()) variables.push_back({std::move(name), std::move(value)});
    }
    return variables;
}

std::string msdp_json_text(const MsdpValue& value) {
    tarvex_platform::json::Writer writer({.layout = tarvex_platform::json::Layout::Compact});
    write_json(writer, value);
    // Only floats can make the writer fail, and MSDP values hold none.
    return std::move(writer).finish().value();
}

} // namespace tarvex_core::session::connection
