/*
 * Holds published values as trees of nodes whose strings, arrays and objects are reference-counted
 * bodies, so copying a node shares its content. A path write copies an object body only when
 * someone else holds it, then corrects the cached sizes from the written spot back up to the root.
 * Object keys match ignoring ASCII case, by a scan while the object is small and through a keyed
 * hash index later. Conversion to and from JSON and the release of nested containers use explicit
 * stacks, so deep nesting does not use up the call stack.
 */
#include "session/runtime/store/store_node.hpp"

#include "json/float_text.hpp"
#include "json/writer.hpp"
#include "text/ascii.hpp"

#include <bit>
#include <cassert>
#include <cmath>
#include <limits>
#include <random>

namespace tarvex_core::session::runtime::store {

namespace json = tarvex_platform::json;
using tarvex_platform::text::equals_ignoring_ascii_case;
using tarvex_platform::text::to_ascii_lowercase;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// Small objects are scanned; an index pays off only beyond this many entries.
constexpr std::size_t kIndexThreshold = 8;

// Both counters stop at the maximum rather than wrap, so an enormous value cannot come out looking
// small.
StoreSize add(StoreSize a, StoreSize b) {
    return {saturating_add(a.entries, b.entries), saturating_add(a.bytes, b.bytes)};
}

StoreSize sub(StoreSize a, StoreSize b) {
    return {saturating_sub(a.entries, b.entries), saturating_sub(a.bytes, b.bytes)};
}

// Starts at 1 because zero still takes one digit: 0 gives 1, and 100 is divided twice and gives 3.
std::uint64_t decimal_length(std::uint64_t value) {
    std::uint64_t length = 1;
    while (value >= 10) {
        value /= 10;
        ++length;
    }
    return length;
}

// Counts the minus sign as one byte, so -42 gives 1 + 2 = 3.
std::uint64_t number_bytes(std::int64_t value) {
    if (value >= 0) return decimal_length(static_cast<std::uint64_t>(value));
    // The magnitude of INT64_MIN does not fit a signed value, so negate in unsigned.
    return 1 + decimal_length(0 - static_cast<std::uint64_t>(value));
}

std::uint64_t number_bytes(double value) {
    constexpr std::uint64_t kNullBytes = 4;
    // Non-finite numbers are written as `null` by `store_node_to_json`, so they are charged its
    // four bytes.
    if (!std::isfinite(value)) return kNullBytes;
    return json::double_text(value).size();
}

// SipHash-1-3 of `text` with A-Z read as a-z, so matching keys hash alike without folding
// them into a copy first.
class FoldedHash {
public:
    explicit FoldedHash(const std::array<std::uint64_t, 2>& keys)
        : v0_(keys[0] ^ 0x736f6d6570736575), v1_(keys[1] ^ 0x646f72616e646f6d),
          v2_(keys[0] ^ 0x6c7967656e657261), v3_(keys[1] ^ 0x7465646279746573) {}

    // Consumes the state set up by the constructor, so an instance can hash one text only; callers
    // build a new one for each key.
    std::uint64_t operator()(std::string_view text) {
        std::size_t at = 0;
        for (; at + 8 <= text.size(); at += 8)
            compress(word(text, at, 8));
        constexpr int kLengthShift = 56;
        // The last word carries the low eight bits of the length in its top byte and the remaining
        // zero to seven bytes below it, so the two never overlap. An 11-byte key gives one full
        // word, then a word with 11 on top and three text bytes.
        compress((static_cast<std::uint64_t>(text.size()) << kLengthShift) |
                 word(text, at, text.size() - at));
        constexpr std::uint64_t kFinalisation = 0xff;
        v2_ ^= kFinalisation;
        round();
        round();
        round();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

private:
    static std::uint64_t word(std::string_view text, std::size_t at, std::size_t count) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Without the cast to unsigned, a byte above 127 could be sign-extended and overwrite
            // the higher bytes of the word.
            const auto byte = static_cast<unsigned char>(to_ascii_lowercase(text[at + i]));
            value |= static_cast<std::uint64_t>(byte) << (8 * i);
        }
        return value;
    }

    void compress(std::uint64_t word) {
        v3_ ^= word;
        round();
        v0_ ^= word;
    }

    void round() {
        v0_ += v1_;
        v1_ = std::rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = std::rotl(v0_, 32);
        v2_ += v3_;
        v3_ = std::rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = std::rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = std::rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = std::rotl(v2_, 32);
    }

    std::uint64_t v0_, v1_, v2_, v3_;
};

std::array<std::uint64_t, 2> draw_hash_keys() {
    std::random_device device;
    const auto draw = [&device] {
        return (static_cast<std::uint64_t>(device()) << 32) | static_cast<std::uint64_t>(device());
    };
    return {draw(), draw()};
}

// Each new object gets keys of its own: the thread's random pair with the first half stepped.
std::array<std::uint64_t, 2> next_hash_keys() {
    // One pair per thread needs no lock, and the random device is read only on a thread's first
    // object.
    thread_local std::array<std::uint64_t, 2> keys = draw_hash_keys();
    ++keys[0];
    return keys;
}

} // namespace

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // Compares against the room left instead of adding first, since the sum itself could wrap:
    // with b = 5, any a above `kMax - 5` gives `kMax`.
    return a > kMax - b ? kMax : a + b;
}

// Stops at zero, so removing more than was counted cannot wrap round to a huge size.
std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

StoreNode::StoreNode(StoreArray array) : data_(std::make_shared<StoreArray>(std::move(array))) {}

StoreNode::StoreNode(StoreObject object)
    : data_(std::make_shared<StoreObject>(std::move(object))) {}

// Returns null for every other kind of node, so callers test the kind and fetch the content in one
// step. The pointer is borrowed and lives only as long as some node holds the string.
const std::string* StoreNode::as_string() const {
    const auto* text = std::get_if<std::shared_ptr<const std::string>>(&data_);
    return text != nullptr ? text->get() : nullptr;
}

const StoreArray* StoreNode::as_array() const {
    const auto* array = std::get_if<std::shared_ptr<StoreArray>>(&data_);
    return array != nullptr ? array->get() : nullptr;
}

const StoreObject* StoreNode::as_object() const {
    const auto* object = std::get_if<std::shared_ptr<StoreObject>>(&data_);
    return object != nullptr ? object->get() : nullptr;
}

// Gives the body for editing, or null when the node is not an object. Call it on each level on the
// way down: the private copy is one level deep, its nested containers are still shared with the
// old body, and they now count a second holder that makes them be copied in their turn.
StoreObject* StoreNode::mutable_object() {
    auto* object = std::get_if<std::shared_ptr<StoreObject>>(&data_);
    if (object == nullptr) return nullptr;
    // Another holder (a previous generation, a binding cell, a snapshot) may read it, perhaps
    // on another thread: change a private copy instead.
    if (object->use_count() > 1) *object = std::make_shared<StoreObject>(**object);
    return object->get();
}

bool StoreNode::is_container() const { return as_array() != nullptr || as_object() != nullptr; }

// Moves the nested containers out and leaves empty nodes behind, so that destroying this body
// afterwards finds nothing to descend into.
void StoreNode::move_containers_into(std::vector<StoreNode>& pending) {
    // A body another holder still sees stays whole; only the last holder takes it apart.
    if (auto* array = std::get_if<std::shared_ptr<StoreArray>>(&data_);
        array != nullptr && array->use_count() == 1) {
        for (StoreNode& element : (*array)->elements) {
            if (element.is_container()) pending.push_back(std::exchange(element, StoreNode()));
        }
        return;
    }
    if (auto* object = std::get_if<std::shared_ptr<StoreObject>>(&data_);
        object != nullptr && object->use_count() == 1) {
        for (auto& [key, value] : (*object)->entries) {
            if (value.is_container()) pending.push_back(std::exchange(value, StoreNode()));
        }
    }
}

// Takes a tree apart with a work list instead of nested destructor calls. Each node dies at the
// end of its turn, after its own containers have joined the list, so the call depth stays constant
// however deep the tree is.
void StoreNode::release_all(std::vector<StoreNode>& pending) {
    while (!pending.empty()) {
        StoreNode node = std::move(pending.back());
        pending.pop_back();
        node.move_containers_into(pending);
    }
}

// Left to the default, the destructor would recurse once per nesting level and a very deep value
// could overflow the stack. Scalars and strings stay in place and go with the vector.
StoreArray::~StoreArray() {
    std::vector<StoreNode> pending;
    for (StoreNode& element : elements) {
        if (element.is_container()) pending.push_back(std::exchange(element, StoreNode()));
    }
    StoreNode::release_all(pending);
}

// Slots hold a position + 1 (0 is empty) and the upper half of the key's hash, so most
// mismatches are told apart without comparing keys. The table is at most half full.
struct StoreObject::Index {
    struct Slot {
        std::uint32_t position_plus_one = 0;
        std::uint32_t tag = 0;
    };
    std::vector<Slot> slots;
};

namespace {

constexpr int kTagShift = 32;

} // namespace

StoreObject::StoreObject() : hash_keys_(next_hash_keys()) {}

// The hash keys must come along with the index, because slots and tags were computed with them;
// fresh keys would make lookups in the copied index miss. Child nodes are copied by reference to
// their bodies.
StoreObject::StoreObject(const StoreObject& other)
    : entries(other.entries), size(other.size), hash_keys_(other.hash_keys_) {
    if (other.index_) index_ = std::make_unique<Index>(*other.index_);
}

StoreObject& StoreObject::operator=(const StoreObject& other) {
    // The copy is complete before anything here changes, and the temporary then selects the move
    // assignment.
    if (this != &other) *this = StoreObject(other);
    return *this;
}

StoreObject::~StoreObject() {
    std::vector<StoreNode> pending;
    for (auto& [key, value] : entries) {
        if (value.is_container()) pending.push_back(std::exchange(value, StoreNode()));
    }
    StoreNode::release_all(pending);
}

// Finds the entry whose key equals `key` ignoring ASCII case, by a linear scan until an index
// exists. With an index, the hash picks a first slot and the probe walks on, wrapping at the end.
std::optional<std::size_t> StoreObject::position_of(std::string_view key) const {
    if (!index_) {
        for (std::size_t position = 0; position < entries.size(); ++position) {
            if (equals_ignoring_ascii_case(entries[position].first, key)) return position;
        }
        return std::nullopt;
    }
    const std::uint64_t hash = FoldedHash(hash_keys_)(key);
    const auto tag = static_cast<std::uint32_t>(hash >> kTagShift);
    // Works as a modulo because the slot count is a power of two.
    const std::size_t mask = index_->slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Index::Slot& entry = index_->slots[slot];
        // An empty slot proves the key absent, since insertion takes the first free slot on the
        // same probe path. The half-full limit guarantees that one exists, so the loop ends.
        if (entry.position_plus_one == 0) return std::nullopt;
        const std::size_t position = entry.position_plus_one - 1;
        if (entry.tag == tag && equals_ignoring_ascii_case(entries[position].first, key)) {
            return position;
        }
    }
}

void StoreObject::add_to_index(std::size_t position) {
    // The slot stores position + 1 in 32 bits, so the largest 32-bit value is not usable as a
    // position.
    assert(position < std::numeric_limits<std::uint32_t>::max());
    const std::uint64_t hash = FoldedHash(hash_keys_)(entries[position].first);
    const std::size_t mask = index_->slots.size() - 1;
    std::size_t slot = hash & mask;
    while (index_->slots[slot].position_plus_one != 0)
        slot = (slot + 1) & mask;
    index_->slots[slot] = {static_cast<std::uint32_t>(position + 1),
                           static_cast<std::uint32_t>(hash >> kTagShift)};
}

void StoreObject::rebuild_index() {
    if (!index_) index_ = std::make_unique<Index>();
    // Rounding twice the entry count up to a power of two leaves room to grow: 9 entries ask for
    // 18 and get 32 slots, which last until the 17th entry forces 64.
    index_->slots.assign(std::bit_ceil(entries.size() * 2), Index::Slot{});
    for (std::size_t position = 0; position < entries.size(); ++position)
        add_to_index(position);
}

const StoreNode* StoreObject::find(std::string_view key) const {
    auto position = position_of(key);
    return position ? &entries[*position].second : nullptr;
}

StoreNode* StoreObject::find(std::string_view key) {
    auto position = position_of(key);
    return position ? &entries[*position].second : nullptr;
}

// Inserts or overwrites, keeping `size` in step. An overwrite keeps the stored position and the
// first spelling of the key. The returned reference holds only until a later insertion moves the
// entries.
StoreNode& StoreObject::set(std::string_view key, StoreNode value) {
    // Measured before `value` is moved from. Key `a` with value 1 adds one entry and 1 + 5 + 1 = 7
    // bytes.
    const StoreSize added = store_entry_size(key, store_node_size(value));
    if (auto position = position_of(key)) {
        auto& [stored_key, stored] = entries[*position];
        // The old entry is taken out while it is still stored: replacing that 1 with `true`
        // subtracts 7 bytes and adds 1 + 5 + 5 = 11.
        size = add(sub(size, store_entry_size(stored_key, store_node_size(stored))), added);
        stored = std::move(value);
        return stored;
    }
    size = add(size, added);
    entries.emplace_back(std::string(key), std::move(value));
    // A new entry joins the index only while the table stays at most half full. Otherwise the
    // table is built or enlarged, which also covers the first time an object passes the threshold.
    if (index_ && entries.size() * 2 <= index_->slots.size()) {
        add_to_index(entries.size() - 1);
    } else if (entries.size() > kIndexThreshold) {
        rebuild_index();
    }
    return entries.back().second;
}

// Costs no walk: containers return the size they carry, so whoever edits a container must keep
// that size right. A bool is charged five bytes whether it is true or false.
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

// The entry count is the value's own; a key adds bytes but no entry.
StoreSize store_entry_size(std::string_view key, StoreSize value) {
    constexpr std::uint64_t kQuotesColonSeparator = 5;
    return {value.entries, saturating_add(value.bytes, key.size() + kQuotesColonSeparator)};
}

StoreNode store_node_new_object() { return StoreNode(StoreObject{}); }

std::optional<std::size_t> store_object_find_member(const StoreObject& object,
                                                    std::string_view key) {
    return object.position_of(key);
}

namespace {

// The subtree `path` names below a new member, built from the inside out.
StoreNode new_chain(std::span<const std::string> path, StoreNode value) {
    // Wraps from the last name outwards: path `b`, `c` with value 1 becomes `{"b":{"c":1}}`, and
    // an empty path returns the value itself.
    for (auto name = path.rbegin(); name != path.rend(); ++name) {
        StoreObject wrapper;
        wrapper.set(*name, std::move(value));
        value = StoreNode(std::move(wrapper));
    }
    return value;
}

} // namespace

// Writes `value` at `path`, creating missing objects and replacing any non-object met on the way
// by an empty one. An empty path replaces the node itself. Bodies shared with other holders are
// copied, so those holders keep seeing the old tree.
void store_node_set_path(StoreNode& node, std::span<const std::string> path, StoreNode value) {
    if (path.empty()) {
        node = std::move(value);
        return;
    }
    // Each object passed through notes its child's size before the write, so that its own
    // size follows the child's by the difference the write made.
    struct Step {
        StoreObject* object;
        StoreNode* child;
        StoreSize child_before;
    };
    std::vector<Step> steps;
    StoreNode* current = &node;
    for (std::size_t depth = 0;; ++depth) {
        if (current->as_object() == nullptr) *current = store_node_new_object();
        // Must come before the lookup, so that `child` points into the private body and not into
        // one that others still read.
        StoreObject& object = *current->mutable_object();
        const std::string& name = path[depth];
        // The last name is deliberately not looked up: `set` handles both the new and the existing
        // key there and adjusts this object's size itself.
        StoreNode* child = depth + 1 < path.size() ? object.find(name) : nullptr;
        if (child == nullptr) {
            object.set(name, new_chain(path.subspan(depth + 1), std::move(value)));
            break;
        }
        // Noted before the next turn may replace a scalar child by an object. The pointers stay
        // valid because deeper writes do not add entries to the objects already passed.
        steps.push_back({&object, child, store_node_size(*child)});
        current = child;
    }
    // Goes deepest first, since each parent needs its child's corrected size. Changing 1 to 100 at
    // `a`, `b` grows the inner object by two bytes in `set`, and this loop then adds the same two
    // to the outer one.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        step->object->size =
            add(sub(step->object->size, step->child_before), store_node_size(*step->child));
    }
}

// Returns a borrowed pointer, the node itself for an empty path, or null when a name is missing or
// something other than an object is in the way. Arrays are not entered, even by a numeric name.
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

namespace {

// Writes a scalar, or opens a container and returns true: its entries follow.
bool begin_node(json::Writer& writer, const StoreNode& node) {
    if (node.as_array() != nullptr) {
        writer.begin_array();
        return true;
    }
    if (node.as_object() != nullptr) {
        writer.begin_object();
        return true;
    }
    if (const bool* flag = node.as_bool()) {
        writer.write_bool(*flag);
    } else if (const std::uint64_t* unsigned_number = node.as_u64()) {
        writer.write_unsigned(*unsigned_number);
    } else if (const std::int64_t* signed_number = node.as_i64()) {
        writer.write_signed(*signed_number);
    } else if (const double* float_number = node.as_f64()) {
        writer.write_double(*float_number);
    } else if (const std::string* text = node.as_string()) {
        writer.write_string(*text);
    } else {
        writer.write_null();
    }
    return false;
}

// A container being walked and the index of its next entry.
struct WalkFrame {
    const StoreNode* node;
    std::size_t next = 0;
};

} // namespace

std::string store_node_to_json(const StoreNode& node) {
    json::Writer writer(
        {.layout = json::Layout::Compact, .non_finite_floats = json::NonFiniteFloats::WriteNull});
    std::vector<WalkFrame> stack;
    // A scalar root is already written in full here, leaving the stack empty and the loop unused.
    if (begin_node(writer, node)) stack.push_back({&node});
    while (!stack.empty()) {
        WalkFrame& frame = stack.back();
        const StoreNode* child = nullptr;
        if (const StoreArray* array = frame.node->as_array()) {
            if (frame.next == array->elements.size()) {
                writer.end_array();
                stack.pop_back();
                continue;
            }
            child = &array->elements[frame.next++];
        } else {
            const StoreObject* object = frame.node->as_object();
            if (frame.next == object->entries.size()) {
                writer.end_object();
                stack.pop_back();
                continue;
            }
            // The index advances before the child is opened, so the walk resumes at the following
            // entry when the child is finished.
            const auto& [key, value] = object->entries[frame.next++];
            writer.write_key(key);
            child = &value;
        }
        // The push may reallocate the stack and invalidate `frame`; `child` is unaffected because
        // it points into the tree.
        if (begin_node(writer, *child)) stack.push_back({child});
    }
    auto text = std::move(writer).finish();
    if (!text) {
        assert(false && "a string-keyed JSON tree always serializes");
        return {};
    }
    return std::move(*text);
}

namespace {

// A scalar node as a value; null for a container, whose entries are filled in by the caller.
json::Value scalar_value(const StoreNode& node) {
    if (const bool* flag = node.as_bool()) return json::Value(*flag);
    if (const std::uint64_t* number = node.as_u64()) return json::Value(*number);
    if (const std::int64_t* number = node.as_i64()) return json::Value(*number);
    if (const double* number = node.as_f64()) {
        // Gives null just as the text form does, so both conversions agree on infinities and NaN.
        if (!std::isfinite(*number)) return json::Value();
        return json::Value(*number);
    }
    if (const std::string* text = node.as_string()) return json::Value(*text);
    // Containers start as an empty value of the same kind, which `store_node_to_json_value` then
    // fills.
    if (node.as_array() != nullptr) return json::Value(json::Array{});
    if (node.as_object() != nullptr) return json::Value(json::Object{});
    return json::Value();
}

} // namespace

json::Value store_node_to_json_value(const StoreNode& node) {
    struct Frame {
        WalkFrame walk;
        json::Value built;
    };
    if (!node.is_container()) return scalar_value(node);
    std::vector<Frame> stack;
    stack.push_back({{&node}, scalar_value(node)});
    while (true) {
        Frame& frame = stack.back();
        const StoreArray* array = frame.walk.node->as_array();
        const StoreObject* object = frame.walk.node->as_object();
        const std::size_t count = array ? array->elements.size() : object->entries.size();
        if (frame.walk.next == count) {
            // Moved out before the pop, which destroys the frame that owns it.
            json::Value done = std::move(frame.built);
            stack.pop_back();
            if (stack.empty()) return done;
            Frame& parent = stack.back();
            if (json::Array* elements = parent.built.as_array()) {
                elements->push_back(std::move(done));
            } else {
                // The parent's index already stepped past this child when it was opened, so the
                // child's key is one position back.
                const std::size_t position = parent.walk.next - 1;
                parent.built.as_object()->insert_or_assign(
                    parent.walk.node->as_object()->entries[position].first, std::move(done));
            }
            continue;
        }
        const std::size_t position = frame.walk.next++;
        const StoreNode& child =
            array ? array->elements[position] : object->entries[position].second;
        if (child.is_container()) {
            stack.push_back({{&child}, scalar_value(child)});
        } else if (array) {
            frame.built.as_array()->push_back(scalar_value(child));
        } else {
            frame.built.as_object()->insert_or_assign(object->entries[position].first,
                                                      scalar_value(child));
        }
    }
}

namespace {

StoreNode scalar_node(const json::Value& value) {
    if (const std::string* text = value.as_string()) return StoreNode(*text);
    if (auto flag = value.as_bool()) return StoreNode(*flag);
    // The number keeps the kind the JSON value reports, so an integer is not turned into a float
    // on its way into the store.
    const std::optional<json::NumberKind> kind = value.number_kind();
    if (!kind) return StoreNode();
    switch (*kind) {
    case json::NumberKind::Unsigned:
        return StoreNode(*value.as_u64());
    case json::NumberKind::Signed:
        return StoreNode(*value.as_i64());
    case json::NumberKind::Float:
        return StoreNode(*value.as_f64());
    }
    return StoreNode();
}

// A container of the value being converted, its body as built so far and the next entry.
struct ConversionFrame {
    const json::Value* source;
    std::size_t next = 0;
    std::variant<StoreArray, StoreObject> body;
};

ConversionFrame conversion_frame(const json::Value& source) {
    if (const json::Object* members = source.as_object()) {
        StoreObject object;
        // Reserves for every member; keys that match an earlier one are merged, so fewer entries
        // may be used.
        object.entries.reserve(members->size());
        return {&source, 0, std::move(object)};
    }
    return {&source, 0, StoreArray{}};
}

void append_converted(ConversionFrame& frame, StoreNode node, bool& duplicate_keys) {
    if (auto* array = std::get_if<StoreArray>(&frame.body)) {
        const StoreSize element = store_node_size(node);
        // Each element is charged one byte beyond its own size: elements 1 and 22 add two entries
        // and (1 + 1) + (2 + 1) = 5 bytes.
        array->size = add(array->size, {element.entries, saturating_add(element.bytes, 1)});
        array->elements.push_back(std::move(node));
        return;
    }
    auto& object = std::get<StoreObject>(frame.body);
    // Relies on the caller having advanced `next` already, so the member being stored is the one
    // before it.
    const json::Member& member =
        *(frame.source->as_object()->begin() + static_cast<std::ptrdiff_t>(frame.next - 1));
    // Has to be asked before `set`, which overwrites silently. `{"a":1,"A":2}` ends as a single
    // entry `a` holding 2, with the flag raised.
    if (object.find(member.name) != nullptr) duplicate_keys = true;
    object.set(member.name, std::move(node));
}

} // namespace

// Builds the tree bottom-up: a container is attached to its parent only when complete, so the size
// the parent adds is final. The duplicate flag is shared by all levels and, once raised, stays
// raised.
StoreNodeConversion store_node_from_json_value(const json::Value& value) {
    StoreNodeConversion result;
    if (value.as_array() == nullptr && value.as_object() == nullptr) {
        result.node = scalar_node(value);
        return result;
    }
    std::vector<ConversionFrame> stack;
    stack.push_back(conversion_frame(value));
    while (true) {
        ConversionFrame& frame = stack.back();
        const json::Array* elements = frame.source->as_array();
        const json::Object* members = frame.source->as_object();
        const std::size_t count = elements ? elements->size() : members->size();
        if (frame.next == count) {
            // The finished body moves into a node before its frame is popped; the parent then
            // becomes the top of the stack.
            StoreNode done =
                std::visit([](auto& body) { return StoreNode(std::move(body)); }, frame.body);
            stack.pop_back();
            if (stack.empty()) {
                result.node = std::move(done);
                return result;
            }
            append_converted(stack.back(), std::move(done), result.duplicate_keys);
            continue;
        }
        const std::size_t position = frame.next++;
        const json::Value& child =
            elements ? (*elements)[position]
                     : (members->begin() + static_cast<std::ptrdiff_t>(position))->value;
        if (child.as_array() != nullptr || child.as_object() != nullptr) {
            // This can reallocate the stack, so `frame` must not be used after it in this turn.
            stack.push_back(conversion_frame(child));
        } else {
            append_converted(frame, scalar_node(child), result.duplicate_keys);
        }
    }
}

} // namespace tarvex_core::session::runtime::store
