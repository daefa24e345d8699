/*
 * Builds the background tasks behind the package editor page: publishing, registry changes, the
 * sandbox switch in the package lock, and the reads and writes of the package folder. Each task
 * takes its inputs by value, does its work in one callable, and hands the outcome to a second
 * callable that wraps it in a Message. Expected failures travel inside that message as data. Cloud
 * work goes through blocking calls that keep the cloud error, while folder work goes through
 * helpers that convert the records' errors into the page's. Writes of a manifest or file are
 * followed by a read-back, so the page can refresh from disk.
 */
#include "windows/automations/package_editor/tasks.hpp"

#include "account/client/account_handle.hpp"
#include "cloud_api/account_client.hpp"
#include "desktop/launcher.hpp"
#include "interop/interop_scan.hpp"
#include "packages/client/registry_calls.hpp"
#include "program_engine.hpp"
#include "record_files/home_dir.hpp"
#include "script_packages/package_folder.hpp"
#include "script_packages/package_lock.hpp"
#include "script_runtime/declaration_generator.hpp"
#include "windows/automations/manifest/save.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <type_traits>

namespace tarvex_ui::windows::automations::package_editor {
namespace {

namespace task = tarvex_toolkit::task;
namespace client = tarvex_cloud::packages::client;
namespace records = tarvex_cloud::packages::records;
using tarvex_cloud::account::client::run_cloud_call;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
using tarvex_platform::uuid::format_uuid;
using tarvex_records::script_packages::VersionListItem;

client::PackageApiClient registry(const CloudApiClient& window_client) {
    return client::PackageApiClient{window_client};
}

client::InteropHandleKind kind_of(tarvex_script::interop::InteropHandleKind kind) {
    switch (kind) {
    case tarvex_script::interop::InteropHandleKind::Event:
        return client::InteropHandleKind::Event;
    case tarvex_script::interop::InteropHandleKind::Procedure:
        return client::InteropHandleKind::Procedure;
    case tarvex_script::interop::InteropHandleKind::State:
        // State leaves the switch and shares the final return, so the function yields a value on
        // every path.
        break;
    }
    return client::InteropHandleKind::State;
}

// Makes up to four registry and account calls one after another: own packages, grants, friends,
// versions. The first failure ends the sequence and becomes the whole result, so a caller never
// gets a partly filled PackageShareData.
CloudResult<PackageShareData> share_of(const client::PackageApiClient& api,
                                       const CloudApiClient& account, const std::string& name) {
    auto mine = run_cloud_call(client::packages_list_mine(api));
    if (!mine) return std::unexpected(std::move(mine.error()));
    // Names are compared as they are: another letter case is another package.
    const auto own = std::ranges::find(
        *mine, name, [](const records::PackageDetail& detail) { return detail.package.name; });
    // The listing itself succeeded, so an absent name means the user has no registry record under
    // it. It is reported as NotFoundOrNoAccess, and the three later calls are skipped because they
    // have no use without a record.
    if (own == mine->end()) return std::unexpected(CloudError{CloudError::NotFoundOrNoAccess{}});
    PackageShareData data{.package_id = own->package.id,
                          .is_public = own->package.is_public,
                          .grants = {},
                          .friends = {},
                          .versions = {}};
    // The grant and version calls take the id as text, while the data keeps the Uuid for the
    // page's later changes.
    const std::string id = format_uuid(data.package_id);
    auto grants = run_cloud_call(client::packages_list_grants_request(api, id));
    if (!grants) return std::unexpected(std::move(grants.error()));
    auto friends = run_cloud_call(tarvex_cloud::cloud_api::friends_list(account));
    if (!friends) return std::unexpected(std::move(friends.error()));
    auto versions = run_cloud_call(client::packages_list_versions_request(api, id));
    if (!versions) return std::unexpected(std::move(versions.error()));
    // The lists are moved in only here, once all three calls have succeeded.
    data.grants = std::move(*grants);
    data.friends = std::move(*friends);
    data.versions = std::move(*versions);
    return data;
}

} // namespace

// Wraps the runtime's blocking generator in the awaitable signature a publish expects. The
// coroutine never suspends for the compile: it runs to the end on the thread that resumes it.
// Compiler diagnostics are passed on with the files in a successful result; only a generator that
// fails outright gives an error.
client::TypingsGenerator runtime_typings_generator() {
    return [](std::map<std::string, std::string> sources)
               -> boost::asio::awaitable<tarvex_platform::Result<client::GeneratedTypings>> {
        // The compiler blocks this worker's own loop, which runs nothing else meanwhile.
        auto generated = tarvex_script::script_runtime::generate_declarations(sources, {});
        if (!generated) co_return std::unexpected(std::move(generated.error()));
        co_return client::GeneratedTypings{.files = std::move(generated->files),
                                           .diagnostics = std::move(generated->diagnostics)};
    };
}

// Same contract as runtime_typings_generator, but reusing one generator across calls. The shared
// pointer lives in the returned function object, not in the coroutine's frame, so that object must
// outlive any coroutine it started. The pointer is used without a check and must not be null.
client::TypingsGenerator kept_typings_generator(
    std::shared_ptr<tarvex_script::script_runtime::WarmDeclarationGenerator> generator) {
    return [generator = std::move(generator)](std::map<std::string, std::string> sources)
               -> boost::asio::awaitable<tarvex_platform::Result<client::GeneratedTypings>> {
        // Waits on this worker for the kept compiler's thread.
        auto generated = generator->generate(sources, {});
        if (!generated) co_return std::unexpected(std::move(generated.error()));
        co_return client::GeneratedTypings{.files = std::move(generated->files),
                                           .diagnostics = std::move(generated->diagnostics)};
    };
}

// The task shares ownership of the generator, so it stays alive until warm_up returns even if the
// page drops its own pointer. The message carries no outcome, only that the call was made.
Task warm_declarations(
    std::shared_ptr<tarvex_script::script_runtime::WarmDeclarationGenerator> generator) {
    return task::perform(
        "warm_declaration_generator",
        [generator = std::move(generator)] {
            generator->warm_up();
            return DeclarationsWarming{};
        },
        [](DeclarationsWarming warming) { return Message(warming); });
}

// Adapts the interop scan to the type a publish takes. Missing program tooling and a failed scan
// both come back as nullopt, so the caller can't tell one from the other; a scan that finds no
// handles is instead a result with an empty list.
client::InteropScanner runtime_interop_scanner() {
    return
        [](std::string address,
           std::string text) -> boost::asio::awaitable<std::optional<client::InteropScanResult>> {
            auto tooling = tarvex_engine::program_tooling();
            if (!tooling) co_return std::nullopt;
            auto scanned = co_await tarvex_script::interop::scan_interop_declarations(
                std::move(tooling), std::move(address), std::move(text));
            if (!scanned) co_return std::nullopt;
            client::InteropScanResult result{.handles = {},
                                             .duplicates = std::move(scanned->duplicates),
                                             .warnings = std::move(scanned->warnings)};
            // Duplicates and warnings move across whole, but handles are rebuilt one at a time
            // because the publish side has its own kind enum.
            for (auto& handle : scanned->handles) {
                result.handles.push_back({std::move(handle.name), kind_of(handle.kind)});
            }
            co_return result;
        };
}

// Runs the whole publish coroutine to its end inside one task. That holds a thread throughout,
// hence the blocking pool. The typings generator and interop scanner are chosen by the caller and
// moved into the publish setup.
Task publish_package(const CloudApiClient& window_client, std::filesystem::path home,
                     std::string server, std::string name, client::TypingsGenerator generate,
                     client::InteropScanner scan) {
    return task::perform(
        "package_editor_publish",
        [api = registry(window_client), home = std::move(home), server = std::move(server), name,
         generate = std::move(generate), scan = std::move(scan)]() mutable {
            // These moves empty the captures, which is why the lambda is mutable and good for a
            // single run. `server` and `name` are passed as they are, since the name is needed
            // again for the answer.
            client::PublishSetup setup{.client = std::move(api),
                                       .home = std::move(home),
                                       .generate_typings = std::move(generate),
                                       .scan_interop = std::move(scan)};
            // This loop belongs to the task alone. co_spawn only queues the coroutine, run()
            // drives it until no work is left, and only then is the future read: calling get()
            // before run() would wait forever, as nothing else drives the loop. An exception
            // thrown in the coroutine is stored in the future and comes out of get().
            boost::asio::io_context io;
            auto outcome = boost::asio::co_spawn(
                io, client::package_publish_task(std::move(setup), server, name),
                boost::asio::use_future);
            io.run();
            auto published = outcome.get();
            // Named before the outcome is looked at, so success and failure both tell the page
            // which package they concern.
            PublishFinished finished{.name = name, .result = {}};
            if (published) {
                finished.result = std::move(*published);
            } else {
                finished.result = std::unexpected(std::move(published.error()));
            }
            return finished;
        },
        [](PublishFinished finished) { return Message(std::move(finished)); },
        task::Pool::Blocking);
}

// Two clients go along because the package calls use the registry client, while the friends list
// uses the account client. The name serves both as the search key in share_of and as the tag on
// the answer.
Task load_package_share(const CloudApiClient& window_client, std::string name) {
    return task::perform(
        "package_editor_load_share",
        [api = registry(window_client), account = window_client, name] {
            return PackageShareLoaded{.name = name, .result = share_of(api, account, name)};
        },
        [](PackageShareLoaded loaded) { return Message(std::move(loaded)); });
}

// The name isn't sent to the registry, which is addressed by id; it is kept for the message, where
// name and id together let the page recognise an answer for a package it has since left.
Task set_package_public(const CloudApiClient& window_client, std::string name, Uuid id,
                        bool make_public) {
    return task::perform(
        "package_editor_set_public",
        [api = registry(window_client), id, make_public]() -> CloudResult<bool> {
            auto saved = run_cloud_call(client::packages_update(
                api, format_uuid(id),
                {.description = std::nullopt,
                 .visibility = make_public ? client::PackageVisibility::Public
                                           : client::PackageVisibility::Private}));
            if (!saved) return std::unexpected(std::move(saved.error()));
            // Answers with the visibility in the registry's reply, not the one asked for, so the
            // page shows what was stored.
            return saved->is_public;
        },
        [name, id](CloudResult<bool> result) {
            return Message(PackageVisibilitySaved{name, id, std::move(result)});
        });
}

// One task serves both directions: true yanks the version, false takes the yank back. The answer
// is a full version list, which can replace the page's list without patching a single row.
Task set_version_yanked(const CloudApiClient& window_client, std::string name, Uuid id,
                        std::string version, bool yanked) {
    return task::perform(
        "package_editor_yank_version",
        [api = registry(window_client), id, version, yanked] {
            return run_cloud_call(client::packages_set_version_yanked(
                api, format_uuid(id), version,
                yanked ? client::VersionYank::Yank : client::VersionYank::Unyank));
        },
        [name, id, version](CloudResult<std::vector<VersionListItem>> result) {
            return Message(VersionsChanged{name, id, version, std::move(result)});
        });
}

// Takes two calls, the delete and then a fresh listing, so that it answers with the same
// VersionsChanged as a yank does.
Task delete_version(const CloudApiClient& window_client, std::string name, Uuid id,
                    std::string version) {
    return task::perform(
        "package_editor_delete_version",
        [api = registry(window_client), id,
         version]() -> CloudResult<std::vector<VersionListItem>> {
            auto deleted =
                run_cloud_call(client::packages_delete_version(api, format_uuid(id), version));
            // A failed delete stops here without listing. Past this point the delete has
            // succeeded, so an error from the listing doesn't mean the version is still there.
            if (!deleted) return std::unexpected(std::move(deleted.error()));
            return run_cloud_call(client::packages_list_versions_request(api, format_uuid(id)));
        },
        [name, id, version](CloudResult<std::vector<VersionListItem>> result) {
            return Message(VersionsChanged{name, id, version, std::move(result)});
        });
}

namespace {

// A grant change: `call` makes it and gives the grant list the registry answers with.
template <typename Call>
Task grants_change(const char* task_name, std::string name, Uuid id, std::string label, Call call) {
    // Both grant tasks share this mapping, so `call` has to return a CloudResult holding the grant
    // list. The label takes no part in the call; it only travels to the message, to say which
    // friend the outcome is for.
    return task::perform(
        task_name, std::move(call),
        [name, id, label](CloudResult<std::vector<records::PackageGrantView>> result) {
            return Message(GrantsChanged{name, id, label, std::move(result)});
        });
}

} // namespace

Task create_grant(const CloudApiClient& window_client, std::string name, Uuid id, Uuid friend_id,
                  std::string label) {
    // The friend is identified by user id here, as no grant exists yet to refer to.
    return grants_change("package_editor_grant", std::move(name), id, std::move(label),
                         [api = registry(window_client), id, friend_id] {
                             return run_cloud_call(
                                 client::packages_share_with(api, format_uuid(id), friend_id));
                         });
}

Task revoke_grant(const CloudApiClient& window_client, std::string name, Uuid id, Uuid grant_id,
                  std::string label) {
    // Takes the id of the grant itself, not the friend's user id, so the caller must look it up in
    // the loaded grants first.
    return grants_change("package_editor_revoke_grant", std::move(name), id, std::move(label),
                         [api = registry(window_client), id, grant_id] {
                             return run_cloud_call(client::packages_revoke_grant(
                                 api, format_uuid(id), format_uuid(grant_id)));
                         });
}

// Switches a package between running unsandboxed and its manifest's sandbox by editing its entry
// in the server's package lock. The entry is matched by `specifier`, while `name` is only returned
// in the message. The result is the entry as changed, none when there was nothing to change, or
// the step that failed.
Task set_unsandboxed_development(std::optional<std::filesystem::path> home, std::string server,
                                 std::string name, std::string specifier, bool unsandboxed) {
    namespace script_packages = tarvex_records::script_packages;
    using Entry = std::optional<script_packages::LockedPackage>;
    return task::perform(
        "set_unsandboxed_development",
        [home = std::move(home), server = std::move(server), specifier = std::move(specifier),
         unsandboxed]() -> PackageResult<Entry> {
            // Without a home folder there is no lock to edit, so this fails as Locate before
            // anything is touched.
            auto held = tarvex_records::record_files::held_home(home);
            if (!held)
                return std::unexpected(FileFailed{FileStep::Locate, std::move(held.error())});
            Entry written;
            // The callback edits the lock in place and fills `written` by reference. It returns
            // true when it changed the lock and false when it left it alone.
            auto changed = script_packages::package_lock_update(
                *held, server,
                [&](script_packages::SharedPackageLock& lock) -> tarvex_platform::Result<bool> {
                    auto entry = std::ranges::find(lock.packages, specifier,
                                                   &script_packages::LockedPackage::specifier);
                    if (entry == lock.packages.end()) {
                        // Nothing to return to the sandbox: a package without an entry has it.
                        if (!unsandboxed) return false;
                        // Adding to the list can move its storage and invalidate iterators, so
                        // `entry` is taken again from the new end instead of being reused.
                        lock.packages.push_back({.specifier = specifier});
                        entry = std::prev(lock.packages.end());
                    }
                    // `trusted` follows the flag both ways, but `enabled` is only ever switched
                    // on. An entry with both false becomes true and true when unsandboxed; going
                    // back then gives trusted false and enabled still true, so leaving this mode
                    // doesn't turn the package off.
                    entry->trusted = unsandboxed;
                    if (unsandboxed) entry->enabled = true;
                    // Cloned after both fields are set, so the page receives the final state, and
                    // as a separate copy because the lock is only lent to the callback.
                    written = script_packages::clone_locked_package(*entry);
                    return true;
                });
            // Tests whether the update failed, not the callback's true or false. An update that
            // changed nothing passes and returns an empty `written`; a failed one discards the
            // clone made above.
            if (!changed)
                return std::unexpected(FileFailed{FileStep::Lock, std::move(changed.error())});
            return written;
        },
        [name = std::move(name), unsandboxed](PackageResult<Entry> entry) {
            return Message(UnsandboxedDevelopmentSet{
                .name = name, .unsandboxed = unsandboxed, .entry = std::move(entry)});
        },
        task::Pool::Blocking);
}

// The package folder's own work is the records'; these keep its failures as the page's.
namespace {

namespace script_packages = tarvex_records::script_packages;
using script_packages::LocalPackage;
using script_packages::PackageManifest;

// Carries a folder result over to the page's failure type, leaving the value untouched. The error
// is handled first, so the value is only dereferenced when there is one.
template <typename T>
PackageResult<T> as_page_result(script_packages::PackageFolderResult<T> result) {
    if (!result) return std::unexpected(package_failure(std::move(result.error())));
    // A void result has no value to move out, so dereferencing it in a return wouldn't compile for
    // that case.
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return std::move(*result);
    }
}

// Turns a result around for messages that carry only an optional failure: success becomes nullopt,
// and a value means the work failed.
std::optional<PackageFailure> failure_of(script_packages::PackageFolderResult<void> result) {
    if (result) return std::nullopt;
    return package_failure(std::move(result.error()));
}

// The package as it reads after a write; one that no longer reads leaves the page's copy as it
// was, as the write itself went through.
std::optional<LocalPackage> read_back(const std::optional<std::filesystem::path>& home,
                                      const std::string& server, const std::string& name) {
    // Two layers are checked: the outer one is a failed load, the inner one a folder without a
    // manifest. Either gives nullopt, and the double dereference below relies on both checks.
    auto package = script_packages::package_folder_load(home, server, name);
    if (!package || !*package) return std::nullopt;
    return std::move(**package);
}

// Reads the current manifest text, merges the new manifest into it, writes the file, then reads
// the package back. Each of the first three steps returns at once on failure with `saved` holding
// the reason and `read_back` empty, so the file is written only when the merged text is complete.
ManifestWritten write_manifest(const std::optional<std::filesystem::path>& home,
                               const std::string& server, const std::string& name,
                               PackageManifest manifest) {
    ManifestWritten written{.name = name, .saved = {}, .read_back = std::nullopt};
    // The members of the file a manifest does not hold are written again.
    auto previous = as_page_result(script_packages::package_manifest_text(home, server, name));
    // Stops before writing: without the old text, the members the form doesn't know would be lost
    // from the file.
    if (!previous) {
        written.saved = std::unexpected(std::move(previous.error()));
        return written;
    }
    auto text = manifest::manifest_file_text(manifest, *previous);
    if (!text) {
        // The refusal is kept as its own type so that save_failure_text can show its reason
        // without the "Save failed: " prefix.
        written.saved = std::unexpected(ManifestRefused{std::move(text.error())});
        return written;
    }
    if (auto failed = failure_of(script_packages::write_package_folder_file(
            home, server, name, script_packages::kPackageManifestFile, *text))) {
        written.saved = std::unexpected(std::move(*failed));
        return written;
    }
    // Moved only now because the text above was made from it. From here the save counts as done,
    // and a read-back that finds nothing doesn't undo that.
    written.saved = std::move(manifest);
    written.read_back = read_back(home, server, name);
    return written;
}

// Keeps two kinds of failure apart: one from finding the folder keeps its own type, while one from
// the file manager becomes an Open step, which folder_open_failure_text words differently.
std::optional<PackageFailure> open_package_folder(const std::optional<std::filesystem::path>& home,
                                                  std::string_view server, std::string_view name) {
    auto folder = script_packages::existing_package_folder(home, server, name);
    if (!folder) return package_failure(std::move(folder.error()));
    if (auto opened = tarvex_toolkit::desktop::open_folder(*folder); !opened) {
        return FileFailed{FileStep::Open, std::move(opened.error())};
    }
    return std::nullopt;
}

} // namespace

Task read_package(std::optional<std::filesystem::path> home, std::string server, std::string name) {
    return task::perform(
        "package_editor_read",
        [home = std::move(home), server = std::move(server), name = std::move(name)] {
            // The name is copied into the answer, not moved, because the load in the next
            // initializer still reads it.
            return PackageRead{
                .name = name,
                .result = as_page_result(script_packages::package_folder_load(home, server, name))};
        },
        [](PackageRead read) { return Message(std::move(read)); }, task::Pool::Blocking);
}

// The answer repeats both package and path, so text that arrives after another file was opened can
// be told from the text now wanted.
Task read_file(std::optional<std::filesystem::path> home, std::string server, std::string name,
               std::string path) {
    return task::perform(
        "package_editor_read_file",
        [home = std::move(home), server = std::move(server), name = std::move(name),
         path = std::move(path)] {
            return PackageFileRead{.package = name,
                                   .path = path,
                                   .text = as_page_result(script_packages::read_package_folder_file(
                                       home, server, name, path))};
        },
        [](PackageFileRead read) { return Message(std::move(read)); }, task::Pool::Blocking);
}

// The lambda is mutable so that the manifest can be moved through write_manifest into the answer.
Task save_manifest(std::optional<std::filesystem::path> home, std::string server, std::string name,
                   PackageManifest manifest) {
    return task::perform(
        "package_editor_save_manifest",
        [home = std::move(home), server = std::move(server), name = std::move(name),
         manifest = std::move(manifest)]() mutable {
            return write_manifest(home, server, name, std::move(manifest));
        },
        [](ManifestWritten written) { return Message(std::move(written)); }, task::Pool::Blocking);
}

Task save_package_file(std::optional<std::filesystem::path> home, std::string server,
                       std::string name, std::string path, std::string text) {
    return task::perform(
        "package_editor_save_file",
        [home = std::move(home), server = std::move(server), name = std::move(name),
         path = std::move(path), text = std::move(text)] {
            // The text is copied into the answer up front and the same string is written below, so
            // the page can compare it with what the editor holds by then.
            PackageFileWritten written{.package = name, .path = path, .text = text, .result = {}};
            if (auto failed = failure_of(
                    script_packages::write_package_folder_file(home, server, name, path, text))) {
                written.result = std::unexpected(std::move(*failed));
                return written;
            }
            // An empty read-back is stored as a success holding none: the file was written, but
            // there is no fresh package to show. Only a failed write puts an error here.
            written.result = read_back(home, server, name);
            return written;
        },
        [](PackageFileWritten written) { return Message(std::move(written)); },
        task::Pool::Blocking);
}

Task open_folder(std::optional<std::filesystem::path> home, std::string server, std::string name) {
    return task::perform(
        "package_editor_open_folder",
        [home = std::move(home), server = std::move(server), name = std::move(name)] {
            return PackageFolderOpened{open_package_folder(home, server, name)};
        },
        [](PackageFolderOpened opened) { return Message(std::move(opened)); });
}

// The answer has no package in it, just the name and an optional failure, so showing the new
// package takes a separate read.
Task create_package(std::optional<std::filesystem::path> home, std::string server,
                    std::string name) {
    return task::perform(
        "package_editor_create",
        [home = std::move(home), server = std::move(server), name = std::move(name)] {
            return PackageCreated{
                .name = name,
                .failure = failure_of(script_packages::create_package_folder(home, server, name))};
        },
        [](PackageCreated created) { return Message(std::move(created)); }, task::Pool::Blocking);
}

// Hands the folder rename and the matching install entries to one records call, whose bool says
// whether an entry moved. False is still a successful rename; a folder that stayed arrives as an
// error. Both names go back, so the page can match the old one and switch to the new.
Task rename_package(std::optional<std::filesystem::path> home, std::string server, std::string from,
                    std::string to, std::optional<std::string> nickname, HeldUnderReference held) {
    return task::perform(
        "package_editor_rename",
        [home = std::move(home), server = std::move(server), from = std::move(from),
         to = std::move(to), nickname = std::move(nickname), held = std::move(held)] {
            return PackageRenamed{.from = from,
                                  .to = to,
                                  .installs_moved =
                                      as_page_result(script_packages::rename_package_folder(
                                          home, server, from, to, nickname, held))};
        },
        [](PackageRenamed renamed) { return Message(std::move(renamed)); }, task::Pool::Blocking);
}

// An empty failure in the answer means the removal succeeded.
Task delete_package(std::optional<std::filesystem::path> home, std::string server,
                    std::string name) {
    return task::perform(
        "package_editor_delete",
        [home = std::move(home), server = std::move(server), name = std::move(name)] {
            return PackageDeleted{
                .name = name,
                .failure = failure_of(script_packages::remove_package_folder(home, server, name))};
        },
        [](PackageDeleted deleted) { return Message(std::move(deleted)); }, task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::automations::package_editor
