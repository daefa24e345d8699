/*
 * Holds the steps that prepare packages for a script session and tell the user about the outcome.
 * make_main_packages resolves the trusted packages, takes out those that cannot run and registers
 * home isolates for the rest. Other steps build the shared tables, count what was loaded, print
 * warnings and summaries, and remove isolate folders no longer needed. Packages are matched across
 * these steps by the key from package_key, and held-back ones travel as a NotRunning map from that
 * key to the message shown.
 */
#include "build/build_info.hpp"
#include "build_steps.hpp"
#include "isolate_storage.hpp"
#include "logging/log.hpp"
#include "module_loader/package_specifier.hpp"
#include "provider_state_lists.hpp"
#include "record_files/credential_entries.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_params.hpp"
#include "script_packages/package_secrets.hpp"
#include "semver/min_client_version.hpp"
#include "session/runtime/block_on.hpp"
#include "session/styled_line.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tarvex_engine {

using tarvex_core::session::StyledLine;
using tarvex_core::session::runtime::block_on;
using tarvex_core::session::runtime::HomeIsolate;
using tarvex_core::session::runtime::HomeIsolateMap;
using tarvex_core::session::runtime::Origin;
using tarvex_core::session::runtime::origin_is_home_isolate;
using tarvex_core::session::runtime::ScriptSession;
using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::SharedText;
namespace catalogue = tarvex_core::session::runtime::catalogue;

namespace {

namespace logging = tarvex_platform::logging;
using tarvex_script::module_loader::PackageRef;
constexpr logging::Target kLog{"tarvex_engine"};

// Translates the kind of a declared handle into the catalogue's own enum. The switch has no
// default, so the final return covers a value outside the named ones.
catalogue::CatalogueKind catalogue_kind(tarvex_records::typings::InteropHandleKind kind) {
    switch (kind) {
    case tarvex_records::typings::InteropHandleKind::State:
        return catalogue::CatalogueKind::State;
    case tarvex_records::typings::InteropHandleKind::Events:
        return catalogue::CatalogueKind::Event;
    case tarvex_records::typings::InteropHandleKind::Procedures:
        return catalogue::CatalogueKind::Procedure;
    }
    return catalogue::CatalogueKind::State;
}

// The package's name as the messages show it: the name of the specifier, or the whole text.
std::string package_label(std::string_view specifier) {
    if (auto parsed = parse_specifier(specifier)) return parsed->name;
    return std::string(specifier);
}

// Zero takes the plural too: "0 packages", "1 package", "2 packages".
std::string_view plural(std::size_t count) { return count == 1 ? "" : "s"; }

// Trusted packages whose required parameters are unset or which need a newer program.
NotRunning
held_back_packages(const ScriptSession& session, const PackageLists& lists,
                   const tarvex_records::script_packages::PackageSecretLookup& has_secret) {
    // Missing parameters are reported first and form the base of the result. A package that also
    // needs a newer program gets both messages on screen, but the map keeps the first one.
    NotRunning held = report_missing_package_params(session, lists, has_secret);
    // If the program's own version does not parse, there is nothing to compare with and no package
    // is held back for its version.
    auto program = tarvex_platform::semver::parse(tarvex_records::build::version());
    for (const auto& [specifier, minimum] : lists.min_client_versions()) {
        auto parsed = parse_specifier(specifier);
        if (!parsed || !program) continue;
        // Local packages are exempt from the minimum version.
        if (lists.is_local_package(PackageRef{.owner = parsed->owner, .name = parsed->name}))
            continue;
        // A fresh check for each package keeps the minimum and name of one from showing up in the
        // message of another.
        tarvex_platform::semver::MinClientVersionCheck check;
        tarvex_platform::semver::note_min_client_version(check, parsed->name, minimum);
        auto refusal = tarvex_platform::semver::validate_min_version(check, *program);
        if (!refusal) continue;
        std::string text =
            fmt::format("[package] {} not loaded \u2014 {}.", parsed->name, *refusal);
        // Reported before the text is moved into the map on the next line.
        engine_report_not_running(session, text);
        held.try_emplace(package_key(parsed->owner, parsed->name), std::move(text));
    }
    return held;
}

// Takes held-back packages out of both lists, so they neither get an isolate nor load as trusted
// code. A trusted specifier that does not parse has no key to look up and stays in the list.
void remove_held_back(ServerModules& modules, const NotRunning& held) {
    for (const auto& [key, text] : held)
        modules.package_sandboxing.erase(key);
    std::erase_if(modules.trusted_packages, [&](const std::string& specifier) {
        auto parsed = parse_specifier(specifier);
        return parsed && held.contains(package_key(parsed->owner, parsed->name));
    });
}

} // namespace

// Creates a new set of tables for one session. The session is copied into shared ownership, so the
// tables do not depend on the lifetime of the argument.
EngineTables make_engine_tables(const ScriptSession& session) {
    return {
        .session = std::make_shared<const ScriptSession>(session),
        .current_line = std::make_shared<std::weak_ptr<const StyledLine>>(),
        .event_subscribers = std::make_shared<EventSubscriberMap::element_type>(),
        .singleton_keys = std::make_shared<SingletonKeys::element_type>(),
        .home_isolates = std::make_shared<HomeIsolateMap>(),
    };
}

// Copies the pointers and not the tables behind them, so everything built from these handles sees
// the same subscribers, singleton keys and home isolates as the tables passed in.
EngineSharedHandles engine_shared_handles(const EngineTables& tables, const EngineConfig& config) {
    return {
        .session_id = tables.session->id,
        .session = tables.session,
        .current_line = tables.current_line,
        .event_subscribers = tables.event_subscribers,
        .singleton_keys = tables.singleton_keys,
        .home_isolates = tables.home_isolates,
        .entries = config.entries,
        .extension_factory = config.extension_factory,
        .secrets = config.secrets,
    };
}

// Enters the handles that packages declare in their typings into the catalogue and returns the
// keys of the packages that declare at least one. A package without handles is left out of the
// set.
std::set<PackageKey>
admit_declared_handles(catalogue::RuntimeCatalogue& catalogue,
                       const std::vector<tarvex_records::typings::TypingsPackage>& packages) {
    std::set<PackageKey> declaring;
    for (const tarvex_records::typings::TypingsPackage& package : packages) {
        const PackageKey key = package_key(package.owner, package.name);
        const std::string producer = fmt::format("tarvex://{}/{}", key.first, key.second);
        // Each handle is recorded under its folded name, with the declared spelling passed along
        // beside it. The catalogue is marked dirty for each handle, so a call without any handles
        // leaves the flag as it was.
        for (const tarvex_records::typings::InteropHandleDecl& handle : package.handles) {
            (void)catalogue::catalogue_record(catalogue, producer, catalogue_kind(handle.kind),
                                              catalogue::catalogue_fold(handle.name), handle.name,
                                              true);
            catalogue.dirty = true;
        }
        if (!package.handles.empty()) declaring.insert(key);
    }
    return declaring;
}

void engine_echo_text(const ScriptSession& session, std::string_view text) {
    // Through the session's output buffer rather than straight to the GUI: the buffer knows
    // the main pane's open row, so a notice never joins "Loading session..." or a prompt. The
    // session log keeps the game; the engine's notices stay out of it.
    session.output.echo_notice(text, Color::Echo{});
}

// For packages that will not run. Unlike engine_echo_text this goes through echo and also writes a
// warning with the session id to the program log.
void engine_report_not_running(const ScriptSession& session, std::string_view text) {
    logging::warn(kLog, "session {}: {}", session.id, text);
    session.output.echo(text, Color::Echo{});
}

NotRunning report_missing_package_params(
    const ScriptSession& session, const PackageLists& lists,
    const tarvex_records::script_packages::PackageSecretLookup& has_secret) {
    NotRunning reported;
    // Without a lookup no secret counts as set, so a required secret parameter is reported as
    // missing and the call does not fail on an empty function.
    const tarvex_records::script_packages::PackageSecretLookup lookup =
        has_secret ? has_secret : [](std::string_view, std::string_view) { return false; };
    for (const auto& [specifier, params] : lists.package_params()) {
        const std::vector<std::string> missing =
            tarvex_records::script_packages::package_params_missing(
                session.home, session.server_name.view(), specifier, params, lookup);
        auto parsed = parse_specifier(specifier);
        // A specifier that does not parse is skipped even with parameters missing, because there
        // is neither a name to show nor a key to file it under.
        if (missing.empty() || !parsed) continue;
        std::string text = fmt::format("[package] {} not loaded: required param(s) {} are unset "
                                       "\u2014 configure them in settings",
                                       parsed->name, fmt::join(missing, ", "));
        engine_report_not_running(session, text);
        // The first message for a key stays if two specifiers lead to the same package.
        reported.try_emplace(package_key(parsed->owner, parsed->name), std::move(text));
    }
    return reported;
}

// A lookup given in the config goes before the credential store. Otherwise the returned function
// reads the store on each call, so a secret saved later is found without building a new lookup.
tarvex_records::script_packages::PackageSecretLookup
session_secret_lookup(const std::filesystem::path& home, std::string_view server,
                      const EngineConfig& config) {
    if (config.has_secret) return config.has_secret;
    // The function may outlive this call, so it owns copies of the home path and server name,
    // which arrive as a reference and a view, and shares ownership of the store.
    return [store = config.secrets, home = home,
            server = std::string(server)](std::string_view specifier, std::string_view key) {
        tarvex_platform::credentials::CredentialStore& reader =
            store ? *store : tarvex_platform::credentials::no_credential_store();
        return tarvex_records::script_packages::package_secret_get(
                   tarvex_records::record_files::make_secret_context(reader, home), server,
                   specifier, key)
            .has_value();
    };
}

// Chooses where packages come from: the config's own factory first, then one built around the
// package client. With neither, the result is an empty function, which make_main_packages tests
// for before it calls.
PackageProviderFactory session_provider_factory(const ScriptSession& session,
                                                const EngineConfig& config) {
    if (config.provider_factory) return config.provider_factory;
    if (!config.package_client) return {};
    return provider_state_factory({.client = config.package_client,
                                   .home = session.home,
                                   .server_name = session.server_name.str(),
                                   .has_secret = config.has_secret});
}

// The order matters here. Packages are resolved first, because the parameter and version checks
// read what the resolved lists hold; the held-back ones are then removed, and only after that are
// the home isolates registered.
IsolatePackages make_main_packages(BuildContext& build, ServerModules& modules, NotRunning& held) {
    IsolatePackages packages;
    if (build.provider_factory) packages = build.provider_factory(std::nullopt);
    if (packages.lists) {
        // Blocks the calling thread until the whole set is resolved, as the next lines need the
        // finished lists.
        block_on(build.io, packages.lists->resolve_package_set(modules.trusted_packages, {}));
        // Without lists this is not reached, and held keeps the value the caller passed in.
        held = held_back_packages(build.session, *packages.lists, build.config.has_secret);
        remove_held_back(modules, held);
    }
    std::vector<PackageRef> home;
    for (const auto& [key, where] : modules.package_sandboxing) {
        // Every remaining package is registered with its isolate, but only those at home in the
        // main isolate go on to this provider.
        build.shared.home_isolates->insert(key.first, key.second, where);
        if (where == HomeIsolate::Main)
            home.push_back(PackageRef{.owner = key.first, .name = key.second});
    }
    if (packages.provider) packages.provider->set_home_instances(std::move(home));
    return packages;
}

// Adds one isolate's module entries to the running tallies, so it can be called again with the
// same tallies for further isolates.
void collect_loaded_package_labels(
    const std::vector<tarvex_script::script_runtime::ModuleSetEntry>& entries,
    LoadTallies& tallies) {
    for (const tarvex_script::script_runtime::ModuleSetEntry& entry : entries) {
        if (!entry.is_package) {
            ++tallies.script_modules;
            continue;
        }
        std::string label = package_label(entry.specifier);
        if (entry.package) label = fmt::format("{}@{}", label, entry.package->version);
        tallies.package_labels.push_back(std::move(label));
        if (auto parsed = parse_specifier(entry.specifier)) {
            const PackageKey key = package_key(parsed->owner, parsed->name);
            tallies.loaded_packages.insert(key);
            // The first version seen for a package stays in the map; other versions still appear
            // among the labels.
            if (entry.package) tallies.loaded_versions.try_emplace(key, entry.package->version);
        }
    }
}

// Warns about packages whose code was imported where their published handles were probably meant.
// Nothing is blocked here. The first two warnings concern packages this provider supplied, and the
// third applies to the main isolate alone.
void warn_package_code_import(const ScriptSession& session,
                              const tarvex_script::package_provider::PackageProvider& provider,
                              const HomeIsolateMap& home_isolates,
                              const tarvex_records::automations::IsolateId& isolate,
                              const std::set<PackageKey>& declaring) {
    std::set<PackageKey> code_imported;
    for (const PackageRef& package : provider.package_code_imports())
        code_imported.insert(package_key(package.owner, package.name));
    for (const PackageRef& package : provider.provided_package_refs()) {
        const std::string& o = package.owner;
        const std::string& n = package.name;
        // This case comes first and skips the next one, so a package gets one of the two messages
        // and not both.
        if (code_imported.contains(package_key(o, n))) {
            engine_echo_text(
                session, fmt::format("[interop] tarvex://{0}/{1} was code-imported, so its interop "
                                     "handle exports were removed from this copy \u2014 import "
                                     "them from tarvex:state/{0}/{1}, tarvex:events/{0}/{1}, or "
                                     "tarvex:procedures/{0}/{1} instead.",
                                     o, n));
            continue;
        }
        const Origin origin{Origin::Package{SharedText(o), SharedText(n)}};
        // Applies when the package is installed but this isolate is not its home, so this is a
        // second copy beside the installed instance. A package that is not installed has no home
        // entry and causes no warning.
        if (home_isolates.find(o, n) && !origin_is_home_isolate(home_isolates, origin, isolate)) {
            engine_echo_text(
                session,
                fmt::format("[interop] you code-imported tarvex://{}/{}, which is installed "
                            "\u2014 this copy duplicates the installed instance's side effects "
                            "and cannot publish state or events. Import types only, or read its "
                            "published state.",
                            o, n));
        }
    }
    // Packages at home in the main isolate are the subject of the last warning, so other isolates
    // are done here.
    if (!std::holds_alternative<tarvex_records::automations::IsolateId::Main>(isolate.value))
        return;
    for (const PackageRef& package : provider.local_code_imports()) {
        const auto home = home_isolates.find(package.owner, package.name);
        // A package without a home entry compares unequal to Main and is skipped too. One that
        // declares no handles has nothing a user script could publish in its name.
        if (home != HomeIsolate::Main ||
            !declaring.contains(package_key(package.owner, package.name))) {
            continue;
        }
        engine_echo_text(
            session,
            fmt::format("[interop] a user script or local module code-imported tarvex://{0}/{1}, "
                        "which declares interop handles. The import works (this is the "
                        "package's home), but writes through those handles publish AS the "
                        "package \u2014 prefer tarvex:state/{0}/{1} (and events/procedures) "
                        "unless that attribution is intended.",
                        package.owner, package.name));
    }
}

// Prints up to two lines, one for script modules and one for packages. A count of zero prints no
// line, so an empty session stays quiet.
void echo_load_summary(const ScriptSession& session, const LoadTallies& tallies) {
    if (tallies.script_modules != 0) {
        engine_echo_text(session, fmt::format("Loaded {} script module{}.", tallies.script_modules,
                                              plural(tallies.script_modules)));
    }
    if (!tallies.package_labels.empty()) {
        engine_echo_text(session,
                         fmt::format("Loaded {} package{}: {}.", tallies.package_labels.size(),
                                     plural(tallies.package_labels.size()),
                                     fmt::join(tallies.package_labels, ", ")));
    }
}

// Two passes over the providers, so all update notices appear before the first coexistence warning
// whichever provider they come from. Null providers are skipped.
void echo_provider_notices(const ScriptSession& session,
                           const std::vector<std::shared_ptr<PackageLists>>& lists) {
    for (const auto& provider : lists) {
        if (!provider) continue;
        for (const PackageUpdateNotice& notice : provider->take_update_notices()) {
            engine_echo_text(session, fmt::format("[package] {} updated {} \u2192 {}",
                                                  package_label(notice.specifier), notice.previous,
                                                  notice.current));
        }
    }
    for (const auto& provider : lists) {
        if (!provider) continue;
        for (const PackageCoexistenceNotice& notice : provider->take_coexistence_notices()) {
            engine_echo_text(
                session, fmt::format("[package] warning: {} loaded at {} coexisting versions ({}) "
                                     "\u2014 side effects may collide; consider forking or pinning",
                                     notice.label, notice.versions.size(),
                                     fmt::join(notice.versions, ", ")));
        }
    }
}

// Deletes isolate folders on disk that no running or installed package can claim. The keys to keep
// are gathered from three sources, the held folders, the live isolates and the lock, and nothing
// is removed until all three are in.
void clean_isolate_folders(const std::filesystem::path& home, std::string_view server,
                           const std::filesystem::path& server_folder,
                           const std::vector<tarvex_records::automations::IsolateId>& live) {
    auto lock = tarvex_records::script_packages::package_lock_load(home, server);
    // Without the lock nobody can tell an uninstalled package's folders from an installed one
    // that did not start this time: keep everything.
    if (!lock) return;
    LiveFolderKeys keys = held_live_folder_keys(server_folder);
    for (const tarvex_records::automations::IsolateId& id : live) {
        const auto* package =
            std::get_if<tarvex_records::automations::IsolateId::Package>(&id.value);
        if (!package) continue;
        // Runtime folders are keyed by version and storage folders are not. When a package moves
        // from 1.2.0 to 1.3.0 it gets a new runtime folder but goes on with the same stored data.
        keys.runtime_keys.insert(isolate_storage_key3(package->owner.view(), package->name.view(),
                                                      package->version.view()));
        keys.storage_keys.insert(isolate_storage_key(package->owner.view(), package->name.view()));
    }
    // Installed packages count even if they are not running now, so one that was held back or
    // failed to load keeps its data.
    for (const tarvex_records::script_packages::LockedPackage& entry : lock->packages) {
        auto parsed = parse_specifier(entry.specifier);
        if (!parsed) continue;
        keys.storage_keys.insert(isolate_storage_key(parsed->owner, parsed->name));
        // Both the pinned and the last resolved version are kept, as the lock can lead to either
        // at the next start.
        if (const auto* pinned =
                std::get_if<tarvex_records::script_packages::PinnedVersion>(&entry.mode)) {
            keys.runtime_keys.insert(
                isolate_storage_key3(parsed->owner, parsed->name, pinned->version));
        }
        if (entry.last_resolved_version) {
            keys.runtime_keys.insert(
                isolate_storage_key3(parsed->owner, parsed->name, *entry.last_resolved_version));
        }
    }
    // Must stay last: a key added after this point would come too late to save its folder.
    remove_folders_except(server_folder / kIsolatesFolder, keys.runtime_keys);
    remove_folders_except(server_folder / kIsolateStorageFolder, keys.storage_keys);
}

// Wraps a context in a shared_ptr that does not own it. The aliasing constructor with an empty
// owner gives a pointer with no reference count, so releasing it destroys nothing, and the caller
// must keep io alive for as long as any copy is used.
std::shared_ptr<boost::asio::io_context> borrowed_io(boost::asio::io_context& io) {
    return std::shared_ptr<boost::asio::io_context>(std::shared_ptr<void>(), &io);
}

// Sends the console output of a script to the program log under the given label. Errors and
// warnings both become warnings, and all other levels become info.
tarvex_jsrt::web::ConsoleSink console_sink(std::string label) {
    return [label = std::move(label)](tarvex_jsrt::web::ConsoleLevel level, std::string_view text) {
        if (level == tarvex_jsrt::web::ConsoleLevel::Error ||
            level == tarvex_jsrt::web::ConsoleLevel::Warn) {
            logging::warn(kLog, "console of {}: {}", label, text);
            return;
        }
        logging::info(kLog, "console of {}: {}", label, text);
    };
}

// Splits "producer:name" at the first colon, so "demo:tick" gives "demo" and "tick", and "a:b:c"
// gives "a" and "b:c". Without a colon the whole text is the producer and the name is empty, the
// same result as for "demo:".
ParsedEventName parse_event_name(std::string_view name) {
    const std::size_t colon = name.find(':');
    const std::string_view producer = name.substr(0, colon);
    const std::string_view rest =
        colon == std::string_view::npos ? std::string_view() : name.substr(colon + 1);
    // The folded forms are there for matching and the original spellings are kept beside them. The
    // strings are copies, so the result does not depend on the view passed in.
    return {
        .producer_key = catalogue::catalogue_fold(producer),
        .name = std::string(rest),
        .name_key = catalogue::catalogue_fold(rest),
        .producer = std::string(producer),
    };
}

} // namespace tarvex_engine
