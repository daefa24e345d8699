#include "json/value.hpp"

#include "variant/overloaded.hpp"

#include <fmt/format.h>

#include <functional>
#include <limits>

namespace tarvex_platform::json {
namespace {

// Objects with more members than this get a hash index, so that looking a member up in a
// large object (rooms keyed by id) does not walk every member; below it a walk is cheaper.
constexpr std::size_t kObjectIndexThreshold = 16;

std::size_t name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

// Values are read in place, into the element or member they become, since moving a
// finished value costs a visit of its alternatives.
Result<void> read_array(Reader& reader, Array& out) {
    if (auto begin = reader.begin_array(); !begin) return begin;
    while (true) {
        auto more = reader.next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        if (auto read = read_value(reader, out.emplace_back()); !read) return read;
    }
}

Result<void> read_object(Reader& reader, Object& out) {
    if (auto begin = reader.begin_object(); !begin) return begin;
    while (true) {
        auto key = reader.next_key();
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) return {};
        auto [slot, added] = out.try_emplace(std::string(**key));
        if (!added) {
            if (reader.options().duplicate_keys == DuplicateKeys::Refuse) {
                return std::unexpected(reader.error(fmt::format("duplicate key `{}`", **key)));
            }
            *slot = Value();
        }
        if (auto read = read_value(reader, *slot); !read) return read;
    }
}

} // namespace

Object::Object(const Object& other) : members_(other.members_) {
    if (other.index_) rebuild_index();
}

Object& Object::operator=(const Object& other) {
    if (this == &other) return *this;
    members_ = other.members_;
    index_.reset();
    if (other.index_) rebuild_index();
    return *this;
}

Object::~Object() = default;

// Nesting released by plain recursion before the rest is taken apart with a list; recursion
// is what a shallow document (nearly all of them) releases fastest with.
constexpr int kRecursiveReleaseDepth = 64;

void Value::release_nested() {
    thread_local int depth = 0;
    if (depth < kRecursiveReleaseDepth) {
        ++depth;
        if (Array* elements = as_array()) {
            elements->clear();
        } else {
            as_object()->members_.clear();
        }
        --depth;
        return;
    }
    std::vector<Value> pending;
    move_containers_into(pending);
    while (!pending.empty()) {
        Value nested = std::move(pending.back());
        pending.pop_back();
        nested.move_containers_into(pending);
    }
}

void Value::move_containers_into(std::vector<Value>& pending) {
    if (Array* elements = as_array()) {
        for (Value& element : *elements) {
            if (element.is_container()) pending.push_back(std::exchange(element, Value()));
        }
        return;
    }
    if (Object* members = as_object()) {
        for (Member& member : members->members_) {
            if (member.value.is_container()) {
                pending.push_back(std::exchange(member.value, Value()));
            }
        }
    }
}

std::optional<std::size_t> Object::position_of(std::string_view name) const {
    if (!index_) {
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].name == name) return i;
        }
        return std::nullopt;
    }
    auto [first, last] = index_->equal_range(name_hash(name));
    for (; first != last; ++first) {
        if (members_[first->second].name == name) return first->second;
    }
    return std::nullopt;
}

const Value* Object::find(std::string_view name) const {
    const auto position = position_of(name);
    return position ? &members_[*position].value : nullptr;
}

Value* Object::find(std::string_view name) {
    const auto position = position_of(name);
    return position ? &members_[*position].value : nullptr;
}

std::pair<Value*, bool> Object::try_emplace(std::string name) {
    if (const auto position = position_of(name)) return {&members_[*position].value, false};
    members_.push_back(Member{std::move(name), Value()});
    if (index_) {
        index_->emplace(name_hash(members_.back().name), members_.size() - 1);
    } else if (members_.size() > kObjectIndexThreshold) {
        rebuild_index();
    }
    return {&members_.back().value, true};
}

Value& Object::insert_or_assign(std::string name, Value value) {
    Value* slot = try_emplace(std::move(name)).first;
    *slot = std::move(value);
    return *slot;
}

bool Object::erase(std::string_view name) {
    const auto position = position_of(name);
    if (!position) return false;
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(*position));
    index_.reset();
    if (members_.size() > kObjectIndexThreshold) rebuild_index();
    return true;
}

void Object::rebuild_index() {
    index_ = std::make_unique<Index>();
    index_->reserve(members_.size());
    for (std::size_t i = 0; i < members_.size(); ++i) {
        index_->emplace(name_hash(members_[i].name), i);
    }
}

bool operator==(const Object& left, const Object& right) { return left.members_ == right.members_; }

ValueKind Value::kind() const {
    return std::visit(variant::Overloaded{
                          [](std::monostate) { return ValueKind::Null; },
                          [](bool) { return ValueKind::Bool; },
                          [](std::uint64_t) { return ValueKind::Number; },
                          [](std::int64_t) { return ValueKind::Number; },
                          [](double) { return ValueKind::Number; },
                          [](const std::string&) { return ValueKind::String; },
                          [](const Array&) { return ValueKind::Array; },
                          [](const Object&) { return ValueKind::Object; },
                      },
                      data_);
}

std::optional<bool> Value::as_bool() const {
    if (const bool* value = std::get_if<bool>(&data_)) return *value;
    return std::nullopt;
}

std::optional<NumberKind> Value::number_kind() const {
    if (std::holds_alternative<std::uint64_t>(data_)) return NumberKind::Unsigned;
    if (std::holds_alternative<std::int64_t>(data_)) return NumberKind::Signed;
    if (std::holds_alternative<double>(data_)) return NumberKind::Float;
    return std::nullopt;
}

std::optional<std::int64_t> Value::as_i64() const {
    if (const auto* value = std::get_if<std::int64_t>(&data_)) return *value;
    const auto* value = std::get_if<std::uint64_t>(&data_);
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (value == nullptr || *value > kMax) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

std::optional<std::uint64_t> Value::as_u64() const {
    if (const auto* value = std::get_if<std::uint64_t>(&data_)) return *value;
    return std::nullopt;
}

std::optional<double> Value::as_f64() const {
    if (const auto* value = std::get_if<double>(&data_)) return *value;
    if (const auto* value = std::get_if<std::uint64_t>(&data_)) {
        return static_cast<double>(*value);
    }
    if (const auto* value = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*value);
    return std::nullopt;
}

Result<void> read_value(Reader& reader, Value& out) {
    auto kind = reader.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    switch (*kind) {
    case ValueKind::Null:
        out = nullptr;
        return reader.read_null();
    case ValueKind::Bool: {
        auto value = reader.read_bool();
        if (!value) return std::unexpected(std::move(value.error()));
        out = *value;
        return {};
    }
    case ValueKind::Number: {
        auto number = reader.read_number();
        if (!number) return std::unexpected(std::move(number.error()));
        switch (number->kind) {
        case NumberKind::Unsigned:
            out = number->unsigned_value;
            return {};
        case NumberKind::Signed:
            out = number->signed_value;
            return {};
        case NumberKind::Float:
            break;
        }
        const std::optional<double> value = number_to_double(*number);
        if (!value) return std::unexpected(reader.error("number out of range"));
        out = *value;
        return {};
    }
    case ValueKind::String: {
        auto text = reader.read_string();
        if (!text) return std::unexpected(std::move(text.error()));
        out = std::string(*text);
        return {};
    }
    case ValueKind::Array:
        out = Array{};
        return read_array(reader, *out.as_array());
    case ValueKind::Object:
        out = Object{};
        return read_object(reader, *out.as_object());
    }
    return {};
}

Result<Value> parse(std::string_view text, ReaderOptions options) {
    Reader reader(text, options);
    Value value;
    if (auto read = read_value(reader, value); !read)
        return std::unexpected(std::move(read.error()));
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return value;
}

void write_value(Writer& writer, const Value& value) {
    switch (value.kind()) {
    case ValueKind::Null:
        writer.write_null();
        return;
    case ValueKind::Bool:
        writer.write_bool(*value.as_bool());
        return;
    case ValueKind::Number:
        switch (*value.number_kind()) {
        case NumberKind::Unsigned:
            writer.write_unsigned(*value.as_u64());
            return;
        case NumberKind::Signed:
            writer.write_signed(*value.as_i64());
            return;
        case NumberKind::Float:
            writer.write_double(*value.as_f64());
            return;
        }
        return;
    case ValueKind::String:
        writer.write_string(*value.as_string());
        return;
    case ValueKind::Array:
        writer.begin_array();
        for (const Value& element : *value.as_array())
            write_value(writer, element);
        writer.end_array();
        return;
    case ValueKind::Object:
        writer.begin_object();
        for (const Member& member : *value.as_object()) {
            writer.write_key(member.name);
            write_value(writer, member.value);
        }
        writer.end_object();
        return;
    }
}

Found found_in(const Value& value) {
    switch (value.kind()) {
    case ValueKind::Null:
        return Found::null();
    case ValueKind::Bool:
        return Found::of_bool(*value.as_bool());
    case ValueKind::Number:
        switch (*value.number_kind()) {
        case NumberKind::Unsigned:
            return Found::of_unsigned(*value.as_u64());
        case NumberKind::Signed:
            return Found::of_signed(*value.as_i64());
        case NumberKind::Float:
            return Found::of_float(*value.as_f64());
        }
        break;
    case ValueKind::String:
        return Found::of_string(*value.as_string());
    case ValueKind::Array:
        return Found::sequence();
    case ValueKind::Object:
        return Found::map();
    }
    return Found::null();
}

} // namespace tarvex_platform::json
