#pragma once

#include "automations/callback_lease.hpp"
#include "automations/creator.hpp"
#include "server_config/automation_loading.hpp"
#include "session/connection/connection_generation.hpp"
#include "session/connection/received_line.hpp"
#include "session/line_operation.hpp"
#include "session/runtime/boxed.hpp"
#include "session/runtime/origin.hpp"
#include "session/runtime/pane_registry.hpp"
#include "session/styled_line.hpp"
#include "settings/script_settings.hpp"
#include "terminal_text/shared_text.hpp"
#include "uuid/uuid.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_core::session::connection {

// What a connection reports is only named here, so its change reaches only the code that
// makes or reads those reports.
struct ConnectionEvent;

} // namespace tarvex_core::session::connection

namespace tarvex_core::session::runtime {

using tarvex_records::automations::CallbackLease;
using tarvex_records::terminal_text::SharedText;

using connection::ConnectionGeneration;

/// A capture flag shared between an action and the alias or trigger callbacks it runs; owned
/// jointly by the queued actions that refer to it.
using SharedFlag = std::shared_ptr<std::atomic<bool>>;
using SharedTexts = std::shared_ptr<const std::vector<std::string>>;
using SharedLines = std::shared_ptr<const std::vector<SharedLine>>;
/// A map area's id.
using AreaId = tarvex_platform::uuid::Uuid;

/// A script function kept alive by the engine that made it; the id names it in that engine's
/// callback table.
struct ScriptFunctionRef {
    std::uint64_t id = 0;
    CallbackLease lease{};
    bool operator==(const ScriptFunctionRef&) const = default;
};

/// A match group or payload item: its text and an optional name.
using CallbackArgument = std::pair<std::string, std::optional<std::string>>;

enum class SplitDirection : std::uint8_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };

/// A requested pane size, in the GUI's units; each dimension optional.
struct PaneSize {
    std::optional<double> width;
    std::optional<double> height;
    bool operator==(const PaneSize&) const = default;
};

/// Where a pane echo or clear goes: a name id, or a name looked up for the isolate's owner.
struct PaneTarget {
    std::variant<PaneNameId, SharedText> pane;
    bool operator==(const PaneTarget&) const = default;
};

/// What one read of a connection brought (`received_chunk_text.hpp`): only named here, since
/// the actions hold it shared.
struct ReceivedChunkText;

namespace action {

struct Connect {
    SharedText host;
    SharedTexts masks;
    std::optional<SharedText> on_connect;
    std::uint16_t port = 0;
};
struct Disconnect {};
/// The four actions from a connection carry its generation, so the runtime can drop what a
/// replaced connection still reports.
struct ReceivedLine {
    SharedLine line;
    ConnectionGeneration generation;
};
struct PartialLine {
    SharedLine line;
    ConnectionGeneration generation;
    connection::PartialLineEnd end = connection::PartialLineEnd::ChunkEnd;
};
struct EndPartialLine {
    ConnectionGeneration generation;
    connection::PartialLineDrop drop = connection::PartialLineDrop::Removed;
};
struct CommitLine {
    SharedLine line;
};
struct CommitPartialLine {
    SharedLine line;
};
struct EditLine {
    LineOperation op;
    std::uint32_t line_number = 0;
};
struct CommandInput {
    SharedText text;
    /// Set for a click on a script's send link: the isolate that made the link, which must
    /// still be allowed to send.
    std::optional<IsolateId> link_isolate{};
};
struct SendRaw {
    SharedText text;
};
struct SendMasked {
    SharedText text;
    SharedTexts masks;
};
struct SendUnlessCaptured {
    SharedFlag captured;
    SharedText text;
};
struct ProcessCommand {
    SharedText text;
};
struct Echo {
    SharedText text;
    /// Set for a connection's own status lines, which go with the rest of a replaced
    /// connection's actions.
    std::optional<ConnectionGeneration> generation{};
    /// The engine's own notice, kept out of the session log, queued behind what a script
    /// queued before it.
    bool notice = false;
};
struct EchoStyled {
    SharedLines lines;
};
struct RunMatchCallback {
    std::shared_ptr<const std::vector<CallbackArgument>> matches;
    IsolateId isolate;
    std::uint64_t callback_id = 0;
    SharedFlag captured;
    std::uint32_t depth = 0;
};
struct CallScriptFunction {
    SharedTexts args;
    ScriptFunctionRef function;
    IsolateId isolate;
    std::uint64_t token_number = 0;
};
struct LinkClicked {
    IsolateId isolate;
    std::uint64_t token_number = 0;
    std::uint64_t callback_id = 0;
    std::uint32_t session_id = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};
/// As `RunMatchCallback`; the list holds the payload.
struct RunScriptCallback {
    std::shared_ptr<const std::vector<CallbackArgument>> payload;
    IsolateId isolate;
    std::uint64_t callback_id = 0;
    SharedFlag captured;
    std::uint32_t depth = 0;
    /// Keeps the function's slot until this call has run.
    CallbackLease lease{};
};
using CreateHotkey = tarvex_records::server_config::CreateHotkey;
struct RemoveHotkey {
    tarvex_records::automations::Creator creator;
    SharedText name;
    std::optional<IsolateId> isolate;
};
using CreateAlias = tarvex_records::server_config::CreateAlias;
struct CreateScriptAlias {
    tarvex_records::automations::Creator creator;
    SharedText name;
    SharedTexts patterns;
    ScriptFunctionRef handler;
    bool singleton = false;
    std::optional<std::uint64_t> fire_limit;
    std::optional<SharedText> source;
    IsolateId isolate;
};
using CreateTrigger = tarvex_records::server_config::CreateTrigger;
struct CreateScriptTrigger {
    tarvex_records::automations::Creator creator;
    SharedText name;
    SharedTexts patterns;
    SharedTexts raw_patterns;
    SharedTexts anti_patterns;
    ScriptFunctionRef handler;
    bool prompt = false;
    bool enabled = true;
    bool singleton = false;
    std::optional<std::uint64_t> fire_limit;
    std::optional<std::uint64_t> line_limit;
    std::optional<SharedText> source;
    IsolateId isolate;
};
struct SetAliasEnabled {
    tarvex_records::automations::Creator creator;
    SharedText name;
    IsolateId isolate;
    bool enabled = true;
};
struct SetTriggerEnabled {
    tarvex_records::automations::Creator creator;
    SharedText name;
    IsolateId isolate;
    bool enabled = true;
};
struct RemoveAlias {
    tarvex_records::automations::Creator creator;
    SharedText name;
    IsolateId isolate;
};
struct RemoveTrigger {
    tarvex_records::automations::Creator creator;
    SharedText name;
    IsolateId isolate;
};
struct HotkeyPressed {
    std::uint64_t hotkey_id = 0;
};
struct MapRoom {
    std::optional<std::int32_t> room_number;
    AreaId area;
};
struct MapAreaUsed {
    AreaId area;
};
struct MapRescueOffer {
    std::optional<SharedText> name;
    AreaId area;
    std::optional<AreaId> linked_area;
};
struct MapAreaNotice {
    AreaId area;
};
struct PaneCreated {
    PaneEntry pane;
    /// 0 when the reference name names no pane.
    PaneId reference_pane = kMainPaneId;
    SplitDirection direction = SplitDirection::Right;
    PaneSize size{};
};
struct PaneClosed {
    PaneId pane = kMainPaneId;
};
struct PaneChanged {
    PaneEntry pane;
};
struct SweepPanes {};
struct RemotePaneSplit {
    PaneOwner owner;
    SharedText name;
    PaneKind kind = PaneKind::Terminal;
    std::optional<TitleBarSpec> title_bar;
    SharedText reference_pane;
    SplitDirection direction = SplitDirection::Right;
    PaneSize size{};
};
struct RemotePaneClose {
    SharedText name;
    IsolateId isolate;
};
struct PaneEcho {
    PaneTarget target;
    SharedText text;
    IsolateId isolate;
};
struct PaneEchoStyled {
    SharedLines lines;
    PaneTarget target;
    IsolateId isolate;
};
struct PaneClear {
    PaneTarget target;
    /// Whose panes a name means: the isolate that asked.
    IsolateId isolate;
};
struct SettingsChanged {
    SharedText command_separator;
    SharedText raw_line_prefix;
    std::shared_ptr<const tarvex_records::settings::ScriptSettings> script_settings;
    bool logging_enabled = true;
};
struct FlushOutput {};
struct Connected {
    ConnectionGeneration generation;
};
struct Disconnected {
    ConnectionGeneration generation;
};
struct GmcpReceived {
    SharedText package;
    std::optional<SharedText> data;
};
struct GmcpEnabled {};
struct GmcpDisabled {};
struct GmcpSend {
    SharedText package;
    std::optional<SharedText> data;
};
struct GmcpEnableModule {
    SharedText module;
    IsolateId isolate;
    std::uint32_t version = 1;
};
struct GmcpDisableModule {
    SharedText module;
    IsolateId isolate;
};
struct GmcpMergeKeys {
    SharedTexts keys;
};
/// The subnegotiation bytes as received; not necessarily UTF-8.
struct MsdpReceived {
    std::shared_ptr<const std::string> data;
};
struct MsdpEnabled {};
struct MsdpDisabled {};
struct Reload {};
struct Close {};
struct Nop {};
/// The server started (true) or stopped echoing: typed lines are then secrets, neither echoed,
/// logged nor kept among the recent lines.
struct PasswordMode {
    bool on = false;
    ConnectionGeneration generation;
};
/// The text of one read of the connection, processed as one action: its pieces in order, each
/// line's triggers, listeners and their follow-ups before the next line. Shared, not copied,
/// by copies of the action; only the one that processes it changes it (its budget share, the
/// lines it takes out).
struct ReceivedChunk {
    std::shared_ptr<ReceivedChunkText> text;
    ConnectionGeneration generation;
};

} // namespace action

/// The kinds of `RuntimeAction`. Positions are stable: new kinds go at the end. Kinds much
/// larger than the rest, all rarely sent, are boxed, so every action queued or sent stays
/// small; `action_if` finds a kind whether it is boxed or not.
using RuntimeActionKinds = std::variant<
    action::Connect, action::Disconnect, action::ReceivedLine, action::PartialLine,
    action::EndPartialLine, action::CommitLine, action::CommitPartialLine, action::EditLine,
    action::CommandInput, action::SendRaw, action::SendMasked, action::SendUnlessCaptured,
    action::ProcessCommand, action::Echo, action::EchoStyled, Boxed<action::RunMatchCallback>,
    Boxed<action::CallScriptFunction>, action::LinkClicked, Boxed<action::RunScriptCallback>,
    Boxed<action::CreateHotkey>, Boxed<action::RemoveHotkey>, Boxed<action::CreateAlias>,
    Boxed<action::CreateScriptAlias>, Boxed<action::CreateTrigger>,
    Boxed<action::CreateScriptTrigger>, Boxed<action::SetAliasEnabled>,
    Boxed<action::SetTriggerEnabled>, Boxed<action::RemoveAlias>, Boxed<action::RemoveTrigger>,
    action::HotkeyPressed, action::MapRoom, action::MapAreaUsed, action::MapRescueOffer,
    action::MapAreaNotice, Boxed<action::PaneCreated>, action::PaneClosed, action::PaneChanged,
    action::SweepPanes, Boxed<action::RemotePaneSplit>, action::RemotePaneClose,
    Boxed<action::PaneEcho>, Boxed<action::PaneEchoStyled>, action::PaneClear,
    action::SettingsChanged, action::FlushOutput, action::Connected, action::Disconnected,
    action::GmcpReceived, action::GmcpEnabled, action::GmcpDisabled, action::GmcpSend,
    action::GmcpEnableModule, action::GmcpDisableModule, action::GmcpMergeKeys,
    action::MsdpReceived, action::MsdpEnabled, action::MsdpDisabled, action::Reload, action::Close,
    action::Nop, action::PasswordMode, action::ReceivedChunk>;

/// Everything a session's runtime is asked to do, by the GUI, its connection, its scripts and
/// other sessions: a variant of the kinds above. Copying, moving and destroying one are defined
/// once, in its source file, because instantiating them for this many kinds costs every file
/// that does it many seconds of compiling.
struct RuntimeAction : RuntimeActionKinds {
    using RuntimeActionKinds::RuntimeActionKinds;
    using RuntimeActionKinds::operator=;

    RuntimeAction() = default;
    RuntimeAction(const RuntimeAction& other);
    RuntimeAction(RuntimeAction&& other) noexcept;
    RuntimeAction& operator=(const RuntimeAction& other);
    RuntimeAction& operator=(RuntimeAction&& other) noexcept;
    ~RuntimeAction();
};

namespace detail {

template <typename T, typename Variant> struct IsAlternative;
template <typename T, typename... Kinds>
struct IsAlternative<T, std::variant<Kinds...>>
    : std::bool_constant<(std::is_same_v<T, Kinds> || ...)> {};

} // namespace detail

/// The action of kind `T` that `action` holds, boxed or not; null when it holds another kind.
template <typename T> [[nodiscard]] T* action_if(RuntimeAction& action) {
    if constexpr (detail::IsAlternative<T, RuntimeActionKinds>::value) {
        return std::get_if<T>(&action);
    } else {
        auto* boxed = std::get_if<Boxed<T>>(&action);
        return boxed ? &**boxed : nullptr;
    }
}
template <typename T> [[nodiscard]] const T* action_if(const RuntimeAction& action) {
    if constexpr (detail::IsAlternative<T, RuntimeActionKinds>::value) {
        return std::get_if<T>(&action);
    } else {
        const auto* boxed = std::get_if<Boxed<T>>(&action);
        return boxed ? &**boxed : nullptr;
    }
}

/// The runtime action a connection's event becomes, tagged with its generation where the
/// runtime checks it.
[[nodiscard]] RuntimeAction runtime_action_from_connection(connection::ConnectionEvent event);

/// Whether the action calls into the scripts that queued it, so a reload drops it.
[[nodiscard]] bool calls_into_scripts(const RuntimeAction& action);

/// The action's name, such as "CommandInput"; for log lines.
[[nodiscard]] std::string_view runtime_action_name(const RuntimeAction& action);

} // namespace tarvex_core::session::runtime
