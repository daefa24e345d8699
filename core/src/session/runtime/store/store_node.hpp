#pragma once

#include "json/value.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_core::session::runtime::store {

/// A node's entry count and an estimate of its JSON text in bytes. Sums saturate at the
/// largest 64-bit value instead of wrapping, so a huge value can never look small.
struct StoreSize {
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;

    friend bool operator==(const StoreSize&, const StoreSize&) = default;
};

[[nodiscard]] std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);
[[nodiscard]] std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b);

/// Object keys addressing a node from a root; the empty path is the root itself.
using StorePath = std::vector<std::string>;

class StoreNode;
struct StoreArray;
struct StoreObject;

/// A value of the session store: null, boolean, number, string, array or object. Strings,
/// arrays and objects are shared by reference count, so copying a node is cheap; a change to
/// a shared array or object copies it first (copy on write). Shared nodes are never changed
/// in place, which is what lets binding cells and snapshots hand them to other threads.
///
/// No operation here recurses on the C++ stack, releasing a tree included, so a tree of any
/// depth is safe; producers bound the depth they build.
class StoreNode {
public:
    StoreNode() = default;
    StoreNode(std::nullptr_t) {}
    explicit StoreNode(bool value) : data_(value) {}
    explicit StoreNode(std::uint64_t value) : data_(value) {}
    explicit StoreNode(std::int64_t value) : data_(value) {}
    explicit StoreNode(double value) : data_(value) {}
    explicit StoreNode(std::string text)
        : data_(std::make_shared<const std::string>(std::move(text))) {}
    /// A literal is text, not the boolean a pointer would otherwise convert to.
    explicit StoreNode(const char* text) : StoreNode(std::string(text)) {}
    explicit StoreNode(StoreArray array);
    explicit StoreNode(StoreObject object);

    [[nodiscard]] bool is_null() const { return std::holds_alternative<std::monostate>(data_); }
    [[nodiscard]] const bool* as_bool() const { return std::get_if<bool>(&data_); }
    [[nodiscard]] const std::uint64_t* as_u64() const { return std::get_if<std::uint64_t>(&data_); }
    [[nodiscard]] const std::int64_t* as_i64() const { return std::get_if<std::int64_t>(&data_); }
    [[nodiscard]] const double* as_f64() const { return std::get_if<double>(&data_); }
    [[nodiscard]] const std::string* as_string() const;
    [[nodiscard]] const StoreArray* as_array() const;
    [[nodiscard]] const StoreObject* as_object() const;

    /// The object to change in place, copied first when another node shares it; null when
    /// this node is not an object.
    [[nodiscard]] StoreObject* mutable_object();

    /// Whether both nodes share the same array, object or string (or are equal scalars).
    [[nodiscard]] bool shares_with(const StoreNode& other) const { return data_ == other.data_; }

    [[nodiscard]] bool is_container() const;

private:
    friend struct StoreArray;
    friend struct StoreObject;

    // When this node is the last holder of its array or object, moves the children that are
    // containers themselves into `pending`, so that the body is released without recursing.
    void move_containers_into(std::vector<StoreNode>& pending);
    // Releases the nodes from the bottom up, each body after its container children.
    static void release_all(std::vector<StoreNode>& pending);

    // Arrays and objects are held mutable so that their last holder can take them apart;
    // they are changed only while unshared.
    std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double,
                 std::shared_ptr<const std::string>, std::shared_ptr<StoreArray>,
                 std::shared_ptr<StoreObject>>
        data_;
};

struct StoreArray {
    std::vector<StoreNode> elements;
    StoreSize size{1, 2};

    StoreArray() = default;
    StoreArray(const StoreArray&) = default;
    StoreArray& operator=(const StoreArray&) = default;
    StoreArray(StoreArray&&) noexcept = default;
    StoreArray& operator=(StoreArray&&) noexcept = default;
    ~StoreArray();
};

/// Entries in insertion order; keys are looked up ignoring ASCII case and keep the spelling
/// under which they were first set. A larger object indexes its keys in a hash table keyed
/// per object (from a random pair drawn once per thread), so keys from a server or a script
/// cannot be chosen to collide.
struct StoreObject {
    std::vector<std::pair<std::string, StoreNode>> entries;
    StoreSize size{1, 2};

    StoreObject();
    StoreObject(const StoreObject& other);
    StoreObject& operator=(const StoreObject& other);
    StoreObject(StoreObject&&) noexcept = default;
    StoreObject& operator=(StoreObject&&) noexcept = default;
    ~StoreObject();

    /// The value under `key` ignoring ASCII case, or null.
    [[nodiscard]] const StoreNode* find(std::string_view key) const;
    [[nodiscard]] StoreNode* find(std::string_view key);
    /// The position in `entries` of the key matching `key` ignoring ASCII case.
    [[nodiscard]] std::optional<std::size_t> position_of(std::string_view key) const;
    /// Sets `key`: in place (keeping the stored spelling) when present, appended otherwise.
    /// Keeps `size` up to date. Returns the stored value.
    StoreNode& set(std::string_view key, StoreNode value);

private:
    struct Index;

    void add_to_index(std::size_t position);
    void rebuild_index();

    std::array<std::uint64_t, 2> hash_keys_;
    std::unique_ptr<Index> index_;
};

/// The size of a node (see `StoreSize`): null (1, 4), boolean (1, 5), number (1, its text's
/// length; 4 for a float that is not finite), string (1, byte length + 2); arrays and objects
/// carry theirs.
[[nodiscard]] StoreSize store_node_size(const StoreNode& node);

/// The size an object entry adds to its object: the key's bytes + 4 + the value's bytes, and
/// one separator byte.
[[nodiscard]] StoreSize store_entry_size(std::string_view key, StoreSize value);

[[nodiscard]] StoreNode store_node_new_object();

/// The position of the member of `object` whose key matches `key` ignoring ASCII case.
[[nodiscard]] std::optional<std::size_t> store_object_find_member(const StoreObject& object,
                                                                  std::string_view key);

struct StoreNodeConversion {
    StoreNode node;
    /// Some object held two keys equal ignoring ASCII case; the later value won, in the
    /// earlier key's place and spelling.
    bool duplicate_keys = false;
};
[[nodiscard]] StoreNodeConversion
store_node_from_json_value(const tarvex_platform::json::Value& value);

/// Sets `value` at `path` below `node`. The empty path replaces `node`; a node on the way that
/// is not an object (the start included) becomes an empty object; missing keys are created.
/// Only the objects on the path are copied, and only when shared.
void store_node_set_path(StoreNode& node, std::span<const std::string> path, StoreNode value);

/// The node at `path`, following object keys ignoring ASCII case; none when a key is missing
/// or a step is not an object.
[[nodiscard]] const StoreNode* store_node_get_path(const StoreNode& node,
                                                   std::span<const std::string> path);

/// Compact JSON text; a non-finite float is written as null.
[[nodiscard]] std::string store_node_to_json(const StoreNode& node);
/// The node as a parsed JSON value: numbers keep their form, a non-finite float is null.
[[nodiscard]] tarvex_platform::json::Value store_node_to_json_value(const StoreNode& node);

} // namespace tarvex_core::session::runtime::store
