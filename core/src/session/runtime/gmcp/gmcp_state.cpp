/*
 * Keeps a session's GMCP bookkeeping and builds the Core.Supports frames that follow from scripts'
 * module requests. The frames are returned as text for the caller to send, and an empty string
 * means there is nothing to send. Requests made while GMCP is off are still recorded, so that
 * gmcp_send_supported_modules can list them together later. Module names and merge keys are
 * lower-cased before they reach their containers; a key put in any other way would not be found.
 */
#include "session/runtime/gmcp/gmcp_state.hpp"

#include "json/writer.hpp"
#include "session/connection/subnegotiation_writers.hpp"
#include "text/ascii.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tarvex_core::session::runtime::gmcp {

namespace {

namespace json = tarvex_platform::json;
using tarvex_platform::text::to_ascii_lowercase;

std::string supports_frame(std::string_view message, std::span<const std::string> texts) {
    std::string frame;
    connection::gmcp_send_message(message, json_string_list_text(texts), frame);
    return frame;
}

bool has_enabler(const GmcpModuleSupport& module, const IsolateId& isolate) {
    return std::ranges::find(module.enablers, isolate) != module.enablers.end();
}

} // namespace

GmcpState gmcp_runtime_state_new(SharedGmcpEnabled enabled) {
    GmcpState state;
    state.enabled = std::move(enabled);
    return state;
}

void gmcp_state_enable(GmcpState& state, store::SessionStore& store) {
    state.enabled.set(true);
    // Goes together with the store reset below, so no payload parsed before the reset stays cached
    // beside the emptied data.
    gmcp_table_clear(state);
    // A refused reset leaves the earlier data readable, which is all that can be done.
    (void)store::store_write(store, Origin{Origin::Protocol{ProtocolKind::Gmcp}}, {},
                             json::Object{}, IsolateId{}, 0);
}

bool gmcp_state_disable(GmcpState& state) {
    gmcp_table_clear(state);
    // Read before the flag is cleared, since the result reports the earlier value; a second call
    // in a row returns false.
    const bool was_on = state.enabled.get();
    state.enabled.set(false);
    return was_on;
}

void gmcp_table_clear(GmcpState& state) { state.payload_cache.clear(); }

void gmcp_state_reset_for_reload(GmcpState& state) {
    // Names and versions stay: a module at version 3 that is enabled again at 1 is still announced
    // as 3.
    for (auto& [key, module] : state.module_supports)
        module.enablers.clear();
}

std::string gmcp_send_supported_modules(const GmcpState& state) {
    // The views and pointers refer into module_supports, which must not change while this list is
    // in use. The map has no order of its own, hence the sort.
    std::vector<std::pair<std::string_view, const GmcpModuleSupport*>> enabled;
    for (const auto& [key, module] : state.module_supports) {
        if (!module.enablers.empty()) enabled.emplace_back(key, &module);
    }
    if (enabled.empty()) return {};
    std::ranges::sort(enabled, {}, [](const auto& entry) { return entry.first; });

    std::vector<std::string> texts;
    for (const auto& [key, module] : enabled) {
        for (std::string& text :
             gmcp_module_spec_list(state, module->display_name, module->version)) {
            // Modules can share parents: "Char.Items" and "Char.Skills" both yield "Char 1", which
            // is listed once. Whole texts are compared, so a different spelling or version counts
            // as another entry.
            if (std::ranges::find(texts, text) == texts.end()) texts.push_back(std::move(text));
        }
    }
    return supports_frame("Core.Supports.Add", texts);
}

std::string gmcp_supports_add(GmcpState& state, const IsolateId& isolate, std::string_view module,
                              std::uint32_t version) {
    auto [found, created] = state.module_supports.try_emplace(to_ascii_lowercase(module));
    GmcpModuleSupport& entry = found->second;
    if (created) entry.display_name = std::string(module);

    // This and the old version are taken before the entry changes, because the test below compares
    // against them. A first request at version 1 gives a frame, a second isolate at 1 gives none,
    // and a later request at 2 gives one again.
    const bool had_no_enablers = entry.enablers.empty();
    if (!has_enabler(entry, isolate)) entry.enablers.push_back(isolate);
    const std::uint32_t old_version = entry.version;
    entry.version = std::max(old_version, version);

    if (!state.enabled.get() || !(had_no_enablers || version > old_version)) return {};
    return supports_frame("Core.Supports.Add",
                          gmcp_module_spec_list(state, entry.display_name, entry.version));
}

std::string gmcp_supports_remove(GmcpState& state, const IsolateId& isolate,
                                 std::string_view module) {
    auto found = state.module_supports.find(to_ascii_lowercase(module));
    if (found == state.module_supports.end()) return {};
    GmcpModuleSupport& entry = found->second;
    // The entry outlives its last enabler, so its version still counts in later requests and as a
    // parent's version.
    std::erase(entry.enablers, isolate);
    if (!entry.enablers.empty() || !state.enabled.get()) return {};
    const std::string name[] = {entry.display_name};
    return supports_frame("Core.Supports.Remove", name);
}

void gmcp_add_merge_keys(GmcpState& state, std::span<const std::string> names) {
    for (const std::string& name : names)
        state.merge_keys.insert(to_ascii_lowercase(name));
}

GmcpSendCheck gmcp_check_enabled_for_send(GmcpState& state) {
    if (state.enabled.get()) return {.send = true, .notice = std::nullopt};
    // Later refusals come back with send false and no notice.
    if (state.send_notice_shown) return {};
    state.send_notice_shown = true;
    return {.notice = std::string(kSendRefusedNotice)};
}

std::vector<std::string> gmcp_module_spec_list(const GmcpState& state, std::string_view module,
                                               std::uint32_t version) {
    std::vector<std::string> texts;
    // Each dot ends one parent, outermost first: "IRE.Rift.Extra" gives "IRE" and then "IRE.Rift".
    // A name without dots skips the loop.
    for (std::size_t dot = module.find('.'); dot != std::string_view::npos;
         dot = module.find('.', dot + 1)) {
        const std::string_view prefix = module.substr(0, dot);
        auto parent = state.module_supports.find(to_ascii_lowercase(prefix));
        const std::uint32_t parent_version =
            parent == state.module_supports.end() ? 1 : parent->second.version;
        texts.push_back(fmt::format("{} {}", prefix, parent_version));
    }
    texts.push_back(fmt::format("{} {}", module, version));
    return texts;
}

std::string json_string_list_text(std::span<const std::string> texts) {
    json::Writer writer({.layout = json::Layout::Compact});
    writer.begin_array();
    for (const std::string& text : texts)
        writer.write_string(text);
    writer.end_array();
    auto written = std::move(writer).finish();
    // If the writer reports an error, the caller still gets a valid, empty JSON array.
    return written ? std::move(*written) : std::string("[]");
}

} // namespace tarvex_core::session::runtime::gmcp
