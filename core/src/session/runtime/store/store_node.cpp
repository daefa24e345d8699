#include "session/runtime/store/store_node.hpp"

#include "json/float_text.hpp"
#include "json/writer.hpp"
#include "text/ascii.hpp"

#include <cassert>
#include <cmath>
#include <limits>

namespace tarvex_core::session::runtime::store {

namespace json = tarvex_platform::json;
using tarvex_platform::text::equals_ignoring_ascii_case;
using tarvex_platform::text::to_ascii_lowercase;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// Small objects are scanned; an index pays off only beyond this many entries.
constexpr std::size_t kIndexThreshold = 16;

StoreSize add(StoreSize a, StoreSize b) {
    return {saturating_add(a.entries, b.entries), saturating_add(a.bytes, b.bytes)};
}

StoreSize sub(StoreSize a, StoreSize b) {
    return {saturating_sub(a.entries, b.entries), saturating_sub(a.bytes, b.bytes)};
}

std::uint64_t decimal_length(std::uint64_t value) {
    std::uint64_t length = 1;
    while (value >= 10) {
        value /= 10;
        ++length;
    }
    return length;
}

std::uint64_t number_bytes(std::int64_t value) {
    if (value >= 0) return decimal_length(static_cast<std::uint64_t>(value));
    // The magnitude of INT64_MIN does not fit a signed value, so negate in unsigned.
    return 1 + decimal_length(0 - static_cast<std::uint64_t>(value));
}

std::uint64_t number_bytes(double value) {
    constexpr std::uint64_t kNullBytes = 4;
    if (!std::isfinite(value)) return kNullBytes;
    return json::double_text(value).size();
}

void write_node(json::Writer& writer, const StoreNode& node) {
    if (const bool* flag = node.as_bool()) return writer.write_bool(*flag);
    if (const std::uint64_t* number = node.as_u64()) return writer.write_unsigned(*number);
    if (const std::int64_t* number = node.as_i64()) return writer.write_signed(*number);
    if (const double* number = node.as_f64()) return writer.write_double(*number);
    if (const std::string* text = node.as_string()) return writer.write_string(*text);
    if (const StoreArray* array = node.as_array()) {
        writer.begin_array();
        for (const StoreNode& element : array->elements)
            write_node(writer, element);
        return writer.end_array();
    }
    if (const StoreObject* object = node.as_object()) {
        writer.begin_object();
        for (const auto& [key, value] : object->entries) {
            writer.write_key(key);
            write_node(writer, value);
        }
        return writer.end_object();
    }
    writer.write_null();
}

StoreNode convert(const json::Value& value, bool& duplicate_keys) {
    if (const json::Object* members = value.as_object()) {
        StoreObject object;
        for (const json::Member& member : *members) {
            if (object.find(member.name) != nullptr) duplicate_keys = true;
            object.set(member.name, convert(member.value, duplicate_keys));
        }
        return StoreNode(std::move(object));
    }
    if (const json::Array* elements = value.as_array()) {
        StoreArray array;
        array.elements.reserve(elements->size());
        for (const json::Value& element : *elements) {
            StoreNode node = convert(element, duplicate_keys);
            const StoreSize element_size = store_node_size(node);
            array.size =
                add(array.size, {element_size.entries, saturating_add(element_size.bytes, 1)});
            array.elements.push_back(std::move(node));
        }
        return StoreNode(std::move(array));
    }
    if (const std::string* text = value.as_string()) return StoreNode(*text);
    if (auto flag = value.as_bool()) return StoreNode(*flag);
    if (value.is_null()) return StoreNode();
    switch (*value.number_kind()) {
    case json::NumberKind::Unsigned:
        return StoreNode(*value.as_u64());
    case json::NumberKind::Signed:
        return StoreNode(*value.as_i64());
    case json::NumberKind::Float:
        return StoreNode(*value.as_f64());
    }
    return StoreNode();
}

} // namespace

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > kMax - b ? kMax : a + b;
}

std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

StoreNode::StoreNode(StoreArray array)
    : data_(std::make_shared<const StoreArray>(std::move(array))) {}

StoreNode::StoreNode(StoreObject object)
    : data_(std::make_shared<StoreObject>(std::move(object))) {}

const std::string* StoreNode::as_string() const {
    const auto* text = std::get_if<std::shared_ptr<const std::string>>(&data_);
    return text != nullptr ? text->get() : nullptr;
}

const StoreArray* StoreNode::as_array() const {
    const auto* array = std::get_if<std::shared_ptr<const StoreArray>>(&data_);
    return array != nullptr ? array->get() : nullptr;
}

const StoreObject* StoreNode::as_object() const {
    const auto* object = std::get_if<std::shared_ptr<StoreObject>>(&data_);
    return object != nullptr ? object->get() : nullptr;
}

StoreObject* StoreNode::mutable_object() {
    auto* object = std::get_if<std::shared_ptr<StoreObject>>(&data_);
    if (object == nullptr) return nullptr;
    // Another holder (a previous generation, a binding cell, a snapshot) may read it, perhaps
    // on another thread: change a private copy instead.
    if (object->use_count() > 1) *object = std::make_shared<StoreObject>(**object);
    return object->get();
}

StoreObject::StoreObject(const StoreObject& other) : entries(other.entries), size(other.size) {
    if (other.index_)
        index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>(*other.index_);
}

StoreObject& StoreObject::operator=(const StoreObject& other) {
    if (this != &other) *this = StoreObject(other);
    return *this;
}

StoreObject::~StoreObject() = default;

std::optional<std::size_t> StoreObject::position_of(std::string_view key) const {
    if (index_) {
        auto found = index_->find(to_ascii_lowercase(key));
        if (found == index_->end()) return std::nullopt;
        return found->second;
    }
    for (std::size_t position = 0; position < entries.size(); ++position) {
        if (equals_ignoring_ascii_case(entries[position].first, key)) return position;
    }
    return std::nullopt;
}

const StoreNode* StoreObject::find(std::string_view key) const {
    auto position = position_of(key);
    return position ? &entries[*position].second : nullptr;
}

StoreNode* StoreObject::find(std::string_view key) {
    auto position = position_of(key);
    return position ? &entries[*position].second : nullptr;
}

StoreNode& StoreObject::set(std::string_view key, StoreNode value) {
    const StoreSize added = store_entry_size(key, store_node_size(value));
    if (auto position = position_of(key)) {
        auto& [stored_key, stored] = entries[*position];
        size = add(sub(size, store_entry_size(stored_key, store_node_size(stored))), added);
        stored = std::move(value);
        return stored;
    }
    size = add(size, added);
    entries.emplace_back(std::string(key), std::move(value));
    if (index_) {
        index_->emplace(to_ascii_lowercase(key), entries.size() - 1);
    } else if (entries.size() > kIndexThreshold) {
        index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t position = 0; position < entries.size(); ++position) {
            index_->emplace(to_ascii_lowercase(entries[position].first), position);
        }
    }
    return entries.back().second;
}

StoreSize store_node_size(const StoreNode& node) {
    if (node.as_bool() != nullptr) return {1, 5};
    if (const std::uint64_t* number = node.as_u64()) return {1, decimal_length(*number)};
    if (const std::int64_t* number = node.as_i64()) return {1, number_bytes(*number)};
    if (const double* number = node.as_f64()) return {1, number_bytes(*number)};
    if (const std::string* text = node.as_string()) return {1, saturating_add(text->size(), 2)};
    if (const StoreArray* array = node.as_array()) return array->size;
    if (const StoreObject* object = node.as_object()) return object->size;
    return {1, 4};
}

StoreSize store_entry_size(std::string_view key, StoreSize value) {
    constexpr std::uint64_t kQuotesColonSeparator = 5;
    return {value.entries, saturating_add(value.bytes, key.size() + kQuotesColonSeparator)};
}

StoreNode store_node_new_object() { return StoreNode(StoreObject{}); }

StoreNodeConversion store_node_from_json_value(const json::Value& value) {
    StoreNodeConversion result;
    result.node = convert(value, result.duplicate_keys);
    return result;
}

void store_node_set_path(StoreNode& node, std::span<const std::string> path, StoreNode value) {
    if (path.empty()) {
        node = std::move(value);
        return;
    }
    if (node.as_object() == nullptr) node = store_node_new_object();
    StoreObject& object = *node.mutable_object();
    StoreNode* child = object.find(path.front());
    if (child == nullptr) {
        StoreNode fresh;
        store_node_set_path(fresh, path.subspan(1), std::move(value));
        object.set(path.front(), std::move(fresh));
        return;
    }
    // The parent's size follows the child's by the difference the change made.
    const StoreSize old_size = store_node_size(*child);
    store_node_set_path(*child, path.subspan(1), std::move(value));
    object.size = add(sub(object.size, old_size), store_node_size(*child));
}

const StoreNode* store_node_get_path(const StoreNode& node, std::span<const std::string> path) {
    const StoreNode* current = &node;
    for (const std::string& segment : path) {
        const StoreObject* object = current->as_object();
        if (object == nullptr) return nullptr;
        current = object->find(segment);
        if (current == nullptr) return nullptr;
    }
    return current;
}

std::string store_node_to_json(const StoreNode& node) {
    json::Writer writer(
        {.layout = json::Layout::Compact, .non_finite_floats = json::NonFiniteFloats::WriteNull});
    write_node(writer, node);
    auto text = std::move(writer).finish();
    assert(text.has_value() && "non-finite floats are written as null, so writing cannot fail");
    return std::move(*text);
}

json::Value store_node_to_json_value(const StoreNode& node) {
    if (const bool* flag = node.as_bool()) return json::Value(*flag);
    if (const std::uint64_t* number = node.as_u64()) return json::Value(*number);
    if (const std::int64_t* number = node.as_i64()) return json::Value(*number);
    if (const double* number = node.as_f64()) {
        if (!std::isfinite(*number)) return json::Value();
        return json::Value(*number);
    }
    if (const std::string* text = node.as_string()) return json::Value(*text);
    if (const StoreArray* array = node.as_array()) {
        json::Array elements;
        elements.reserve(array->elements.size());
        for (const StoreNode& element : array->elements) {
            elements.push_back(store_node_to_json_value(element));
        }
        return json::Value(std::move(elements));
    }
    if (const StoreObject* object = node.as_object()) {
        json::Object members;
        for (const auto& [key, value] : object->entries) {
            members.insert_or_assign(key, store_node_to_json_value(value));
        }
        return json::Value(std::move(members));
    }
    return json::Value();
}

} // namespace tarvex_core::session::runtime::store
