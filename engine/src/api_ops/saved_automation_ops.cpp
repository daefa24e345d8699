/*
 * Lets the user's own scripts list, read, delete and save the aliases, triggers and hotkeys kept
 * in files, and brings running sessions in line with each change. The ops are templates over a
 * kind's map type, and `SavedKind` ties that type to its file and its two runtime actions. An op
 * that touches a file first checks the calling isolate, then loads or updates the file found by
 * the session's home folder and server name. After a written change the server's other sessions
 * are sent a reload, while the calling session queues one add or remove action for itself.
 */
#include "api_ops/saved_automation_ops.hpp"

#include "api_ops/op_frame.hpp"
#include "api_values/script_forms.hpp"
#include "automations/aliases.hpp"
#include "automations/automation_file.hpp"
#include "automations/hotkeys.hpp"
#include "automations/triggers.hpp"
#include "convert/described_enum.hpp"
#include "convert/value_converter.hpp"
#include "ops/op_binding.hpp"
#include "script_packages/package_names.hpp"
#include "session/registry/session_registry.hpp"

#include <v8.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Scripts hand saved definitions over as plain objects; only the named members are read, an
// undefined member is absent, and a flag is set only by `true`.
namespace tarvex_jsrt::convert {

// The strings are the member names scripts must use, so renaming one breaks scripts without
// breaking the build. An alias is converted straight into its stored definition, with no helper
// form between.
template <> struct RecordTraits<tarvex_records::automations::AliasDefinition> {
    using A = tarvex_records::automations::AliasDefinition;
    static constexpr auto fields = std::make_tuple(
        field("pattern", &A::pattern), field("script", &A::script), field("package", &A::package),
        field("enabled", &A::enabled, Presence::Defaulted),
        field("language", &A::language, Presence::Defaulted));
};

// The form scripts write a trigger in, with single and plural members for each sort of pattern. It
// is not what the file keeps: `op_save_trigger` turns it into a trigger definition first.
template <> struct RecordTraits<tarvex_records::automations::TriggerHelper> {
    using T = tarvex_records::automations::TriggerHelper;
    static constexpr auto fields = std::make_tuple(
        field("pattern", &T::pattern), field("patterns", &T::patterns),
        field("raw_pattern", &T::raw_pattern), field("raw_patterns", &T::raw_patterns),
        field("anti_pattern", &T::anti_pattern), field("anti_patterns", &T::anti_patterns),
        field("script", &T::script), field("package", &T::package),
        field("language", &T::language, Presence::Defaulted),
        field("enabled", &T::enabled, Presence::Defaulted),
        field("prompt", &T::prompt, Presence::Defaulted));
};

// Like an alias, a hotkey arrives as the stored definition itself, so what the script passes is
// what gets compared with the saved entry and written.
template <> struct RecordTraits<tarvex_records::automations::HotkeyDefinition> {
    using H = tarvex_records::automations::HotkeyDefinition;
    static constexpr auto fields = std::make_tuple(
        field("key", &H::key), field("modifiers", &H::modifiers, Presence::Defaulted),
        field("script", &H::script), field("package", &H::package),
        field("language", &H::language, Presence::Defaulted),
        field("enabled", &H::enabled, Presence::Defaulted));
};

} // namespace tarvex_jsrt::convert

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::ScriptSession;
using tarvex_core::session::runtime::SessionId;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace registry = tarvex_core::session::registry;

namespace {

namespace jsops = tarvex_jsrt::ops;
using jsops::TextOrEmpty;

// Refused access, a missing home folder, a file error and a bad name all come back as a
// `UserAutomationError`, so a caller can hand an error on unchanged whatever its own `T` is.
template <typename T> using Saved = std::expected<T, UserAutomationError>;

// Where each kind is kept, and the actions that bring a change into the calling session's
// running automations under the same owner the saved ones load with (the user, main isolate).
template <const tarvex_records::automations::AutomationFile& File, typename Added, typename Removed>
struct SavedKindOf {
    static constexpr const tarvex_records::automations::AutomationFile& kFile = File;
    template <typename Definition>
    static RuntimeAction added(SharedText name, Definition definition) {
        // Filled by position, so each of the three create actions must begin with definition,
        // creator and name, followed by an optional that stays empty here. Reordering the members
        // of one of them breaks this line for that kind.
        return Added{std::move(definition), tarvex_records::automations::Creator{}, std::move(name),
                     std::nullopt};
    }
    static RuntimeAction removed(SharedText name) {
        // Filled by name, so each remove action needs `creator`, `name` and `isolate` in this
        // order. Creator and isolate keep their defaults, to match the owner `added` registers
        // under.
        return Removed{.creator = {}, .name = std::move(name), .isolate = {}};
    }
};

// Declared without a body, so an op used with a map type that has no specialization does not
// compile. A new kind needs a specialization here and its ops bound at the end of the file.
template <typename Map> struct SavedKind;
template <>
struct SavedKind<tarvex_records::automations::Aliases>
    : SavedKindOf<tarvex_records::automations::kAliasesFile, action::CreateAlias,
                  action::RemoveAlias> {};
template <>
struct SavedKind<tarvex_records::automations::Triggers>
    : SavedKindOf<tarvex_records::automations::kTriggersFile, action::CreateTrigger,
                  action::RemoveTrigger> {};
template <>
struct SavedKind<tarvex_records::automations::Hotkeys>
    : SavedKindOf<tarvex_records::automations::kHotkeysFile, action::CreateHotkey,
                  action::RemoveHotkey> {};

// Shared by loading, updating and the home folder check, so its wording also appears when a script
// was only reading.
UserAutomationError persist_error(const tarvex_platform::Error& error) {
    return {"failed to persist automation: " + error.full_text()};
}

// Whatever runs in the main isolate is the user's own; no grant opens this to a package.
Saved<void> check_access(OpState& state) {
    if (std::holds_alternative<tarvex_records::automations::IsolateId::Main>(
            read_slot<OpsIsolateId>(state)->value.value))
        return {};
    return std::unexpected(UserAutomationError{"editing user automations is only available to "
                                               "your own scripts and trusted packages"});
}

// A session without a home folder has no server folder to keep automations in.
Saved<void> check_home(const ScriptSession& session) {
    if (!session.home.empty()) return {};
    return std::unexpected(persist_error(tarvex_platform::Error("no home folder")));
}

// Reads the file anew on every call and caches nothing, so a list or get also sees what other
// sessions have written since.
template <typename Map> Saved<Map> load_saved(OpState& state) {
    const ScriptSession& session = session_state(state);
    if (auto home = check_home(session); !home) return std::unexpected(home.error());
    auto loaded = tarvex_records::automations::load_automation_file<Map>(
        session.home, session.server_name.view(), SavedKind<Map>::kFile);
    if (!loaded) return std::unexpected(persist_error(loaded.error()));
    return std::move(*loaded);
}

// Whether the file was written.
template <typename Map>
Saved<bool> change_saved(OpState& state, const std::function<bool(Map&)>& change) {
    const ScriptSession& session = session_state(state);
    if (auto home = check_home(session); !home) return std::unexpected(home.error());
    // `change` edits the map in place and answers whether it altered anything. Callers use the
    // result returned here to decide whether other sessions must reload, so a `change` that
    // answers wrongly leaves them out of date or reloads them for nothing.
    auto written = tarvex_records::automations::update_automation_file<Map>(
        session.home, session.server_name.view(), SavedKind<Map>::kFile, change);
    if (!written) return std::unexpected(persist_error(written.error()));
    return *written;
}

// The server's other sessions load their saved automations afresh when they reload; this one
// follows the change through the action its op queues.
void reload_server_sessions(OpState& state) {
    const SessionId own = read_slot<OpsSessionId>(state)->value;
    const SharedText server = session_state(state).server_name;
    registry::session_registry_for_each(
        [&](SessionId id, const registry::SharedSessionHandle& handle) {
            // With sessions 1 and 2 on one server and 3 on another, a save in session 1 sends a
            // reload to session 2 only. Server names are compared as they stand, with no case
            // folding.
            if (id == own || handle->server_name.view() != server.view()) return;
            // A closed channel is a session on its way out: nothing to reload.
            (void)handle->runtime_tx.send(RuntimeAction{action::Reload{}});
        });
}

// The result is the refusal: no value means the name is fine, a text says why it is not. It checks
// no access, so packages can call it too, and saving applies the same check itself, so a script
// need not call this first.
std::optional<std::string> op_tarvex_validate_name(OpCall& /*call*/, std::string name) {
    return tarvex_records::script_packages::validate_file_name(name);
}

// Gives only the names; a script fetches a definition by passing one of them to the get op.
template <typename Map> Saved<std::vector<std::string>> op_list(OpCall& call) {
    OpState& state = op_state(call);
    if (auto allowed = check_access(state); !allowed) return std::unexpected(allowed.error());
    auto saved = load_saved<Map>(state);
    if (!saved) return std::unexpected(std::move(saved.error()));
    // The map's order is byte order, which for UTF-8 is code-point order.
    std::vector<std::string> names;
    names.reserve(saved->size());
    for (const auto& entry : *saved)
        names.push_back(entry.first);
    return names;
}

template <typename Map> Saved<v8::Local<v8::Value>> op_get(OpCall& call, TextOrEmpty name) {
    OpState& state = op_state(call);
    if (auto allowed = check_access(state); !allowed) return std::unexpected(allowed.error());
    auto saved = load_saved<Map>(state);
    if (!saved) return std::unexpected(std::move(saved.error()));
    const auto found = saved->find(name.text);
    // An unknown name is an answer and not an error, so a script can tell "not saved" from a file
    // that could not be read.
    if (found == saved->end()) return v8::Null(call.isolate()).As<v8::Value>();
    // The record form is the file's own form of the definition.
    auto form = tarvex_platform::json::to_value(found->second);
    if (!form) return std::unexpected(persist_error(form.error()));
    auto written = api_values::v8_serialize_json_value(call.scope(), *form);
    if (!written) {
        // A conversion error is raised through the call and not as a `UserAutomationError`; the
        // undefined returned after it only fills the return type.
        jsops::detail::throw_convert_error(call, written.error());
        return v8::Undefined(call.isolate()).As<v8::Value>();
    }
    return *written;
}

// Returns whether the file held the name. The name is looked up without validation, so an entry
// whose name saving would refuse can still be deleted.
template <typename Map> Saved<bool> op_delete(OpCall& call, TextOrEmpty name) {
    OpState& state = op_state(call);
    if (auto allowed = check_access(state); !allowed) return std::unexpected(allowed.error());
    // `erase` returns the number of entries removed, so 0 tells the update that the map is
    // unchanged. The lambda refers to `name`, which may therefore be moved only after the update.
    auto removed = change_saved<Map>(state, [&](Map& saved) { return saved.erase(name.text) > 0; });
    // A failed update ends here, before any session is told, so the running automation is not
    // removed while its saved form may remain.
    if (!removed) return std::unexpected(std::move(removed.error()));
    if (*removed) reload_server_sessions(state);
    // Also when nothing was saved: a running automation of the user's under the name goes.
    push_runtime_action(state, SavedKind<Map>::removed(SharedText(std::move(name.text))));
    return *removed;
}

template <typename Map>
Saved<bool> save_definition(OpCall& call, TextOrEmpty name, typename Map::mapped_type definition) {
    OpState& state = op_state(call);
    if (auto allowed = check_access(state); !allowed) return std::unexpected(allowed.error());
    // A value here is the reason for refusal, not a corrected name. The check comes before the
    // file is touched.
    if (auto refused = tarvex_records::script_packages::validate_file_name(name.text)) {
        return std::unexpected(UserAutomationError{"invalid automation name: " + *refused});
    }
    auto written = change_saved<Map>(state, [&](Map& saved) {
        // `try_emplace` leaves an existing entry alone. A new name is inserted and answers true;
        // the same definition saved again answers false; a different one under the same name is
        // assigned and answers true. `definition` is copied and not moved, because the action
        // below still needs it.
        auto [entry, inserted] = saved.try_emplace(name.text, definition);
        if (!inserted && entry->second == definition) return false;
        entry->second = definition;
        return true;
    });
    if (!written) return std::unexpected(std::move(written.error()));
    if (*written) reload_server_sessions(state);
    // Also when unchanged: the calling session registers it again.
    push_runtime_action(
        state, SavedKind<Map>::added(SharedText(std::move(name.text)), std::move(definition)));
    // False means the saved definition was already the same, not that saving failed.
    return *written;
}

template <typename Map>
Saved<bool> op_save(OpCall& call, TextOrEmpty name, typename Map::mapped_type definition) {
    return save_definition<Map>(call, std::move(name), std::move(definition));
}

// Converts before comparing, so two helper forms that yield the same definition count as unchanged
// and cause no reload elsewhere.
Saved<bool> op_save_trigger(OpCall& call, TextOrEmpty name,
                            tarvex_records::automations::TriggerHelper helper) {
    return save_definition<tarvex_records::automations::Triggers>(
        call, std::move(name),
        tarvex_records::automations::trigger_definition_from_helper(std::move(helper)));
}

// Takes the plural separately because adding an "s" would not do: "alias" and "aliases" give
// `op_tarvex_get_user_alias` and `op_tarvex_list_user_aliases`. Saving is left to the caller,
// since triggers take a different argument type from the other two kinds.
template <typename Map>
void bind_kind(std::vector<tarvex_jsrt::runtime::OpDecl>& decls, std::string_view noun,
               std::string_view plural) {
    const std::string one(noun);
    const std::string many(plural);
    replace_op(decls, jsops::sync_op<&op_list<Map>>("op_tarvex_list_user_" + many));
    replace_op(decls, jsops::sync_op<&op_get<Map>>("op_tarvex_get_user_" + one));
    replace_op(decls, jsops::sync_op<&op_delete<Map>>("op_tarvex_delete_user_" + one));
}

} // namespace

void bind_saved_automation_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    replace_op(decls, jsops::sync_op<&op_tarvex_validate_name>("op_tarvex_validate_name"));
    bind_kind<tarvex_records::automations::Aliases>(decls, "alias", "aliases");
    bind_kind<tarvex_records::automations::Triggers>(decls, "trigger", "triggers");
    bind_kind<tarvex_records::automations::Hotkeys>(decls, "hotkey", "hotkeys");
    replace_op(decls, jsops::sync_op<&op_save<tarvex_records::automations::Aliases>>(
                          "op_tarvex_save_user_alias"));
    replace_op(decls, jsops::sync_op<&op_save_trigger>("op_tarvex_save_user_trigger"));
    replace_op(decls, jsops::sync_op<&op_save<tarvex_records::automations::Hotkeys>>(
                          "op_tarvex_save_user_hotkey"));
}

} // namespace tarvex_engine::api_ops
