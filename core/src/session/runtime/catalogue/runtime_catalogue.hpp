#pragma once

#include "terminal_text/shared_text.hpp"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session::runtime::catalogue {

using tarvex_records::terminal_text::SharedText;

enum class CatalogueKind : std::uint8_t { State = 0, Event = 1, Procedure = 2 };

constexpr std::size_t kMaxSamples = 20;
constexpr std::size_t kMaxSampleBytes = 4096;
constexpr std::uint64_t kMaxUndeclaredEntries = 512;
constexpr std::uint64_t kShapeBudget = 8192;

/// One observed message, shared read-only with the snapshots the GUI receives.
struct CatalogueSample {
    std::string payload; // JSON text, cut to at most 4096 bytes
    SharedText sender;
    std::uint64_t at = 0; // milliseconds since 1970 UTC; 0 when the clock reads earlier
    bool truncated = false;
};

enum class ObjectState : std::uint8_t { Complete = 0, Incomplete = 1, Never = 2 };

/// The JSON shape inferred from the payloads merged into it; grows only within its entry's
/// budget and never forgets what it recorded.
struct ShapeNode {
    struct Property;
    std::uint64_t objects = 0;
    std::map<std::string, Property> properties;
    ObjectState object_state = ObjectState::Never;
    std::set<std::string> kinds;
    std::unique_ptr<ShapeNode> items;
    bool items_truncated = false;

    [[nodiscard]] bool holds_anything() const {
        return !kinds.empty() || object_state != ObjectState::Never || items || items_truncated;
    }
};

struct ShapeNode::Property {
    ShapeNode shape;
    std::uint64_t seen = 0;
};

struct CatalogueEntry {
    std::deque<std::shared_ptr<const CatalogueSample>> samples; // oldest first
    ShapeNode shape;
    SharedText name;
    std::optional<SharedText> export_name;
    std::optional<SharedText> declared_text;
    std::uint64_t count = 0;
    std::uint64_t shape_budget = kShapeBudget;
    std::uint64_t inferred_count = 0;
    bool declared = false;
    bool confirmed = false;
};

struct CatalogueProducer {
    std::uint64_t entry_count = 0;
    std::map<std::string, CatalogueEntry> state;
    std::map<std::string, CatalogueEntry> event;
    std::map<std::string, CatalogueEntry> procedure;
    bool cap_warned = false;

    [[nodiscard]] std::map<std::string, CatalogueEntry>& table(CatalogueKind kind);
};

/// The session's record of the interop names in use, per producer and kind, with counts,
/// samples and, while somebody watches, inferred shapes. Presence grants nothing.
///
/// Lives on the session runtime thread; kept across script reloads.
struct RuntimeCatalogue {
    std::vector<std::string> pending_diagnostics;
    std::map<std::string, CatalogueProducer> producers;
    /// Somebody listens to the catalogue snapshots: infer shapes as messages arrive.
    bool inference_on = false;
    bool dirty = false;
};

/// The name with A-Z lower-cased and every other byte kept.
[[nodiscard]] std::string catalogue_fold(std::string_view name);

/// Finds or creates the entry; null when the producer's cap refuses a new undeclared name
/// (the cap diagnostic is queued once per producer).
CatalogueEntry* catalogue_record(RuntimeCatalogue& catalogue, std::string_view producer,
                                 CatalogueKind kind, std::string_view folded_name,
                                 std::string_view display_name, bool declared);

/// Records one message: counted and sampled always, merged into the shape only while
/// inference is on. A payload that is not JSON or too long never fails.
void catalogue_observe(RuntimeCatalogue& catalogue, std::string_view producer, CatalogueKind kind,
                       std::string_view display_name, std::string_view folded_name,
                       const SharedText& sender, std::string_view payload);

void catalogue_observe_name(RuntimeCatalogue& catalogue, std::string_view producer,
                            CatalogueKind kind, std::string_view name, const SharedText& sender,
                            std::string_view payload);

/// Records a published state name, without a count or a sample.
void catalogue_record_state_name(RuntimeCatalogue& catalogue, std::string_view producer,
                                 std::string_view name);

/// A loaded package declares the handle in its source: always admitted; the declaration's
/// spelling becomes the display name.
void catalogue_declare(RuntimeCatalogue& catalogue, std::string_view producer, CatalogueKind kind,
                       std::string_view name, std::optional<SharedText> export_name,
                       std::optional<SharedText> declared_text);

/// A script created the handle at run time; nothing when the cap refused the name.
void catalogue_confirm(RuntimeCatalogue& catalogue, std::string_view producer, CatalogueKind kind,
                       std::string_view name);

/// Before a rebuild of the scripts: every entry is neither declared nor confirmed.
void catalogue_reset_declarations(RuntimeCatalogue& catalogue);

/// Merges the retained samples that arrived while nobody watched.
void catalogue_catch_up(CatalogueEntry& entry);

/// The shape as a type-like text, e.g. `{ hp?: number; name?: string }` or `number | string`.
[[nodiscard]] std::string shape_to_text(const ShapeNode& shape);

} // namespace tarvex_core::session::runtime::catalogue
