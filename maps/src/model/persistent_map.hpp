#pragma once

#include "model/node_arena.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvex_maps::model {

/// A hash map whose copies share their nodes: copying costs one count, and a change copies
/// only the few nodes on the changed key's path (a hash trie, `LevelBits` bits of the hash a
/// level: five by default, six for a big map, whose walk is then a level shorter).
/// A node held by one map alone is changed in place, so a map being filled before it is
/// shared allocates little. Reading a map is safe from any number of threads while no one
/// changes that same map object; changing one copy never shows in another.
///
/// Lookups take any key `Hash` and `Equal` accept, so a map keyed on views is searched by a
/// view. A key whose hash matches another's to the last bit goes into a list at the bottom.
/// One item of a `PersistentMap::bulk_build`: the hash of its key and its place in the
/// caller's order.
struct PersistentMapBulkItem {
    std::size_t hash = 0;
    std::uint32_t index = 0;
};

template <typename Key, typename Value, typename Hash, typename Equal, unsigned LevelBits = 5>
class PersistentMap {
public:
    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::pair<Key, Value>;
    using size_type = std::size_t;

private:
    static_assert(LevelBits >= 1 && LevelBits <= 6, "a node's bitmap has at most 64 slots");
    static constexpr unsigned kBits = LevelBits;
    static constexpr unsigned kSlots = 1U << kBits;
    static constexpr unsigned kHashBits = 64;
    // 13 levels of 5 bits (11 of 6) use up a 64-bit hash; below them only full collisions
    // remain.
    static constexpr unsigned kMaxDepth = (kHashBits + kBits - 1) / kBits + 1;
    using Bitmap = std::conditional_t<(kSlots > 32), std::uint64_t, std::uint32_t>;
    // A node whose every slot is a child, as the upper levels of a big map are: a lookup
    // takes the child under its slot without waiting for the bitmaps (the branch is
    // predicted, the child's address known at once), so such a level costs one load, not two
    // in a row.
    static constexpr Bitmap kFullMap =
        kSlots == sizeof(Bitmap) * 8 ? ~Bitmap{0} : (Bitmap{1} << kSlots) - 1;

    struct Node {
        std::atomic<std::uint32_t> refs{1};
        std::uint16_t entry_count = 0;
        std::uint16_t child_count = 0;
        Bitmap datamap = 0;
        Bitmap nodemap = 0;

        // The children come first, so a lookup passing through finds the child it takes in
        // the same cache line as the bitmaps in most nodes.
        static constexpr std::size_t children_offset() {
            return (sizeof(Node) + alignof(Node*) - 1) / alignof(Node*) * alignof(Node*);
        }
        static constexpr std::size_t entries_offset(std::size_t children) {
            const std::size_t end = children_offset() + children * sizeof(Node*);
            return (end + alignof(value_type) - 1) / alignof(value_type) * alignof(value_type);
        }
        static constexpr std::size_t bytes(std::size_t entries, std::size_t children) {
            return entries_offset(children) + entries * sizeof(value_type);
        }
        static constexpr std::align_val_t kAlign{
            alignof(value_type) > alignof(Node) ? alignof(value_type) : alignof(Node)};

        value_type* entries() {
            return std::launder(reinterpret_cast<value_type*>(reinterpret_cast<std::byte*>(this) +
                                                              entries_offset(child_count)));
        }
        const value_type* entries() const { return const_cast<Node*>(this)->entries(); }
        Node** children() {
            return reinterpret_cast<Node**>(reinterpret_cast<std::byte*>(this) + children_offset());
        }
        Node* const* children() const { return const_cast<Node*>(this)->children(); }
    };

    // A node with room for exactly `entries` entries and `children` children, none made yet.
    static Node* allocate(std::size_t entries, std::size_t children) {
        // From the node arena's huge pages; only a long list of keys of one hash, or a six-bit
        // node nearly full of wide entries, outgrows its blocks.
        void* block = arena_or_heap_allocate(Node::bytes(entries, children), Node::kAlign);
        Node* node = ::new (block) Node;
        node->entry_count = static_cast<std::uint16_t>(entries);
        node->child_count = static_cast<std::uint16_t>(children);
        return node;
    }

    // Frees `node` and its entries; its children are the caller's.
    static void destroy(Node* node, bool made_entries = true) {
        value_type* entries = node->entries();
        for (std::size_t i = 0; made_entries && i < node->entry_count; ++i) {
            entries[i].~value_type();
        }
        const std::size_t bytes = Node::bytes(node->entry_count, node->child_count);
        node->~Node();
        arena_or_heap_free(node, bytes, Node::kAlign);
    }

    static void retain(Node* node) {
        if (node != nullptr) node->refs.fetch_add(1, std::memory_order_relaxed);
    }

    // Iterative, so a long chain of last references cannot overflow the stack.
    static void release(Node* node) {
        if (node == nullptr || node->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        Node* pending[kMaxDepth * kSlots];
        std::size_t count = 0;
        pending[count++] = node;
        while (count > 0) {
            Node* last = pending[--count];
            Node* const* children = last->children();
            for (std::size_t i = 0; i < last->child_count; ++i) {
                if (children[i]->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                    pending[count++] = children[i];
                }
            }
            destroy(last);
        }
    }

    static bool unique(const Node* node) { return node->refs.load(std::memory_order_acquire) == 1; }

    static unsigned slot(std::size_t hash, unsigned shift) {
        return static_cast<unsigned>((hash >> shift) & (kSlots - 1));
    }
    static Bitmap bit_of(unsigned at) { return Bitmap{1} << at; }
    static std::uint32_t below(Bitmap map, Bitmap bit) {
        return static_cast<std::uint32_t>(std::popcount(map & (bit - 1)));
    }

    // A child under slot `at` lies at most `at` pointers past the first (exactly there in a
    // full node, as the upper levels of a big map are): fetching that line beside the
    // bitmaps' takes one wait a level where there were two.
    static void prefetch_child(const Node* node, unsigned at) {
        __builtin_prefetch(reinterpret_cast<const std::byte*>(node) + Node::children_offset() +
                           at * sizeof(Node*));
    }

    // A copy of `node` with one entry more or fewer and one child more or fewer, made by
    // `fill`, which constructs the entries in place and sets the children.
    template <typename Fill>
    static Node* remade(std::size_t entries, std::size_t children, Fill fill) {
        Node* node = allocate(entries, children);
        try {
            fill(node);
        } catch (...) {
            // `fill` constructs all its entries or throws before the first.
            destroy(node, false);
            throw;
        }
        return node;
    }

    static Node* clone(const Node* node) {
        return remade(node->entry_count, node->child_count, [node](Node* copy) {
            copy->datamap = node->datamap;
            copy->nodemap = node->nodemap;
            std::size_t made = 0;
            try {
                for (; made < node->entry_count; ++made) {
                    ::new (copy->entries() + made) value_type(node->entries()[made]);
                }
            } catch (...) {
                for (std::size_t i = 0; i < made; ++i) {
                    copy->entries()[i].~value_type();
                }
                throw;
            }
            for (std::size_t i = 0; i < node->child_count; ++i) {
                copy->children()[i] = node->children()[i];
                retain(copy->children()[i]);
            }
        });
    }

    // Makes the node in `slot` one that only this map holds, copying it when shared.
    static Node* own(Node*& slot) {
        if (!unique(slot)) {
            Node* copy = clone(slot);
            release(slot);
            slot = copy;
        }
        return slot;
    }

    // Moves `from`'s entries into `made` with `entry` put in at `at`. `entry` goes first, so
    // a move that throws does so before anything else is constructed.
    static void move_entries_inserting(Node* from, Node* made, std::size_t at, value_type&& entry) {
        ::new (made->entries() + at) value_type(std::move(entry));
        for (std::size_t i = 0; i < from->entry_count; ++i) {
            ::new (made->entries() + (i < at ? i : i + 1))
                value_type(std::move(from->entries()[i]));
        }
    }

    // Copies `from`'s children into `made`, leaving out the one at `position`.
    static void copy_children_without(const Node* from, Node* made, std::size_t position) {
        std::size_t to = 0;
        for (std::size_t i = 0; i < from->child_count; ++i) {
            if (i != position) made->children()[to++] = from->children()[i];
        }
    }

    // `node` (held only here) with `entry` added at `position` under `bit`; `node` is gone.
    static Node* with_entry(Node* node, Bitmap bit, std::size_t position, value_type&& entry) {
        Node* grown = remade(node->entry_count + 1U, node->child_count, [&](Node* next) {
            move_entries_inserting(node, next, position, std::move(entry));
            next->datamap = node->datamap | bit;
            next->nodemap = node->nodemap;
            std::copy_n(node->children(), node->child_count, next->children());
        });
        destroy(node);
        return grown;
    }

    // `node` (held only here) with the entry at `position` taken out, and the child
    // `child` put in under `child_bit` when it is not null; `node` is gone.
    static Node* without_entry(Node* node, Bitmap bit, std::size_t position, Node* child,
                               Bitmap child_bit) {
        const std::size_t children = node->child_count + (child != nullptr ? 1U : 0U);
        const std::size_t child_at = child != nullptr ? below(node->nodemap, child_bit) : 0;
        Node* shrunk = remade(node->entry_count - 1U, children, [&](Node* next) {
            std::size_t to = 0;
            for (std::size_t i = 0; i < node->entry_count; ++i) {
                if (i != position) {
                    ::new (next->entries() + to++) value_type(std::move(node->entries()[i]));
                }
            }
            next->datamap = node->datamap & ~bit;
            next->nodemap = node->nodemap | (child != nullptr ? child_bit : Bitmap{0});
            Node* const* old = node->children();
            Node** fresh = next->children();
            std::size_t from = 0;
            for (std::size_t i = 0; i < children; ++i) {
                fresh[i] = child != nullptr && i == child_at ? child : old[from++];
            }
        });
        destroy(node);
        return shrunk;
    }

    // `node` (held only here) with its child under `bit` at `position` replaced by the lone
    // entry `entry`; `node` is gone, the child is not touched.
    static Node* child_to_entry(Node* node, Bitmap bit, std::size_t position, value_type&& entry) {
        const std::size_t at = below(node->datamap, bit);
        Node* next = remade(node->entry_count + 1U, node->child_count - 1U, [&](Node* made) {
            move_entries_inserting(node, made, at, std::move(entry));
            made->datamap = node->datamap | bit;
            made->nodemap = node->nodemap & ~bit;
            copy_children_without(node, made, position);
        });
        destroy(node);
        return next;
    }

    static Node* pair_node(value_type&& a, std::size_t hash_a, value_type&& b, std::size_t hash_b,
                           unsigned shift) {
        if (shift >= kHashBits) {
            return remade(2, 0, [&](Node* node) {
                ::new (node->entries()) value_type(std::move(a));
                ::new (node->entries() + 1) value_type(std::move(b));
            });
        }
        const unsigned slot_a = slot(hash_a, shift);
        const unsigned slot_b = slot(hash_b, shift);
        if (slot_a == slot_b) {
            Node* child = pair_node(std::move(a), hash_a, std::move(b), hash_b, shift + kBits);
            Node* node = remade(0, 1, [child](Node* made) { made->children()[0] = child; });
            node->nodemap = bit_of(slot_a);
            return node;
        }
        return remade(2, 0, [&](Node* node) {
            const bool a_first = slot_a < slot_b;
            ::new (node->entries() + (a_first ? 0 : 1)) value_type(std::move(a));
            ::new (node->entries() + (a_first ? 1 : 0)) value_type(std::move(b));
            node->datamap = bit_of(slot_a) | bit_of(slot_b);
        });
    }

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PersistentMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;

        reference operator*() const { return top().node->entries()[top().entry]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            ++top().entry;
            settle();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            if (a.depth_ == 0 || b.depth_ == 0) return a.depth_ == b.depth_;
            return a.top().node == b.top().node && a.top().entry == b.top().entry;
        }

    private:
        friend class PersistentMap;
        // Left unset past `depth_`, so a lookup does not clear a whole stack.
        struct Frame {
            const Node* node;
            std::uint32_t entry;
            std::uint32_t child;
        };

        Frame& top() { return frames_[depth_ - 1]; }
        const Frame& top() const { return frames_[depth_ - 1]; }
        void push(const Node* node, std::uint32_t entry) { frames_[depth_++] = {node, entry, 0}; }

        // Moves on from where the top frame points to the next entry, entries of a node
        // before its children.
        void settle() {
            while (depth_ > 0) {
                Frame& frame = top();
                if (frame.entry < frame.node->entry_count) return;
                if (frame.child < frame.node->child_count) {
                    push(frame.node->children()[frame.child++], 0);
                    continue;
                }
                --depth_;
            }
        }

        Frame frames_[kMaxDepth];
        std::uint32_t depth_ = 0;
    };
    using iterator = const_iterator;

    PersistentMap() = default;
    PersistentMap(const PersistentMap& other) : root_(other.root_), size_(other.size_) {
        retain(root_);
    }
    PersistentMap(PersistentMap&& other) noexcept
        : root_(std::exchange(other.root_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    PersistentMap& operator=(PersistentMap other) noexcept {
        std::swap(root_, other.root_);
        std::swap(size_, other.size_);
        return *this;
    }
    ~PersistentMap() { release(root_); }

    [[nodiscard]] size_type size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }

    [[nodiscard]] const_iterator begin() const {
        const_iterator it;
        if (root_ != nullptr) {
            it.push(root_, 0);
            it.settle();
        }
        return it;
    }
    [[nodiscard]] const_iterator end() const { return {}; }

    template <typename K> [[nodiscard]] const_iterator find(const K& key) const {
        const_iterator it;
        // Entries of a node come before its children, and its earlier children before.
        const Found found = locate(key, [&it](const Node* node, std::uint32_t child) {
            it.frames_[it.depth_++] = {node, node->entry_count, child + 1};
        });
        if (found.node == nullptr) return {};
        it.push(found.node, found.at);
        return it;
    }

    /// The value of `key`, or null: a lookup without an iterator.
    template <typename K> [[nodiscard]] const Value* get(const K& key) const {
        const Found found = locate(key, [](const Node*, std::uint32_t) {});
        return found.node == nullptr ? nullptr : &found.node->entries()[found.at].second;
    }

    template <typename K> [[nodiscard]] bool contains(const K& key) const {
        return get(key) != nullptr;
    }

    template <typename K> [[nodiscard]] const Value& at(const K& key) const {
        const Value* found = get(key);
        if (found == nullptr) throw std::out_of_range("PersistentMap::at: no such key");
        return *found;
    }

    /// Calls `edit(entry, added)` on the entry of `key`, adding `{key, Value{}}` first (and
    /// `added` true) when there is none. `edit` may change the entry's key to an equal one of
    /// the same hash. An `edit` that answers false takes the entry out (or leaves it unmade).
    template <typename Edit> void upsert(const Key& key, Edit edit) {
        const std::size_t hash = Hash{}(key);
        if (root_ == nullptr) root_ = allocate(0, 0);
        own(root_);
        change<true>(root_, 0, hash, key, edit);
        if (root_->entry_count == 0 && root_->child_count == 0) {
            release(root_);
            root_ = nullptr;
        }
    }

    /// Calls `edit(entry, false)` on the entry of `key` if there is one, as `upsert` does;
    /// false without.
    template <typename K, typename Edit> bool modify(const K& key, Edit edit) {
        if (!contains(key)) return false;
        const std::size_t hash = Hash{}(key);
        own(root_);
        change<false>(root_, 0, hash, key, edit);
        if (root_->entry_count == 0 && root_->child_count == 0) {
            release(root_);
            root_ = nullptr;
        }
        return true;
    }

    // The key by reference, so `insert_or_assign(index->id, std::move(index))` reads the key
    // before the value is moved.
    template <typename V> void insert_or_assign(const Key& key, V&& value) {
        upsert(key, [&value](value_type& entry, bool) {
            entry.second = std::forward<V>(value);
            return true;
        });
    }

    /// Adds `{key, value}` unless the key is there, as the standard maps' `emplace` does.
    template <typename V> bool emplace(const Key& key, V&& value) {
        return try_insert(key, std::forward<V>(value));
    }

    /// Nothing to reserve: nodes are made as entries come. Kept so code written for the
    /// standard maps reads the same.
    void reserve(size_type) {}

    template <typename K> bool erase(const K& key) {
        return modify(key, [](value_type&, bool) { return false; });
    }

    /// Adds `{key, value}` unless the key is there; whether it was added.
    template <typename V> bool try_insert(const Key& key, V&& value) {
        bool made = false;
        upsert(key, [&](value_type& entry, bool added) {
            if (added) entry.second = std::forward<V>(value);
            made = added;
            return true;
        });
        return made;
    }

    using BulkItem = PersistentMapBulkItem;

    /// The map of `chunks`' items (each chunk's items by place, the chunks in order) made at
    /// once, as inserting each key at its first item one by one would make it. `same(a, b)`
    /// tells whether the items at places `a` and `b` have equal keys; `make(places)` makes the
    /// entry of one key from its items' places (ascending), or none to leave the key out.
    /// `spread(count, work)` calls `work(i)` for every `i` below `count`, side by side if it
    /// likes; `same` and `make` are called side by side on different keys.
    template <typename Same, typename Make, typename Spread>
    static PersistentMap bulk_build(std::vector<std::vector<BulkItem>> chunks, const Same& same,
                                    const Make& make, const Spread& spread) {
        static_assert(std::is_nothrow_move_constructible_v<value_type>);
        Bulk<Same, Make> bulk{same, make};
        bulk.scatter(std::move(chunks), spread);
        spread(kBulkSlots, [&bulk](std::size_t slot) { bulk.build_root_slot(slot); });
        PersistentMap map;
        map.root_ = bulk.root();
        map.size_ = bulk.entries;
        return map;
    }

    /// Calls `visit(key, before, after)` for every key whose entry differs between `before`
    /// and `after` (a value pointer is null where the key is missing), passing over the nodes
    /// the two share: comparing two copies costs what was changed between them. Values are
    /// compared with `==`.
    template <typename Visit>
    static void diff(const PersistentMap& before, const PersistentMap& after, Visit visit) {
        diff_nodes(before.root_, after.root_, 0, visit);
    }

private:
    static constexpr std::size_t kBulkSlots = std::size_t{1} << kBits;
    // The items are scattered on the first two levels' slots, so each root slot's subtree is
    // made from its own buckets.
    static constexpr unsigned kBucketBits = 2 * kBits;
    static constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;

    // A subtree being made: nothing, a lone entry (which its parent holds in place), or a node.
    struct BulkPart {
        std::optional<value_type> entry;
        Node* node = nullptr;
    };

    struct Found {
        const Node* node = nullptr;
        std::uint32_t at = 0;
    };

    // The node and place of `key`'s entry, or no node; `pass(node, child)` hears of each node
    // the walk goes through, with the place of the child it takes.
    template <typename K, typename Pass> Found locate(const K& key, Pass pass) const {
        const Node* node = root_;
        if (node == nullptr) return {};
        const std::size_t hash = Hash{}(key);
        for (unsigned shift = 0;; shift += kBits) {
            if (shift >= kHashBits) {
                for (std::uint32_t i = 0; i < node->entry_count; ++i) {
                    if (Equal{}(node->entries()[i].first, key)) return {node, i};
                }
                return {};
            }
            const unsigned at_slot = slot(hash, shift);
            if (node->nodemap == kFullMap) {
                pass(node, at_slot);
                node = node->children()[at_slot];
                continue;
            }
            prefetch_child(node, at_slot);
            const Bitmap bit = bit_of(at_slot);
            if ((node->datamap & bit) != 0) {
                const std::uint32_t at = below(node->datamap, bit);
                if (!Equal{}(node->entries()[at].first, key)) return {};
                return {node, at};
            }
            if ((node->nodemap & bit) == 0) return {};
            const std::uint32_t child = below(node->nodemap, bit);
            pass(node, child);
            node = node->children()[child];
        }
    }

    // The node of up to `kSlots` parts, each under its slot (or in order past the last level),
    // which takes the parts' entries and nodes.
    static Node* bulk_node(BulkPart* parts, std::size_t count, bool slotted) {
        std::size_t entries = 0;
        std::size_t children = 0;
        for (std::size_t i = 0; i < count; ++i) {
            entries += parts[i].entry ? 1 : 0;
            children += parts[i].node != nullptr ? 1 : 0;
        }
        Node* node = allocate(entries, children);
        std::size_t entry_at = 0;
        std::size_t child_at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (parts[i].entry) {
                ::new (node->entries() + entry_at++) value_type(std::move(*parts[i].entry));
                parts[i].entry.reset();
                if (slotted) node->datamap |= bit_of(static_cast<unsigned>(i));
            } else if (parts[i].node != nullptr) {
                node->children()[child_at++] = std::exchange(parts[i].node, nullptr);
                node->nodemap |= bit_of(static_cast<unsigned>(i));
            }
        }
        return node;
    }

    static void bulk_release(BulkPart* parts, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            release(std::exchange(parts[i].node, nullptr));
            parts[i].entry.reset();
        }
    }

    // The part of parts under one slot: a lone entry moves up, as a map that never had a
    // second key there holds it.
    static BulkPart bulk_join(BulkPart* parts, std::size_t count, bool slotted) {
        std::size_t entries = 0;
        std::size_t children = 0;
        BulkPart* lone = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            if (parts[i].entry) {
                ++entries;
                lone = parts + i;
            }
            children += parts[i].node != nullptr ? 1 : 0;
        }
        BulkPart joined;
        if (children == 0 && entries == 1) {
            joined.entry = std::move(lone->entry);
            lone->entry.reset();
        } else if (children + entries > 0) {
            try {
                joined.node = bulk_node(parts, count, slotted);
            } catch (...) {
                bulk_release(parts, count);
                throw;
            }
        }
        return joined;
    }

    // The entries of one key each, in the trie's order: by the hash's slots from the first
    // level on, keys of one hash in the order they came.
    struct BulkEntry {
        std::size_t hash;
        std::optional<value_type> entry;
    };

    // The subtree of `entries` (two or more, their hashes alike below `shift`).
    static Node* bulk_subtree(BulkEntry* entries, std::size_t count, unsigned shift) {
        BulkPart parts[kBulkSlots];
        if (shift >= kHashBits) {
            Node* node = allocate(count, 0);
            for (std::size_t i = 0; i < count; ++i) {
                ::new (node->entries() + i) value_type(std::move(*entries[i].entry));
            }
            return node;
        }
        try {
            for (std::size_t from = 0; from < count;) {
                const unsigned at = slot(entries[from].hash, shift);
                std::size_t to = from + 1;
                while (to < count && slot(entries[to].hash, shift) == at)
                    ++to;
                if (to - from == 1) {
                    parts[at].entry = std::move(entries[from].entry);
                } else {
                    parts[at].node = bulk_subtree(entries + from, to - from, shift + kBits);
                }
                from = to;
            }
            return bulk_node(parts, kBulkSlots, true);
        } catch (...) {
            bulk_release(parts, kBulkSlots);
            throw;
        }
    }

    // The hash's slots from the first level on as one number, so sorting by it puts the keys
    // in the order the trie walks them.
    static std::uint64_t trie_order(std::size_t hash) {
        std::uint64_t order = 0;
        unsigned shift = 0;
        for (; shift + kBits < kHashBits; shift += kBits) {
            order = (order << kBits) | slot(hash, shift);
        }
        return (order << (kHashBits - shift)) | (hash >> shift);
    }

    template <typename Same, typename Make> struct Bulk {
        const Same& same;
        const Make& make;
        // Each bucket's items by place: the hash's first two levels' slots pick the bucket.
        std::vector<std::vector<BulkItem>> buckets = std::vector<std::vector<BulkItem>>(kBuckets);
        BulkPart root_parts[kBulkSlots];
        std::atomic<std::size_t> made{0};
        std::size_t entries = 0;

        Bulk(const Same& s, const Make& m) : same(s), make(m) {}
        Bulk(const Bulk&) = delete;
        Bulk& operator=(const Bulk&) = delete;
        ~Bulk() { bulk_release(root_parts, kBulkSlots); }

        // Counts each chunk's items per bucket, then moves them in, so a bucket keeps the
        // chunks' order.
        template <typename Spread>
        void scatter(std::vector<std::vector<BulkItem>> chunks, const Spread& spread) {
            const std::size_t count = chunks.size();
            std::vector<std::uint32_t> sizes(count * kBuckets);
            spread(count, [&](std::size_t chunk) {
                std::uint32_t* size = sizes.data() + chunk * kBuckets;
                for (const BulkItem& item : chunks[chunk])
                    ++size[item.hash & (kBuckets - 1)];
            });
            std::vector<std::uint32_t> starts(count * kBuckets);
            for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
                std::uint32_t total = 0;
                for (std::size_t chunk = 0; chunk < count; ++chunk) {
                    starts[chunk * kBuckets + bucket] = total;
                    total += sizes[chunk * kBuckets + bucket];
                }
                buckets[bucket].resize(total);
            }
            spread(count, [&](std::size_t chunk) {
                std::uint32_t* start = starts.data() + chunk * kBuckets;
                for (const BulkItem& item : chunks[chunk]) {
                    const std::size_t bucket = item.hash & (kBuckets - 1);
                    buckets[bucket][start[bucket]++] = item;
                }
                std::vector<BulkItem>().swap(chunks[chunk]);
            });
        }

        // The bucket's keys' entries in the trie's order.
        std::vector<BulkEntry> bucket_entries(std::vector<BulkItem>& items) {
            struct Ordered {
                std::uint64_t order;
                std::uint32_t index;
                std::size_t hash;
            };
            std::vector<Ordered> ordered(items.size());
            for (std::size_t i = 0; i < items.size(); ++i) {
                ordered[i] = {trie_order(items[i].hash), items[i].index, items[i].hash};
            }
            std::vector<BulkItem>().swap(items);
            std::ranges::sort(ordered, [](const Ordered& a, const Ordered& b) {
                return a.order != b.order ? a.order < b.order : a.index < b.index;
            });
            std::vector<BulkEntry> made_entries;
            std::vector<std::vector<std::uint32_t>> keys;
            for (std::size_t from = 0; from < ordered.size();) {
                std::size_t to = from + 1;
                while (to < ordered.size() && ordered[to].order == ordered[from].order)
                    ++to;
                // One hash: the items by key, keys in the order of their first items.
                std::size_t key_count = 0;
                for (std::size_t i = from; i < to; ++i) {
                    const std::uint32_t index = ordered[i].index;
                    std::size_t key = 0;
                    while (key < key_count && !same(keys[key].front(), index))
                        ++key;
                    if (key == key_count) {
                        if (keys.size() == key_count) keys.emplace_back();
                        keys[key_count++].clear();
                    }
                    keys[key].push_back(index);
                }
                for (std::size_t key = 0; key < key_count; ++key) {
                    std::optional<value_type> entry = make(std::as_const(keys[key]));
                    if (entry) made_entries.push_back({ordered[from].hash, std::move(entry)});
                }
                from = to;
            }
            return made_entries;
        }

        void build_root_slot(std::size_t root_slot) {
            BulkPart parts[kBulkSlots];
            std::size_t count = 0;
            try {
                for (std::size_t next = 0; next < kBulkSlots; ++next) {
                    std::vector<BulkEntry> keys =
                        bucket_entries(buckets[root_slot | (next << kBits)]);
                    count += keys.size();
                    if (keys.size() == 1) {
                        parts[next].entry = std::move(keys.front().entry);
                    } else if (keys.size() > 1) {
                        parts[next].node = bulk_subtree(keys.data(), keys.size(), kBucketBits);
                    }
                }
                root_parts[root_slot] = bulk_join(parts, kBulkSlots, true);
            } catch (...) {
                bulk_release(parts, kBulkSlots);
                throw;
            }
            made.fetch_add(count, std::memory_order_relaxed);
        }

        // The root holds its lone entry too: it is never made away.
        Node* root() {
            entries = made.load(std::memory_order_relaxed);
            if (entries == 0) return nullptr;
            return bulk_node(root_parts, kBulkSlots, true);
        }
    };

    // Applies `edit` to the entry of `key` in the subtree `node` (held only here), adding it
    // first when `add`; `node` becomes the node that takes the subtree's place.
    template <bool Add, typename K, typename Edit>
    void change(Node*& node, unsigned shift, std::size_t hash, const K& key, Edit& edit) {
        if (shift >= kHashBits) {
            for (std::uint32_t i = 0; i < node->entry_count; ++i) {
                if (!Equal{}(node->entries()[i].first, key)) continue;
                apply(node, 0, i, edit);
                return;
            }
            if constexpr (Add) insert_fresh(node, 0, node->entry_count, key, edit);
            return;
        }
        const Bitmap bit = bit_of(slot(hash, shift));
        if ((node->datamap & bit) != 0) {
            const std::uint32_t at = below(node->datamap, bit);
            value_type& entry = node->entries()[at];
            if (Equal{}(entry.first, key)) {
                apply(node, bit, at, edit);
                return;
            }
            if constexpr (Add) {
                // Two keys under one slot: both go one level down.
                value_type fresh(Key(key), Value{});
                if (!edit(fresh, true)) return;
                const std::size_t other = Hash{}(entry.first);
                value_type moved(std::move(entry));
                Node* child =
                    pair_node(std::move(moved), other, std::move(fresh), hash, shift + kBits);
                node = without_entry(node, bit, at, child, bit);
                ++size_;
            }
            return;
        }
        if ((node->nodemap & bit) != 0) {
            const std::uint32_t at = below(node->nodemap, bit);
            Node*& child = node->children()[at];
            own(child);
            change<Add>(child, shift + kBits, hash, key, edit);
            // A child left with one entry and no children gives the entry back up.
            if (child->child_count == 0 && child->entry_count == 1 && shift + kBits < kHashBits) {
                value_type lone(std::move(child->entries()[0]));
                destroy(child);
                node = child_to_entry(node, bit, at, std::move(lone));
            } else if (child->child_count == 0 && child->entry_count == 0) {
                destroy(child);
                node = drop_child(node, bit, at);
            }
            return;
        }
        if constexpr (Add) insert_fresh(node, bit, below(node->datamap, bit), key, edit);
    }

    template <typename K, typename Edit>
    void insert_fresh(Node*& node, Bitmap bit, std::size_t position, const K& key, Edit& edit) {
        value_type fresh(Key(key), Value{});
        if (!edit(fresh, true)) return;
        node = with_entry(node, bit, position, std::move(fresh));
        ++size_;
    }

    template <typename Edit> void apply(Node*& node, Bitmap bit, std::size_t at, Edit& edit) {
        if (edit(node->entries()[at], false)) return;
        node = without_entry(node, bit, at, nullptr, 0);
        --size_;
    }

    static Node* drop_child(Node* node, Bitmap bit, std::size_t position) {
        Node* next = remade(node->entry_count, node->child_count - 1U, [&](Node* made) {
            for (std::size_t i = 0; i < node->entry_count; ++i) {
                ::new (made->entries() + i) value_type(std::move(node->entries()[i]));
            }
            made->datamap = node->datamap;
            made->nodemap = node->nodemap & ~bit;
            copy_children_without(node, made, position);
        });
        destroy(node);
        return next;
    }

    static void collect(const Node* node, std::vector<const value_type*>& out) {
        if (node == nullptr) return;
        for (std::size_t i = 0; i < node->entry_count; ++i) {
            out.push_back(node->entries() + i);
        }
        for (std::size_t i = 0; i < node->child_count; ++i) {
            collect(node->children()[i], out);
        }
    }

    // Matches two small sets of entries by key.
    template <typename Visit>
    static void diff_entries(const std::vector<const value_type*>& before,
                             const std::vector<const value_type*>& after, Visit& visit) {
        for (const value_type* old : before) {
            const value_type* now = nullptr;
            for (const value_type* candidate : after) {
                if (Equal{}(candidate->first, old->first)) {
                    now = candidate;
                    break;
                }
            }
            if (now == nullptr) {
                visit(old->first, &old->second, static_cast<const Value*>(nullptr));
            } else if (!(now->second == old->second)) {
                visit(old->first, &old->second, &now->second);
            }
        }
        for (const value_type* now : after) {
            const bool known =
                std::any_of(before.begin(), before.end(), [now](const value_type* old) {
                    return Equal{}(old->first, now->first);
                });
            if (!known) visit(now->first, static_cast<const Value*>(nullptr), &now->second);
        }
    }

    template <typename Visit>
    static void diff_nodes(const Node* before, const Node* after, unsigned shift, Visit& visit) {
        if (before == after) return;
        std::vector<const value_type*> old_entries;
        std::vector<const value_type*> new_entries;
        if (before == nullptr || after == nullptr || shift >= kHashBits) {
            collect(before, old_entries);
            collect(after, new_entries);
            diff_entries(old_entries, new_entries, visit);
            return;
        }
        for (unsigned at = 0; at < kSlots; ++at) {
            const Bitmap bit = bit_of(at);
            const bool old_child = (before->nodemap & bit) != 0;
            const bool new_child = (after->nodemap & bit) != 0;
            if (old_child && new_child) {
                diff_nodes(before->children()[below(before->nodemap, bit)],
                           after->children()[below(after->nodemap, bit)], shift + kBits, visit);
                continue;
            }
            old_entries.clear();
            new_entries.clear();
            if (old_child) {
                collect(before->children()[below(before->nodemap, bit)], old_entries);
            } else if ((before->datamap & bit) != 0) {
                old_entries.push_back(before->entries() + below(before->datamap, bit));
            }
            if (new_child) {
                collect(after->children()[below(after->nodemap, bit)], new_entries);
            } else if ((after->datamap & bit) != 0) {
                new_entries.push_back(after->entries() + below(after->datamap, bit));
            }
            if (!old_entries.empty() || !new_entries.empty()) {
                diff_entries(old_entries, new_entries, visit);
            }
        }
    }

    Node* root_ = nullptr;
    size_type size_ = 0;
};

} // namespace tarvex_maps::model
