#pragma once

#include "session/runtime/origin.hpp"
#include "settings/pane_record.hpp"
#include "terminal_text/shared_text.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_core::session::runtime {

using tarvex_records::terminal_text::SharedText;

using tarvex_records::settings::PaneKind;

/// A session-wide pane id; the main pane is 0 and ids are never reused within a session.
using PaneId = std::int32_t;
/// The interned id of a (owner, folded name) key; kept for the registry's life.
using PaneNameId = std::int32_t;

inline constexpr PaneId kMainPaneId = 0;
inline constexpr std::size_t kMaxExtraPanes = 16;

/// The package that owns a pane, from the splitting isolate; none for the main isolate.
struct PaneOwner {
    std::optional<std::pair<SharedText, SharedText>> package;
    bool operator==(const PaneOwner&) const = default;
};

/// The owner of panes split by scripts of `isolate`.
[[nodiscard]] PaneOwner pane_owner_of(const IsolateId& isolate);

enum class TitleBarSpec { Normal, AlwaysShow };

struct PaneEntry {
    PaneOwner owner;
    /// The name as first split, in its display case.
    SharedText name;
    PaneId id = kMainPaneId;
    PaneNameId name_id = 0;
    PaneKind kind = PaneKind::Terminal;
    bool is_main = false;
    TitleBarSpec title_bar = TitleBarSpec::Normal;
    bool operator==(const PaneEntry&) const = default;
};

struct SplitOutcome {
    PaneEntry pane;
    /// The split made the pane.
    bool created = false;
    /// The split changed the title-bar policy of an existing pane.
    bool changed = false;
    bool operator==(const SplitOutcome&) const = default;
};

struct PaneError {
    struct InvalidName {
        std::string reason;
    };
    struct ReservedName {
        std::string name;
    };
    struct CapExceeded {};
    struct KindMismatch {
        std::string name;
    };
    struct MainPaneNotClosable {};
    struct NotFound {
        std::string name;
    };
    using Variant = std::variant<InvalidName, ReservedName, CapExceeded, KindMismatch,
                                 MainPaneNotClosable, NotFound>;
    Variant value;
};

/// The message shown to a script, e.g. "no pane named 'chat'".
[[nodiscard]] std::string pane_error_display(const PaneError& error);

/// The panes of one session: the main pane (id 0, "main") and at most 16 that scripts split off
/// by name. Names are compared after full Unicode lower-casing, per owning package. Lives on the
/// session's runtime thread for the whole session, across script reloads; not thread-safe.
class PaneRegistry {
public:
    PaneRegistry();

    /// Gets or creates the pane `name` of `owner`. An absent `title_bar` keeps the pane's policy
    /// (normal for a new pane). A live pane is claimed for the current generation. A failure
    /// changes nothing.
    [[nodiscard]] std::expected<SplitOutcome, PaneError>
    split(const PaneOwner& owner, std::string_view name, PaneKind kind,
          std::optional<TitleBarSpec> title_bar);
    /// Closes the pane and answers its id; the key keeps its name id.
    [[nodiscard]] std::expected<PaneId, PaneError> close(const PaneOwner& owner,
                                                         std::string_view name);
    /// The pane `name` stands for with `owner` ("main" for every owner); the name is not checked.
    [[nodiscard]] std::optional<PaneEntry> resolve(const PaneOwner& owner,
                                                   std::string_view name) const;
    [[nodiscard]] std::optional<PaneEntry> resolve_name_id(PaneNameId name_id) const;
    [[nodiscard]] bool contains(PaneId id) const { return panes_.contains(id); }
    [[nodiscard]] std::size_t size() const { return panes_.size(); }
    /// The main pane and `owner`'s panes, ascending by id.
    [[nodiscard]] std::vector<PaneEntry> list(const PaneOwner& owner) const;
    /// Removes every non-main pane not claimed since the last `raise_claim_generation`, and
    /// answers their ids in ascending order.
    std::vector<PaneId> sweep_unclaimed();
    /// Called before scripts are rebuilt: panes not split again before the sweep go.
    void raise_claim_generation() { ++claim_generation_; }
    /// Inserts or replaces the entry under `id`, answering the replaced one.
    std::optional<PaneEntry> insert(PaneId id, PaneEntry entry);

private:
    struct PaneKey {
        PaneOwner owner;
        std::string folded_name;
        bool operator==(const PaneKey&) const = default;
    };
    struct PaneKeyHash {
        [[nodiscard]] std::size_t operator()(const PaneKey& key) const;
    };

    [[nodiscard]] std::optional<PaneId> live_pane(const PaneKey& key) const;
    [[nodiscard]] PaneEntry& main_pane() { return panes_.at(kMainPaneId); }
    void remove(PaneId id);

    std::unordered_map<PaneId, PaneEntry> panes_;
    std::unordered_map<PaneKey, PaneNameId, PaneKeyHash> names_;
    std::unordered_map<PaneNameId, PaneId> name_ids_;
    std::unordered_map<PaneId, std::uint64_t> claims_;
    std::uint64_t claim_generation_ = 0;
    PaneId next_pane_id_ = 1;
    PaneNameId next_name_id_ = 1;
};

} // namespace tarvex_core::session::runtime
