#pragma once

#include "automations/isolate_token.hpp"
#include "ops_state.hpp"
#include "runtime/extension.hpp"
#include "script_packages/capabilities.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace tarvex_engine {

using tarvex_core::session::runtime::SessionId;

inline constexpr std::string_view kOpsExtensionName = "tarvex_ops";
inline constexpr std::string_view kMapperExtensionName = "tarvex_mapper";
inline constexpr std::string_view kOpsEntrySpecifier = "ext:tarvex_ops/tarvex.ts";
inline constexpr std::string_view kMapperEntrySpecifier = "ext:tarvex_mapper/mapper.ts";

/// The JavaScript texts of the two own extensions' entry modules (TypeScript turned into
/// JavaScript at build time), 7-bit ASCII, importing only "ext:core/ops".
struct EntryModules {
    std::string ops_source;
    std::string mapper_source;
};

/// The GUI's further extensions (the widgets); called once for every isolate built. May be
/// empty.
using ExtensionFactory = std::function<std::vector<tarvex_jsrt::runtime::Extension>()>;

/// What every isolate's extensions share of the session and the engine. What the session refers
/// to outlives the engine; the cells are the engine's own.
struct EngineSharedHandles {
    SessionId session_id = 0;
    SharedScriptSession session;
    CurrentLineCell current_line;
    EventSubscriberMap event_subscribers;
    SingletonKeys singleton_keys;
    HomeIsolateTable home_isolates;
    EntryModules entries;
    ExtensionFactory extension_factory;
    SecretStore secrets{};
};

/// One isolate's extension list, its new callback table and its instance number.
struct IsolateExtensions {
    std::vector<tarvex_jsrt::runtime::Extension> extensions;
    CallbackTable callbacks;
    std::uint64_t instance = 0;
};

/// The extensions of one isolate, in order: `tarvex_ops`, `tarvex_mapper`, then the factory's.
/// Draws the isolate's instance number from the process-wide counter (the first is 1). Does not
/// fail. A sandboxed package's isolate passes its `reach`.
[[nodiscard]] IsolateExtensions build_script_extensions(
    const EngineSharedHandles& shared, tarvex_records::automations::IsolateId isolate,
    tarvex_records::script_packages::TarvexCapabilities grants, std::filesystem::path data_dir,
    std::shared_ptr<const InteropReach> reach = {});

/// The operations of `tarvex_ops` (94) and `tarvex_mapper` (60), in table order.
[[nodiscard]] std::span<const std::string_view> tarvex_ops_names();
[[nodiscard]] std::span<const std::string_view> tarvex_mapper_names();
/// The six mapper operations that answer with a promise.
[[nodiscard]] bool is_async_mapper_op(std::string_view name);

/// Every capability flag set: what the main isolate may do.
[[nodiscard]] tarvex_records::script_packages::TarvexCapabilities all_grants();

} // namespace tarvex_engine
