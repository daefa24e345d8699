/*
 * Keeps the panes of a session in linked maps: owner and folded name lead to a name id, the name
 * id to the live pane id, and that to the entry. Splitting a new pane fills the whole chain, while
 * closing or sweeping cuts it after the name id, so the same name split later gets a new pane id
 * under its old name id. A reload raises the claim generation, lets the scripts split their panes
 * again, then sweeps those whose claim is still older. Entries are handed out as copies, so a
 * caller's copy does not follow later changes.
 */
#include "session/runtime/pane_registry.hpp"

#include "text/utf8.hpp"

#include <fmt/format.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

namespace tarvex_core::session::runtime {

namespace {

namespace text = tarvex_platform::text;

constexpr std::size_t kMaxNameChars = 64;
constexpr std::string_view kMainName = "main";
// The member names of the scripts' pane object; "then" keeps it from being taken for a promise.
constexpr std::array<std::string_view, 4> kReservedNames = {"get", "list", "exists", "then"};

// Folds a name for use in keys, so "Chat" and "CHAT" both become "chat" and mean one pane. If ICU
// fails, the name is used as it stands and then matches only its exact spelling.
std::string fold_name(std::string_view name) {
    std::string folded;
    icu::StringByteSink<std::string> sink(&folded, static_cast<int32_t>(name.size()));
    UErrorCode status = U_ZERO_ERROR;
    // The root locale: the standard mapping, final sigma included, no language rules.
    icu::CaseMap::utf8ToLower("", 0,
                              icu::StringPiece(name.data(), static_cast<int32_t>(name.size())),
                              sink, nullptr, status);
    if (U_FAILURE(status)) return std::string(name);
    return folded;
}

// Covers U+0000 to U+001F and U+007F to U+009F. It must be given decoded code points, not bytes:
// "É" is the bytes C3 89 in UTF-8, and 89 alone would fall in the range.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Answers why the name is refused, or nothing when it is acceptable. The length is counted in code
// points, so 64 times "é" passes although it takes 128 bytes. Sequences that do not decode count
// towards the length but are not refused for that.
std::optional<std::string> name_problem(std::string_view name) {
    if (name.empty()) return "name is empty";
    std::size_t chars = 0;
    for (std::size_t offset = 0; offset < name.size();) {
        const auto decoded = text::decode_utf8(name, offset);
        if (decoded.valid && is_control(decoded.code_point)) {
            return "name contains control characters";
        }
        offset += decoded.length;
        ++chars;
    }
    if (chars > kMaxNameChars) return "name is longer than 64 characters";
    return std::nullopt;
}

std::expected<void, PaneError> check_name(std::string_view name) {
    if (auto problem = name_problem(name)) {
        return std::unexpected(PaneError{PaneError::InvalidName{std::move(*problem)}});
    }
    return {};
}

// True only when the policy really changes; an absent or equal `title_bar` leaves the pane alone.
// `split` reports the result as `changed`.
bool apply_title_bar(PaneEntry& pane, std::optional<TitleBarSpec> title_bar) {
    if (!title_bar || *title_bar == pane.title_bar) return false;
    pane.title_bar = *title_bar;
    return true;
}

} // namespace

// Isolates that are not packages all get the same empty owner, so they share one set of pane
// names.
PaneOwner pane_owner_of(const IsolateId& isolate) {
    const auto* package = std::get_if<IsolateId::Package>(&isolate.value);
    if (package == nullptr) return PaneOwner{};
    return PaneOwner{std::pair{package->owner, package->name}};
}

std::string pane_error_display(const PaneError& error) {
    // `std::visit` needs an overload for each alternative, so a new kind of error does not compile
    // until it has a message here.
    struct Display {
        std::string operator()(const PaneError::InvalidName& e) const {
            return "invalid pane name: " + e.reason;
        }
        std::string operator()(const PaneError::ReservedName& e) const {
            return fmt::format("'{}' is a reserved pane name", e.name);
        }
        std::string operator()(const PaneError::CapExceeded&) const {
            return fmt::format("pane cap exceeded: at most {} non-main panes per session",
                               kMaxExtraPanes);
        }
        std::string operator()(const PaneError::KindMismatch& e) const {
            return fmt::format("pane '{}' already exists with a different kind", e.name);
        }
        std::string operator()(const PaneError::MainPaneNotClosable&) const {
            return "the main pane cannot be closed";
        }
        std::string operator()(const PaneError::NotFound& e) const {
            return fmt::format("no pane named '{}'", e.name);
        }
    };
    return std::visit(Display{}, error.value);
}

// The factor 31 makes the order of the package's two parts count, so swapping them normally gives
// another hash. Collisions are harmless, as `PaneKey` equality decides.
std::size_t PaneRegistry::PaneKeyHash::operator()(const PaneKey& key) const {
    const std::hash<std::string_view> hash;
    std::size_t seed = hash(key.folded_name);
    if (key.owner.package) {
        seed ^= hash(key.owner.package->first.view()) * 31 + hash(key.owner.package->second.view());
    }
    return seed;
}

// The main pane takes pane id 0 and name id 0, which is why both counters start at 1. It gets no
// claim because the sweep skips it.
PaneRegistry::PaneRegistry() {
    panes_.emplace(kMainPaneId, PaneEntry{.owner = {},
                                          .name = SharedText(kMainName),
                                          .id = kMainPaneId,
                                          .name_id = 0,
                                          .kind = PaneKind::Terminal,
                                          .is_main = true,
                                          .title_bar = TitleBarSpec::Normal});
    names_.emplace(PaneKey{{}, std::string(kMainName)}, 0);
    name_ids_.emplace(0, kMainPaneId);
}

// A key found in `names_` but without a live id belongs to a pane that was closed or swept.
std::optional<PaneId> PaneRegistry::live_pane(const PaneKey& key) const {
    const auto name = names_.find(key);
    if (name == names_.end()) return std::nullopt;
    const auto pane = name_ids_.find(name->second);
    if (pane == name_ids_.end()) return std::nullopt;
    return pane->second;
}

std::expected<SplitOutcome, PaneError> PaneRegistry::split(const PaneOwner& owner,
                                                           std::string_view name, PaneKind kind,
                                                           std::optional<TitleBarSpec> title_bar) {
    if (auto checked = check_name(name); !checked) return std::unexpected(checked.error());
    PaneKey key{owner, fold_name(name)};
    // The folded name is compared, so "List" is refused as well as "list".
    if (std::ranges::find(kReservedNames, key.folded_name) != kReservedNames.end()) {
        return std::unexpected(PaneError{PaneError::ReservedName{std::string(name)}});
    }
    // Handled before the lookup by owner, so a package asking for "main" gets the session's main
    // pane and not one of its own.
    if (key.folded_name == kMainName) {
        if (kind != PaneKind::Terminal) {
            return std::unexpected(PaneError{PaneError::KindMismatch{std::string(name)}});
        }
        const bool changed = apply_title_bar(main_pane(), title_bar);
        return SplitOutcome{main_pane(), false, changed};
    }
    if (const auto live = live_pane(key)) {
        PaneEntry& pane = panes_.at(*live);
        // Checked before the claim is renewed: a split with the wrong kind does not save the pane
        // from the next sweep.
        if (pane.kind != kind) {
            return std::unexpected(PaneError{PaneError::KindMismatch{std::string(name)}});
        }
        claims_[*live] = claim_generation_;
        const bool changed = apply_title_bar(pane, title_bar);
        return SplitOutcome{pane, false, changed};
    }

    const auto known = names_.find(key);
    // An exhausted id counter is treated like a full session: ids are never reused.
    const bool ids_left =
        next_pane_id_ < std::numeric_limits<PaneId>::max() &&
        (known != names_.end() || next_name_id_ < std::numeric_limits<PaneNameId>::max());
    // `panes_` includes the main pane, so 17 entries mean 16 extra panes and the next one is
    // refused. This comes before either counter moves, so a refused split uses up no id.
    if (panes_.size() > kMaxExtraPanes || !ids_left) {
        return std::unexpected(PaneError{PaneError::CapExceeded{}});
    }
    const PaneNameId name_id = known != names_.end() ? known->second : next_name_id_++;
    const PaneId id = next_pane_id_++;
    PaneEntry entry{.owner = owner,
                    .name = SharedText(name),
                    .id = id,
                    .name_id = name_id,
                    .kind = kind,
                    .is_main = false,
                    .title_bar = title_bar.value_or(TitleBarSpec::Normal)};
    // Does nothing when the key is already known, which keeps its name id. The insertion may
    // rehash and `key` is moved from, so neither `known` nor `key` is used after this.
    names_.emplace(std::move(key), name_id);
    name_ids_[name_id] = id;
    claims_[id] = claim_generation_;
    panes_.emplace(id, entry);
    return SplitOutcome{std::move(entry), true, false};
}

// In a fresh registry, splitting "chat" gives pane 1 with name id 1; after closing it, splitting
// "chat" again gives pane 2, still with name id 1. The name is not validated here: a malformed one
// is simply not found.
std::expected<PaneId, PaneError> PaneRegistry::close(const PaneOwner& owner,
                                                     std::string_view name) {
    PaneKey key{owner, fold_name(name)};
    if (key.folded_name == kMainName) {
        return std::unexpected(PaneError{PaneError::MainPaneNotClosable{}});
    }
    const auto live = live_pane(key);
    if (!live || !panes_.contains(*live)) {
        return std::unexpected(PaneError{PaneError::NotFound{std::string(name)}});
    }
    remove(*live);
    return *live;
}

std::optional<PaneEntry> PaneRegistry::resolve(const PaneOwner& owner,
                                               std::string_view name) const {
    PaneKey key{owner, fold_name(name)};
    if (key.folded_name == kMainName) return panes_.at(kMainPaneId);
    const auto live = live_pane(key);
    if (!live) return std::nullopt;
    const auto pane = panes_.find(*live);
    if (pane == panes_.end()) return std::nullopt;
    return pane->second;
}

// A name id outlives its pane: it resolves to nothing while the name is closed and to the new pane
// once it is split again. No owner is checked.
std::optional<PaneEntry> PaneRegistry::resolve_name_id(PaneNameId name_id) const {
    const auto live = name_ids_.find(name_id);
    if (live == name_ids_.end()) return std::nullopt;
    const auto pane = panes_.find(live->second);
    if (pane == panes_.end()) return std::nullopt;
    return pane->second;
}

std::vector<PaneEntry> PaneRegistry::list(const PaneOwner& owner) const {
    std::vector<PaneEntry> visible;
    for (const auto& [id, entry] : panes_) {
        if (entry.is_main || entry.owner == owner) visible.push_back(entry);
    }
    // The map has no order of its own, so the ascending ids come from this sort.
    std::ranges::sort(visible, {}, &PaneEntry::id);
    return visible;
}

// If the generation goes from 3 to 4, a pane split again is claimed at 4 and stays, while one
// still at 3 goes. The ids are collected first because removing an entry inside the loop would
// invalidate its iterator.
std::vector<PaneId> PaneRegistry::sweep_unclaimed() {
    std::vector<PaneId> unclaimed;
    for (const auto& [id, entry] : panes_) {
        if (entry.is_main) continue;
        const auto claim = claims_.find(id);
        // A pane without a claim counts as claimed at 0, so it goes once the generation has been
        // raised at all.
        const std::uint64_t claimed_at = claim == claims_.end() ? 0 : claim->second;
        if (claimed_at < claim_generation_) unclaimed.push_back(id);
    }
    std::ranges::sort(unclaimed);
    for (const PaneId id : unclaimed)
        remove(id);
    return unclaimed;
}

// Touches only `panes_`; names, name ids and claims stay as they were.
std::optional<PaneEntry> PaneRegistry::insert(PaneId id, PaneEntry entry) {
    // `entry` is passed as an lvalue and copied, so it is still whole for the exchange when the id
    // is taken.
    auto [slot, inserted] = panes_.try_emplace(id, entry);
    if (inserted) return std::nullopt;
    return std::exchange(slot->second, std::move(entry));
}

// `names_` is left alone so that the key keeps its name id. The entry goes last because its
// `name_id` is needed to cut the link; an unknown id is ignored.
void PaneRegistry::remove(PaneId id) {
    const auto pane = panes_.find(id);
    if (pane == panes_.end()) return;
    name_ids_.erase(pane->second.name_id);
    claims_.erase(id);
    panes_.erase(pane);
}

} // namespace tarvex_core::session::runtime
