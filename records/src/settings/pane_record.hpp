#pragma once

#include "json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex_records::settings {

namespace json = tarvex_platform::json;

enum class PaneKind {
    Terminal, ///< text with scrollback
    Widgets,  ///< hosts script-built widgets only
};

/// What a pane operation tells a script about one pane.
struct PaneInfo {
    /// The pane's name in its display case; pane names compare ignoring case.
    std::string name{};
    PaneKind kind = PaneKind::Terminal;
    /// The session's main pane, named "main".
    bool is_main = false;
    /// The name's interned id in this session's pane registry (0 for the main pane); none for
    /// a pane the registry could not look up, such as another session's.
    std::optional<std::uint32_t> name_id{};
    /// Whether the answering operation made the pane.
    bool created = false;

    bool operator==(const PaneInfo&) const = default;
};

/// {"name", "kind": "terminal" | "widgets", "isMain", "nameId": id or null, "created"}.
[[nodiscard]] json::Value pane_info_to_script_form(const PaneInfo& pane);

} // namespace tarvex_records::settings
