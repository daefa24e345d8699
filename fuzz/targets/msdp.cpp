// The MSDP reader: any payload reads as variables with non-empty UTF-8 names, nested no deeper
// than the limit, and each value's JSON text reads back as JSON of the same shape.
#include "session/connection/msdp.hpp"

#include "json/value.hpp"
#include "session/connection/limits.hpp"
#include "support/check.hpp"
#include "text/utf8.hpp"

#include <cstdint>
#include <source_location>
#include <string_view>
#include <variant>

namespace {

namespace connection = tarvex_core::session::connection;
namespace json = tarvex_platform::json;
using tarvex_fuzz::fail;
using tarvex_fuzz::require;

// Walks the MSDP value and its parsed JSON in step. The MSDP side decides which kind is expected
// and the JSON must match it. The depth is the number of tables and arrays around this value.
void require_same_shape(const connection::MsdpValue& value, const json::Value& read,
                        std::size_t depth) {
    const bool container = std::holds_alternative<connection::MsdpTable>(value.data) ||
                           std::holds_alternative<connection::MsdpArray>(value.data);
    // Depth starts at 0, so with a limit of 2 containers pass at depths 0 and 1 and fail at 2,
    // where plain text is still allowed. Checking before descending also bounds this function's
    // own recursion.
    require(!container || depth < connection::kMaxMsdpNestingDepth,
            "tables and arrays nest no deeper than the limit");
    if (std::holds_alternative<std::monostate>(value.data)) {
        require(read.is_null(), "an MSDP value without data is JSON null");
    } else if (const auto* text = std::get_if<std::string>(&value.data)) {
        require(tarvex_platform::text::is_valid_utf8(*text), "MSDP text is valid UTF-8");
        require(read.as_string() != nullptr && *read.as_string() == *text,
                "MSDP text is the same JSON string");
    } else if (const auto* table = std::get_if<connection::MsdpTable>(&value.data)) {
        const json::Object* object = read.as_object();
        // The sizes are compared because the lookups below would not notice extra JSON members.
        require(object != nullptr && object->size() == table->size(),
                "an MSDP table is a JSON object with one member per table member");
        for (const connection::MsdpVariable& member : *table) {
            // Members are matched by name, so their order is not compared.
            const json::Value* found = object->find(member.name);
            require(found != nullptr, "every MSDP table member is a JSON member");
            require_same_shape(member.value, *found, depth + 1);
        }
    } else {
        // The last alternative is assumed: std::get throws for any other type, so a new kind of
        // value needs its own branch above.
        const auto& array = std::get<connection::MsdpArray>(value.data);
        require(read.as_array() != nullptr && read.as_array()->size() == array.size(),
                "an MSDP array is a JSON array of the same length");
        // The length check above makes each index valid on both sides.
        for (std::size_t i = 0; i < array.size(); ++i)
            require_same_shape(array[i], (*read.as_array())[i], depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    // No payload counts as refused; one that yields no variables simply passes.
    for (const connection::MsdpVariable& variable : connection::msdp_read_variables(payload)) {
        require(!variable.name.empty(), "variables have names");
        require(tarvex_platform::text::is_valid_utf8(variable.name), "names are valid UTF-8");
        const std::string text = connection::msdp_json_text(variable.value);
        auto read = json::parse(text);
        // The text is generated, so a parse error is a failure here, not a normal outcome. The
        // call to fail must not return, because the parsed value is dereferenced right after this
        // block.
        if (!read) {
            fail(std::source_location::current(), "MSDP JSON text {} does not read: {}", text,
                 read.error().message());
        }
        // Each variable starts again at depth 0, so the nesting limit applies to each value
        // separately.
        require_same_shape(variable.value, *read, 0);
    }
    return 0;
}
