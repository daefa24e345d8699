#pragma once

#include "api_ops/op_frame.hpp"
#include "automations/creator.hpp"
#include "runtime/extension.hpp"
#include "session/runtime/origin.hpp"
#include "session/runtime/store/store_node.hpp"
#include "terminal_text/shared_text.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvex_script::module_loader {
enum class InteropKind;
}

// The isolate's interop identities: every creator, state root and event a script named, interned
// once into a small id that later store, event and procedure calls pass instead of the texts.

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::Origin;
using tarvex_records::terminal_text::SharedText;
namespace store = tarvex_core::session::runtime::store;

using tarvex_records::terminal_text::SharedText;

/// Creators and roots: what a store read, write or procedure call addresses.
struct RootEntry {
    /// Prefixes every path read or written through the root; empty for a creator.
    store::StorePath path;
    Origin producer;
    /// Whoever may publish through the root: present for creators and their own roots.
    struct Seat {
        tarvex_records::automations::Creator creator;
        /// The interning isolate is the producer's installed (home) instance.
        bool home = false;
    };
    std::optional<Seat> seat;
    /// "user", "gmcp", "msdp" or "tarvex://owner/name".
    SharedText producer_text;
    /// A read-only view one generation back.
    bool previous = false;

    /// Neither seated nor a previous view: someone else's state, read-only.
    [[nodiscard]] bool is_consumer() const { return !seat && !previous; }
};

/// A declared event of a creator.
struct EventEntry {
    /// Producer text, "#" and the handle name as written.
    std::string canonical;
    /// `canonical` with A-Z lower-cased: the subscriber map's key.
    std::string key;
    Origin producer;
    SharedText producer_text;
    SharedText name;
    SharedText folded_name;
    bool home = false;
};

/// Entries of both kinds an isolate may intern; roots and events share the count.
inline constexpr std::size_t kMaxInteropIdentities = 16384;
/// Set in every event id; clear in every root id.
inline constexpr std::uint32_t kEventIdBit = 0x8000'0000u;

/// One isolate's table, in its op state; empty when the isolate is built, it only grows.
/// Entries are shared so a lookup can hold one while the table is borrowed again.
struct InteropIdentities {
    std::vector<std::shared_ptr<const RootEntry>> roots;
    std::vector<std::shared_ptr<const EventEntry>> events;
    /// Encoded root keys (kind and contents) to root id.
    std::unordered_map<std::string, std::uint32_t> root_index;
    /// Encoded (creator id, handle name) to event id.
    std::unordered_map<std::string, std::uint32_t> event_index;
};

/// The root entry of `id` in the calling isolate's table, or "names an event, not a root" /
/// "unknown interop root id".
[[nodiscard]] StoreResult<std::shared_ptr<const RootEntry>> find_root(OpState& state,
                                                                      std::uint32_t id);

/// The event entry of `id`, or "names a root, not an event" / "unknown interop event id".
[[nodiscard]] StoreResult<std::shared_ptr<const EventEntry>> find_event(OpState& state,
                                                                        std::uint32_t id);

/// Appends `part` to an interning key as its length, ":" and its bytes, so no two different
/// sequences of parts make one key.
void append_key_part(std::string& key, std::string_view part);

/// Appends the creator's kind letter and parts to `key`; a package's version only when
/// `with_version`.
void append_creator_key(std::string& key, const tarvex_records::automations::Creator& creator,
                        bool with_version);

/// The root entry of `id` when it names a creator or a creator's own root, else the lookup's
/// error or "does not name a creator-seated root".
[[nodiscard]] StoreResult<std::shared_ptr<const RootEntry>> find_seated_root(OpState& state,
                                                                             std::uint32_t id);

/// Whether the calling isolate's code may address `producer`. A sandboxed package reaches its
/// own package, the packages its manifest lists and the platform's producers; another package
/// is refused as its import would be, the user's producer as reserved (`kind` names the road).
/// Every other isolate reaches everything.
[[nodiscard]] StoreResult<void>
check_producer_reach(OpState& state, const Origin& producer,
                     tarvex_script::module_loader::InteropKind kind);

/// "tarvex: unknown store producer <spec quoted> (expected "user", "gmcp", or
/// "tarvex://owner/name")".
[[nodiscard]] std::string unknown_producer_message(std::string_view spec);

/// The producer `spec` names, or the unknown-producer error.
[[nodiscard]] StoreResult<Origin> parse_producer(std::string_view spec);

/// Binds the six resolve and declare operations in place of their stubs.
void bind_interop_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

} // namespace tarvex_engine::api_ops
