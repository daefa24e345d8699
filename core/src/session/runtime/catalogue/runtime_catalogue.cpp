/*
 * Keeps the per-producer record of interop names and infers a type-like shape from the JSON
 * payloads seen under them. Observing, declaring and confirming all go through `catalogue_record`,
 * which finds or creates the entry and applies the cap. Payloads reach an entry's shape through
 * `merge`, either at once while inference is on or later from the retained samples through
 * `catalogue_catch_up`. The gap between `count` and `inferred_count` tells how many messages the
 * shape has yet to take in. `shape_to_text` then turns the tree into text.
 */
#include "session/runtime/catalogue/runtime_catalogue.hpp"

#include "json/value.hpp"
#include "json/writer.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <chrono>

namespace tarvex_core::session::runtime::catalogue {

namespace json = tarvex_platform::json;

namespace {

// Charged for each new array-element node and, on top of the name's bytes, for each new property.
// With a budget of 8192 a shape can therefore never pass 512 such nodes.
constexpr std::uint64_t kNodeCost = 16;

// A clock set before 1970 gives 0 instead of wrapping round to a huge unsigned number.
std::uint64_t now_millis() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return millis > 0 ? static_cast<std::uint64_t>(millis) : 0;
}

// Folds one JSON value into the node, recursing into arrays and objects. `budget` is passed by
// reference, so the whole tree of an entry draws on one allowance, and nothing gives any of it
// back.
void merge(ShapeNode& node, const json::Value& value, std::uint64_t& budget) {
    if (const json::Array* elements = value.as_array()) {
        if (!node.items) {
            if (budget < kNodeCost) {
                node.items_truncated = true;
                return;
            }
            budget -= kNodeCost;
            node.items = std::make_unique<ShapeNode>();
        }
        // All elements share one node, so `[1,"a"]` records both number and string there. An empty
        // array still leaves an empty node, which later prints as `unknown[]`.
        for (const json::Value& element : *elements)
            merge(*node.items, element, budget);
        return;
    }
    if (const json::Object* members = value.as_object()) {
        // `objects` counts the objects merged into this node; a property whose `seen` stays below
        // it is optional.
        if (node.object_state == ObjectState::Never) {
            node.object_state = ObjectState::Complete;
            node.objects = 1;
        } else {
            ++node.objects;
        }
        for (const json::Member& member : *members) {
            if (auto found = node.properties.find(member.name); found != node.properties.end()) {
                merge(found->second.shape, member.value, budget);
                ++found->second.seen;
                continue;
            }
            // The name's length counts too, so a refused name does not end the loop: with 20 left,
            // `health` (6 + 16 = 22) is refused while `hp` (2 + 16 = 18) still fits. `Incomplete`
            // is never turned back into `Complete`.
            const std::uint64_t cost = member.name.size() + kNodeCost;
            if (budget < cost) {
                node.object_state = ObjectState::Incomplete;
                continue;
            }
            budget -= cost;
            ShapeNode::Property& property = node.properties[member.name];
            merge(property.shape, member.value, budget);
            // Starts at 1 however many objects came before. A property first met in the third
            // object has 1 of 3 and is shown with `?`.
            property.seen = 1;
        }
        return;
    }
    // Scalars cost no budget: the set holds at most these four words, and keeps them sorted for a
    // stable text.
    if (value.is_null()) {
        node.kinds.insert("null");
    } else if (value.as_bool()) {
        node.kinds.insert("boolean");
    } else if (value.as_string() != nullptr) {
        node.kinds.insert("string");
    } else {
        node.kinds.insert("number");
    }
}

void merge_payload(CatalogueEntry& entry, std::string_view payload) {
    auto value = json::parse(payload);
    // A payload that does not parse leaves the shape as it was; the caller has counted the message
    // regardless.
    if (value) merge(entry.shape, *value, entry.shape_budget);
}

// Only ASCII letters, digits, `_` and `$` pass, with no digit in front. Other keys, such as
// `max-hp`, are written as quoted JSON strings by `key_text`.
bool is_bare_key(std::string_view key) {
    if (key.empty() || (key.front() >= '0' && key.front() <= '9')) return false;
    for (char c : key) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '$';
        if (!word) return false;
    }
    return true;
}

std::string key_text(std::string_view key) {
    if (is_bare_key(key)) return std::string(key);
    json::Writer writer({.layout = json::Layout::Compact});
    writer.write_string(key);
    return *std::move(writer).finish();
}

std::string object_text(const ShapeNode& shape) {
    std::vector<std::string> items;
    for (const auto& [key, property] : shape.properties) {
        // Merging `{"hp":1}` and then `{"hp":2,"name":"x"}` gives `hp` 2 of 2 and `name` 1 of 2,
        // hence `{ hp: number; name?: string }`.
        items.push_back(key_text(key) + (property.seen < shape.objects ? "?" : "") + ": " +
                        shape_to_text(property.shape));
    }
    if (shape.object_state == ObjectState::Incomplete) items.emplace_back("...");
    if (items.empty()) return "{}";
    return fmt::format("{{ {} }}", fmt::join(items, "; "));
}

} // namespace

std::map<std::string, CatalogueEntry>& CatalogueProducer::table(CatalogueKind kind) {
    switch (kind) {
    case CatalogueKind::State:
        return state;
    case CatalogueKind::Event:
        return event;
    case CatalogueKind::Procedure:
        return procedure;
    }
    return state;
}

std::string catalogue_fold(std::string_view name) {
    return tarvex_platform::text::to_ascii_lowercase(name);
}

CatalogueEntry* catalogue_record(RuntimeCatalogue& catalogue, std::string_view producer_text,
                                 CatalogueKind kind, std::string_view folded_name,
                                 std::string_view display_name, bool declared) {
    CatalogueProducer& producer = catalogue.producers[std::string(producer_text)];
    auto& table = producer.table(kind);
    // A known name returns before the cap is checked, so a full producer keeps recording it. The
    // first display name stays, and nothing is marked dirty here.
    if (auto found = table.find(std::string(folded_name)); found != table.end()) {
        return &found->second;
    }
    // `entry_count` covers all three kinds and includes declared entries, so 512 declared handles
    // alone leave no room for an undeclared name.
    if (!declared && producer.entry_count >= kMaxUndeclaredEntries) {
        if (!producer.cap_warned) {
            producer.cap_warned = true;
            catalogue.pending_diagnostics.push_back(fmt::format(
                "[interop] {}: the session catalogue is full for this producer ({} entries), so "
                "new undeclared names are no longer catalogued (declared handles are always "
                "admitted, and existing entries keep recording). Hitting the cap usually means "
                "state keys, events, or messages are being minted dynamically without bound; "
                "publish under a fixed set of names.",
                producer_text, kMaxUndeclaredEntries));
        }
        return nullptr;
    }
    ++producer.entry_count;
    catalogue.dirty = true;
    CatalogueEntry& entry = table[std::string(folded_name)];
    entry.name = SharedText(display_name);
    // The pointer outlives later insertions, because `std::map` does not move its elements.
    return &entry;
}

void catalogue_observe(RuntimeCatalogue& catalogue, std::string_view producer, CatalogueKind kind,
                       std::string_view display_name, std::string_view folded_name,
                       const SharedText& sender, std::string_view payload) {
    const bool inference = catalogue.inference_on;
    CatalogueEntry* entry =
        catalogue_record(catalogue, producer, kind, folded_name, display_name, false);
    if (entry == nullptr) return;
    const bool too_long = payload.size() > kMaxSampleBytes;
    if (inference) {
        // Must run before `count` goes up. Otherwise the new message would count as missed
        // although its sample is not stored yet, and an older sample would be merged in its place.
        catalogue_catch_up(*entry);
        ++entry->count;
        if (!too_long) merge_payload(*entry, payload);
        // Set even when the payload was too long to merge, so that a later catch-up does not look
        // for it again.
        entry->inferred_count = entry->count;
    } else {
        ++entry->count;
    }
    auto sample = std::make_shared<CatalogueSample>();
    sample->payload =
        too_long ? std::string(tarvex_platform::text::truncate_utf8_bytes(payload, kMaxSampleBytes))
                 : std::string(payload);
    sample->sender = sender;
    sample->at = now_millis();
    sample->truncated = too_long;
    // Dropping the oldest first holds the queue at 20. A snapshot that shares the dropped sample
    // keeps it alive.
    if (entry->samples.size() == kMaxSamples) entry->samples.pop_front();
    entry->samples.push_back(std::move(sample));
    catalogue.dirty = true;
}

void catalogue_observe_name(RuntimeCatalogue& catalogue, std::string_view producer,
                            CatalogueKind kind, std::string_view name, const SharedText& sender,
                            std::string_view payload) {
    catalogue_observe(catalogue, producer, kind, name, catalogue_fold(name), sender, payload);
}

void catalogue_record_state_name(RuntimeCatalogue& catalogue, std::string_view producer,
                                 std::string_view name) {
    (void)catalogue_record(catalogue, producer, CatalogueKind::State, catalogue_fold(name), name,
                           false);
}

void catalogue_declare(RuntimeCatalogue& catalogue, std::string_view producer, CatalogueKind kind,
                       std::string_view name, std::optional<SharedText> export_name,
                       std::optional<SharedText> declared_text) {
    CatalogueEntry* entry =
        catalogue_record(catalogue, producer, kind, catalogue_fold(name), name, true);
    // Needs no null check: passing `declared` as true skips the only branch that returns null.
    entry->declared = true;
    entry->name = SharedText(name);
    entry->export_name = std::move(export_name);
    entry->declared_text = std::move(declared_text);
    catalogue.dirty = true;
}

void catalogue_confirm(RuntimeCatalogue& catalogue, std::string_view producer, CatalogueKind kind,
                       std::string_view name) {
    CatalogueEntry* entry =
        catalogue_record(catalogue, producer, kind, catalogue_fold(name), name, false);
    if (entry == nullptr) return;
    entry->confirmed = true;
    catalogue.dirty = true;
}

void catalogue_reset_declarations(RuntimeCatalogue& catalogue) {
    for (auto& [text, producer] : catalogue.producers) {
        for (auto* table : {&producer.state, &producer.event, &producer.procedure}) {
            for (auto& [name, entry] : *table) {
                // Only the two flags are cleared. Counts, samples, shapes and the last declared
                // texts stay, and so do the entries' places under the cap.
                entry.declared = false;
                entry.confirmed = false;
            }
        }
    }
    catalogue.dirty = true;
}

void catalogue_catch_up(CatalogueEntry& entry) {
    if (entry.inferred_count >= entry.count) return;
    const std::uint64_t missed = entry.count - entry.inferred_count;
    // Each counted message added one sample, so the missed ones sit at the end of the queue. With
    // `count` 30, `inferred_count` 27 and 20 samples, those at 17 to 19 are merged; with
    // `inferred_count` 5, 25 were missed and only the 20 retained can be.
    const std::size_t take =
        missed < entry.samples.size() ? static_cast<std::size_t>(missed) : entry.samples.size();
    for (std::size_t i = entry.samples.size() - take; i < entry.samples.size(); ++i) {
        const CatalogueSample& sample = *entry.samples[i];
        // A cut payload is no longer the whole JSON text, so it adds nothing to the shape.
        if (!sample.truncated) merge_payload(entry, sample.payload);
    }
    entry.inferred_count = entry.count;
}

std::string shape_to_text(const ShapeNode& shape) {
    std::vector<std::string> alternatives(shape.kinds.begin(), shape.kinds.end());
    if (shape.object_state != ObjectState::Never) alternatives.push_back(object_text(shape));
    if (shape.items) {
        const std::string items = shape_to_text(*shape.items);
        if (items == "unknown") {
            alternatives.emplace_back("unknown[]");
        } else if (items.find(" | ") != std::string::npos) {
            // Without the brackets `number | string[]` would read as a number or an array of
            // strings. The search looks at the whole text, so a union inside an object's property
            // brings the brackets too.
            alternatives.push_back("(" + items + ")[]");
        } else {
            alternatives.push_back(items + "[]");
        }
    }
    if (shape.items_truncated) alternatives.emplace_back("...");
    if (alternatives.empty()) return "unknown";
    return fmt::format("{}", fmt::join(alternatives, " | "));
}

} // namespace tarvex_core::session::runtime::catalogue
