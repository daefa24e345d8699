#pragma once

#include "error/error.hpp"
#include "json/messages.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_platform::json {

class Value;
struct Member;

using Array = std::vector<Value>;

/// A JSON object: members in the order they were added, each name at most once. Replacing a
/// member's value keeps its place. Large objects keep a hash index so lookups stay cheap.
class Object {
public:
    using const_iterator = std::vector<Member>::const_iterator;

    Object() = default;
    Object(const Object& other);
    Object& operator=(const Object& other);
    Object(Object&&) noexcept = default;
    Object& operator=(Object&&) noexcept = default;
    ~Object();

    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    const_iterator begin() const;
    const_iterator end() const;

    /// The member's value, or null when there is no such member.
    const Value* find(std::string_view name) const;
    Value* find(std::string_view name);
    bool contains(std::string_view name) const { return find(name) != nullptr; }

    /// Sets a member: in its place when it exists, appended otherwise.
    Value& insert_or_assign(std::string name, Value value);
    /// The member's value and true when it was appended now (as null), or the existing
    /// member's value and false.
    std::pair<Value*, bool> try_emplace(std::string name);
    /// Removes a member; false when there was none.
    bool erase(std::string_view name);

    /// Equal when both hold the same members in the same order.
    friend bool operator==(const Object& left, const Object& right);

private:
    friend class Value;

    std::optional<std::size_t> position_of(std::string_view name) const;
    void rebuild_index();

    using Index = std::unordered_multimap<std::size_t, std::size_t>;

    std::vector<Member> members_;
    // Hash of a member name to its positions; none while the object is small. Held apart so
    // that the many small objects of a document stay small.
    std::unique_ptr<Index> index_;
};

/// An ordered JSON value: null, boolean, integer (held as signed when negative, else
/// unsigned), 64-bit float, string, array or object.
class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : data_(value) {}
    template <std::integral Integer>
    requires(!std::same_as<Integer, bool>) Value(Integer value) : data_(integer_data(value)) {}
    Value(double value) : data_(value) {}
    Value(std::string text) : data_(std::move(text)) {}
    Value(std::string_view text) : data_(std::string(text)) {}
    Value(const char* text) : data_(std::string(text)) {}
    Value(Array elements) : data_(std::move(elements)) {}
    Value(Object members) : data_(std::move(members)) {}
    Value(const Value&) = default;
    Value(Value&&) noexcept = default;
    Value& operator=(const Value&) = default;
    Value& operator=(Value&&) noexcept = default;
    /// Nested arrays and objects are released without deep recursion, so no depth of nesting
    /// can exhaust the stack.
    ~Value() {
        if (is_container()) release_nested();
    }

    ValueKind kind() const;
    bool is_null() const { return std::holds_alternative<std::monostate>(data_); }

    std::optional<bool> as_bool() const;
    /// The category of a number; none for other kinds.
    std::optional<NumberKind> number_kind() const;
    /// An integer that fits 64 bits signed.
    std::optional<std::int64_t> as_i64() const;
    /// A non-negative integer.
    std::optional<std::uint64_t> as_u64() const;
    /// Any number, integers converted.
    std::optional<double> as_f64() const;
    const std::string* as_string() const { return std::get_if<std::string>(&data_); }
    const Array* as_array() const { return std::get_if<Array>(&data_); }
    Array* as_array() { return std::get_if<Array>(&data_); }
    const Object* as_object() const { return std::get_if<Object>(&data_); }
    Object* as_object() { return std::get_if<Object>(&data_); }

    /// Same kind and value; integer 1 and float 1.0 differ.
    friend bool operator==(const Value& left, const Value& right) = default;

private:
    using Data = std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double,
                              std::string, Array, Object>;

    // Built in place: assigning a number to a default-made value would first destroy its
    // null, which the optimiser cannot always tell apart from the containers.
    template <std::integral Integer> static Data integer_data(Integer value) {
        if constexpr (std::signed_integral<Integer>) {
            if (value < 0) return static_cast<std::int64_t>(value);
        }
        return static_cast<std::uint64_t>(value);
    }

    bool is_container() const { return as_array() != nullptr || as_object() != nullptr; }
    void release_nested();
    // Moves the arrays and objects directly inside this value into `pending`.
    void move_containers_into(std::vector<Value>& pending);

    Data data_;
};

struct Member {
    std::string name;
    Value value;

    friend bool operator==(const Member& left, const Member& right) = default;
};

inline Object::const_iterator Object::begin() const { return members_.begin(); }
inline Object::const_iterator Object::end() const { return members_.end(); }

/// Reads the next value of `reader` into `out`. A member name repeated in one object is refused
/// with "duplicate key `k`" or keeps its last value, as the reader's options say.
[[nodiscard]] Result<void> read_value(Reader& reader, Value& out);

/// Parses a whole document; only white space may follow the value.
[[nodiscard]] Result<Value> parse(std::string_view text, ReaderOptions options = {});

/// Writes `value`; objects keep their member order.
void write_value(Writer& writer, const Value& value);

/// How `value` is shown in a message about it.
[[nodiscard]] Found found_in(const Value& value);

} // namespace tarvex_platform::json
