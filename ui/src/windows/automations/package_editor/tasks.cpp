#include "windows/automations/package_editor/tasks.hpp"

#include "account/client/account_handle.hpp"
#include "cloud_api/account_client.hpp"
#include "desktop/launcher.hpp"
#include "files/read_file.hpp"
#include "files/safe_join.hpp"
#include "interop/interop_scan.hpp"
#include "logging/log.hpp"
#include "packages/client/registry_calls.hpp"
#include "program_engine.hpp"
#include "record_files/home_dir.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_params.hpp"
#include "script_packages/package_secrets.hpp"
#include "script_runtime/declaration_generator.hpp"
#include "server_config/server_folder.hpp"
#include "windows/automations/manifest/save.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <fmt/format.h>

#include <algorithm>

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

automations::Message answer(Message message) {
    return automations::Message(PackageEditor{std::move(message)});
}

client::InteropHandleKind kind_of(tarvex_script::interop::InteropHandleKind kind) {
    switch (kind) {
    case tarvex_script::interop::InteropHandleKind::Event:
        return client::InteropHandleKind::Event;
    case tarvex_script::interop::InteropHandleKind::Procedure:
        return client::InteropHandleKind::Procedure;
    case tarvex_script::interop::InteropHandleKind::State:
        break;
    }
    return client::InteropHandleKind::State;
}

CloudResult<PackageShareData> share_of(const client::PackageApiClient& api,
                                       const CloudApiClient& account, const std::string& name) {
    auto mine = run_cloud_call(client::packages_list_mine(api));
    if (!mine) return std::unexpected(std::move(mine.error()));
    // Names are compared as they are: another letter case is another package.
    const auto own = std::ranges::find(
        *mine, name, [](const records::PackageDetail& detail) { return detail.package.name; });
    if (own == mine->end()) return std::unexpected(CloudError{CloudError::NotFoundOrNoAccess{}});
    PackageShareData data{.package_id = own->package.id,
                          .is_public = own->package.is_public,
                          .grants = {},
                          .friends = {},
                          .versions = {}};
    const std::string id = format_uuid(data.package_id);
    auto grants = run_cloud_call(client::packages_list_grants_request(api, id));
    if (!grants) return std::unexpected(std::move(grants.error()));
    auto friends = run_cloud_call(tarvex_cloud::cloud_api::friends_list(account));
    if (!friends) return std::unexpected(std::move(friends.error()));
    auto versions = run_cloud_call(client::packages_list_versions_request(api, id));
    if (!versions) return std::unexpected(std::move(versions.error()));
    data.grants = std::move(*grants);
    data.friends = std::move(*friends);
    data.versions = std::move(*versions);
    return data;
}

} // namespace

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

Task warm_declarations(
    std::shared_ptr<tarvex_script::script_runtime::WarmDeclarationGenerator> generator) {
    return task::perform(
        "warm_declaration_generator",
        [generator = std::move(generator)] {
            generator->warm_up();
            return DeclarationsWarming{};
        },
        [](DeclarationsWarming warming) { return answer(warming); });
}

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
            for (auto& handle : scanned->handles) {
                result.handles.push_back({std::move(handle.name), kind_of(handle.kind)});
            }
            co_return result;
        };
}

Task publish_package(const CloudApiClient& window_client, std::filesystem::path home,
                     std::string server, std::string name, client::TypingsGenerator generate,
                     client::InteropScanner scan) {
    return task::perform(
        "package_editor_publish",
        [api = registry(window_client), home = std::move(home), server = std::move(server), name,
         generate = std::move(generate), scan = std::move(scan)]() mutable {
            client::PublishSetup setup{.client = std::move(api),
                                       .home = std::move(home),
                                       .generate_typings = std::move(generate),
                                       .scan_interop = std::move(scan)};
            boost::asio::io_context io;
            auto outcome = boost::asio::co_spawn(
                io, client::package_publish_task(std::move(setup), server, name),
                boost::asio::use_future);
            io.run();
            auto published = outcome.get();
            PublishFinished finished{.name = name, .result = {}};
            if (published) {
                finished.result = std::move(*published);
            } else {
                finished.result = std::unexpected(std::move(published.error()));
            }
            return finished;
        },
        [](PublishFinished finished) { return answer(std::move(finished)); }, task::Pool::Blocking);
}

Task load_package_share(const CloudApiClient& window_client, std::string name) {
    return task::perform(
        "package_editor_load_share",
        [api = registry(window_client), account = window_client, name] {
            return PackageShareLoaded{.name = name, .result = share_of(api, account, name)};
        },
        [](PackageShareLoaded loaded) { return answer(std::move(loaded)); });
}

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
            return saved->is_public;
        },
        [name, id](CloudResult<bool> result) {
            return answer(PackageVisibilitySaved{name, id, std::move(result)});
        });
}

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
            return answer(VersionsChanged{name, id, version, std::move(result)});
        });
}

Task delete_version(const CloudApiClient& window_client, std::string name, Uuid id,
                    std::string version) {
    return task::perform(
        "package_editor_delete_version",
        [api = registry(window_client), id,
         version]() -> CloudResult<std::vector<VersionListItem>> {
            auto deleted =
                run_cloud_call(client::packages_delete_version(api, format_uuid(id), version));
            if (!deleted) return std::unexpected(std::move(deleted.error()));
            return run_cloud_call(client::packages_list_versions_request(api, format_uuid(id)));
        },
        [name, id, version](CloudResult<std::vector<VersionListItem>> result) {
            return answer(VersionsChanged{name, id, version, std::move(result)});
        });
}

namespace {

// A grant change: `call` makes it and gives the grant list the registry answers with.
template <typename Call>
Task grants_change(const char* task_name, std::string name, Uuid id, std::string label, Call call) {
    return task::perform(
        task_name, std::move(call),
        [name, id, label](CloudResult<std::vector<records::PackageGrantView>> result) {
            return answer(GrantsChanged{name, id, label, std::move(result)});
        });
}

} // namespace

Task create_grant(const CloudApiClient& window_client, std::string name, Uuid id, Uuid friend_id,
                  std::string label) {
    return grants_change("package_editor_grant", std::move(name), id, std::move(label),
                         [api = registry(window_client), id, friend_id] {
                             return run_cloud_call(
                                 client::packages_share_with(api, format_uuid(id), friend_id));
                         });
}

Task revoke_grant(const CloudApiClient& window_client, std::string name, Uuid id, Uuid grant_id,
                  std::string label) {
    return grants_change("package_editor_revoke_grant", std::move(name), id, std::move(label),
                         [api = registry(window_client), id, grant_id] {
                             return run_cloud_call(client::packages_revoke_grant(
                                 api, format_uuid(id), format_uuid(grant_id)));
                         });
}

Task set_unsandboxed_development(std::optional<std::filesystem::path> home, std::string server,
                                 std::string name, std::string specifier, bool unsandboxed) {
    namespace script_packages = tarvex_records::script_packages;
    using Entry = std::optional<script_packages::LockedPackage>;
    return task::perform(
        "set_unsandboxed_development",
        [home = std::move(home), server = std::move(server), specifier = std::move(specifier),
         unsandboxed]() -> PackageResult<Entry> {
            auto held = tarvex_records::record_files::held_home(home);
            if (!held)
                return std::unexpected(FileFailed{FileStep::Locate, std::move(held.error())});
            Entry written;
            auto changed = script_packages::package_lock_update(
                *held, server,
                [&](script_packages::SharedPackageLock& lock) -> tarvex_platform::Result<bool> {
                    auto entry = std::ranges::find(lock.packages, specifier,
                                                   &script_packages::LockedPackage::specifier);
                    if (entry == lock.packages.end()) {
                        // Nothing to return to the sandbox: a package without an entry has it.
                        if (!unsandboxed) return false;
                        lock.packages.push_back({.specifier = specifier});
                        entry = std::prev(lock.packages.end());
                    }
                    entry->trusted = unsandboxed;
                    if (unsandboxed) entry->enabled = true;
                    written = script_packages::clone_locked_package(*entry);
                    return true;
                });
            if (!changed)
                return std::unexpected(FileFailed{FileStep::Lock, std::move(changed.error())});
            return written;
        },
        [name = std::move(name), unsandboxed](PackageResult<Entry> entry) {
            return answer(UnsandboxedDevelopmentSet{
                .name = name, .unsandboxed = unsandboxed, .entry = std::move(entry)});
        },
        task::Pool::Blocking);
}

// The package folder's own work: reading, writing, creating, renaming and removing it.
namespace {

namespace script_packages = tarvex_records::script_packages;
using script_packages::LocalPackage;
using script_packages::PackageManifest;

constexpr std::string_view kManifestFile = "tarvex.package.json";

PackageResult<std::optional<LocalPackage>>
load_package(const std::optional<std::filesystem::path>& home, const std::string& server,
             const std::string& name) {
    auto held = tarvex_records::record_files::held_home(home);
    if (!held) return std::unexpected(FileFailed{FileStep::Load, std::move(held.error())});
    auto package = script_packages::local_package_load(*held, server, name);
    if (!package) return std::unexpected(FileFailed{FileStep::Load, std::move(package.error())});
    return std::move(*package);
}

// The package's folder, joined safely below the server's packages folder.
PackageResult<std::filesystem::path>
package_folder(const std::optional<std::filesystem::path>& home, std::string_view server,
               std::string_view name) {
    const auto located = [](tarvex_platform::Error error) {
        return std::unexpected(FileFailed{FileStep::Locate, std::move(error)});
    };
    auto held = tarvex_records::record_files::held_home(home);
    if (!held) return located(std::move(held.error()));
    auto folder = script_packages::packages_dir(*held, server);
    if (!folder) return located(std::move(folder.error()));
    auto package = tarvex_platform::files::safe_join(*folder, name);
    if (!package) return located(std::move(package.error()));
    return *package;
}

// The manifest file as it is now, so the members a manifest does not hold are written again.
PackageResult<std::string> previous_manifest_text(const std::optional<std::filesystem::path>& home,
                                                  std::string_view server, std::string_view name) {
    auto folder = package_folder(home, server, name);
    if (!folder) return std::unexpected(std::move(folder.error()));
    auto text = tarvex_platform::files::read_text_file_if_exists(*folder / kManifestFile);
    if (!text) return std::unexpected(FileFailed{FileStep::Read, std::move(text.error())});
    return text->value_or(std::string());
}

ManifestWritten write_manifest(const std::optional<std::filesystem::path>& home,
                               const std::string& server, const std::string& name,
                               PackageManifest manifest) {
    ManifestWritten written{.name = name, .saved = {}, .read_back = std::nullopt};
    auto held = tarvex_records::record_files::held_home(home);
    if (!held) {
        written.saved = std::unexpected(FileFailed{FileStep::Locate, std::move(held.error())});
        return written;
    }
    auto previous = previous_manifest_text(home, server, name);
    if (!previous) {
        written.saved = std::unexpected(std::move(previous.error()));
        return written;
    }
    auto text = manifest::manifest_file_text(manifest, *previous);
    if (!text) {
        written.saved = std::unexpected(ManifestRefused{std::move(text.error())});
        return written;
    }
    if (auto wrote =
            script_packages::write_local_package_file(*held, server, name, kManifestFile, *text);
        !wrote) {
        written.saved = std::unexpected(FileFailed{FileStep::Write, std::move(wrote.error())});
        return written;
    }
    written.saved = std::move(manifest);
    auto read_back = script_packages::local_package_load(*held, server, name);
    if (read_back && *read_back) written.read_back = std::move(**read_back);
    return written;
}

PackageResult<std::string> read_package_file(const std::optional<std::filesystem::path>& home,
                                             std::string_view server, std::string_view name,
                                             std::string_view path) {
    auto folder = package_folder(home, server, name);
    if (!folder) return std::unexpected(std::move(folder.error()));
    // The path comes from the package's own file list, but is still kept inside its folder.
    auto file = tarvex_platform::files::safe_join_relative(*folder, path);
    if (!file) return std::unexpected(FileFailed{FileStep::Locate, std::move(file.error())});
    auto text = tarvex_platform::files::read_text_file(*file);
    if (!text) return std::unexpected(FileFailed{FileStep::Read, std::move(text.error())});
    return std::move(*text);
}

std::optional<PackageFailure> open_package_folder(const std::optional<std::filesystem::path>& home,
                                                  std::string_view server, std::string_view name) {
    auto folder = package_folder(home, server, name);
    if (!folder) return std::move(folder.error());
    std::error_code error;
    if (!std::filesystem::is_directory(*folder, error)) return FolderMissing{};
    if (auto opened = tarvex_toolkit::desktop::open_folder(*folder); !opened) {
        return FileFailed{FileStep::Open, std::move(opened.error())};
    }
    return std::nullopt;
}

// The folder a new package starts from: a manifest, an entry module, a README and the editor
// configuration.
std::optional<PackageFailure> write_template(const std::optional<std::filesystem::path>& home,
                                             const std::string& server, const std::string& name) {
    auto folder = package_folder(home, server, name);
    if (!folder) return std::move(folder.error());
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(*folder, error))) {
        return PackageNameTaken{name};
    }
    std::filesystem::create_directories(*folder, error);
    if (error) {
        return FolderChangeFailed{
            .change = FolderChange::Create, .folder = *folder, .to = {}, .os = error};
    }
    const std::pair<std::string_view, std::string> kFiles[] = {
        {kManifestFile,
         "{\n  \"version\": \"0.1.0\",\n  \"description\": \"\",\n  \"entry\": \"index.ts\"\n}\n"},
        {"index.ts", "// tarvex package entry\nexport {};\n"},
        {"README.md", "# " + name + "\n\nDescribe your package here.\n"},
    };
    auto held = tarvex_records::record_files::held_home(home);
    for (const auto& [file, text] : kFiles) {
        if (auto wrote = script_packages::write_local_package_file(*held, server, name, file, text);
            !wrote) {
            return FileFailed{FileStep::Write, std::move(wrote.error())};
        }
    }
    if (auto wrote = script_packages::write_package_tsconfig_stub(*folder / "tsconfig.json");
        !wrote) {
        return FileFailed{FileStep::Write, std::move(wrote.error())};
    }
    return std::nullopt;
}

constexpr tarvex_platform::logging::Target kLog{"tarvex_ui::windows::automations::packages"};

std::string local_specifier(std::string_view owner, std::string_view name) {
    return "tarvex://" + std::string(owner) + "/" + std::string(name);
}

// The lock entry takes the new reference in place, keeping its trust and consent; false when
// the lock has no entry for `from`.
bool move_lock_entry(const std::filesystem::path& home, const std::string& server,
                     const std::string& from, const std::string& to) {
    bool moved = false;
    auto changed = script_packages::package_lock_update(
        home, server,
        [&](script_packages::SharedPackageLock& lock) -> tarvex_platform::Result<bool> {
            auto& entries = lock.packages;
            if (std::ranges::find(entries, from, &script_packages::LockedPackage::specifier) ==
                entries.end()) {
                return false;
            }
            // A stale entry of the new reference would shadow the one that moves.
            std::erase_if(entries, [&](const auto& entry) { return entry.specifier == to; });
            std::ranges::find(entries, from, &script_packages::LockedPackage::specifier)
                ->specifier = to;
            moved = true;
            return true;
        });
    // A failure leaves the old entry: the session's next load reports it.
    if (!changed) {
        tarvex_platform::logging::warn(kLog, "failed to move the install entry {} to {}: {}", from,
                                       to, changed.error().full_text());
        return false;
    }
    return moved;
}

// The settings values and secrets stored for `from` are the renamed package's.
void move_settings(const std::filesystem::path& home, const std::string& server,
                   const std::string& from, const std::string& to, const HeldUnderReference& held) {
    if (auto folder = tarvex_records::server_config::server_dir(home, server)) {
        auto moved = script_packages::package_params_update(
            *folder,
            [&](script_packages::PackageParamValues& values) -> tarvex_platform::Result<bool> {
                auto node = values.extract(from);
                if (node.empty()) return false;
                values.insert_or_assign(to, std::move(node.mapped()));
                return true;
            });
        if (!moved) {
            tarvex_platform::logging::warn(kLog, "failed to move the settings of {} to {}: {}",
                                           from, to, moved.error().full_text());
        }
    }
    if (held.secret_keys.empty()) return;
    const auto context = tarvex_records::record_files::make_secret_context(
        held.credentials ? *held.credentials : tarvex_platform::credentials::no_credential_store(),
        home);
    for (const std::string& key : held.secret_keys) {
        auto secret = script_packages::package_secret_get(context, server, from, key);
        if (!secret) continue;
        auto stored = script_packages::package_secret_store(context, server, to, key, *secret);
        if (!stored) {
            tarvex_platform::logging::warn(kLog, "failed to move the secret {} of {} to {}: {}",
                                           key, from, to, stored.error().full_text());
            continue;
        }
        static_cast<void>(script_packages::package_secret_delete(context, server, from, key));
    }
}

// Moves the folder, then what is kept under the local and the account reference: the install
// entry, the settings values and the secrets. Answers whether an install entry moved.
PackageResult<bool> rename_folder(const std::optional<std::filesystem::path>& home,
                                  const std::string& server, const std::string& from,
                                  const std::string& to, const std::optional<std::string>& nickname,
                                  const HeldUnderReference& held) {
    auto old_folder = package_folder(home, server, from);
    if (!old_folder) return std::unexpected(std::move(old_folder.error()));
    auto new_folder = package_folder(home, server, to);
    if (!new_folder) return std::unexpected(std::move(new_folder.error()));
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(*old_folder, error))) {
        return std::unexpected(NoLocalPackage{from});
    }
    if (std::filesystem::exists(std::filesystem::symlink_status(*new_folder, error))) {
        return std::unexpected(PackageNameTaken{to});
    }
    std::filesystem::rename(*old_folder, *new_folder, error);
    if (error) {
        return std::unexpected(FolderChangeFailed{
            .change = FolderChange::Rename, .folder = *old_folder, .to = *new_folder, .os = error});
    }
    const std::filesystem::path folder = *tarvex_records::record_files::held_home(home);
    std::vector<std::string> owners = {"local"};
    if (nickname && !nickname->empty()) owners.push_back(*nickname);
    bool moved = false;
    for (const std::string& owner : owners) {
        const std::string old_spec = local_specifier(owner, from);
        const std::string new_spec = local_specifier(owner, to);
        moved = move_lock_entry(folder, server, old_spec, new_spec) || moved;
        move_settings(folder, server, old_spec, new_spec, held);
    }
    return moved;
}

std::optional<PackageFailure> delete_folder(const std::optional<std::filesystem::path>& home,
                                            const std::string& server, const std::string& name) {
    auto folder = package_folder(home, server, name);
    if (!folder) return std::move(folder.error());
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(*folder, error))) {
        std::filesystem::remove_all(*folder, error);
        if (error) {
            return FolderChangeFailed{
                .change = FolderChange::Remove, .folder = *folder, .to = {}, .os = error};
        }
    }
    const std::filesystem::path held = *tarvex_records::record_files::held_home(home);
    if (auto removed =
            script_packages::package_lock_remove(held, server, local_specifier("local", name));
        !removed) {
        tarvex_platform::logging::warn(kLog,
                                       "Failed to remove the deleted package's install entry: {}",
                                       removed.error().full_text());
    }
    return std::nullopt;
}

} // namespace

Task read_package(std::optional<std::filesystem::path> home, std::string server, std::string name) {
    return task::perform(
        "package_editor_read",
        [home = std::move(home), server = std::move(server), name = std::move(name)] {
            return PackageRead{.name = name, .result = load_package(home, server, name)};
        },
        [](PackageRead read) { return answer(std::move(read)); }, task::Pool::Blocking);
}

Task read_file(std::optional<std::filesystem::path> home, std::string server, std::string name,
               std::string path) {
    return task::perform(
        "package_editor_read_file",
        [home = std::move(home), server = std::move(server), name = std::move(name),
         path = std::move(path)] {
            return PackageFileRead{
                .package = name, .path = path, .text = read_package_file(home, server, name, path)};
        },
        [](PackageFileRead read) { return answer(std::move(read)); }, task::Pool::Blocking);
}

Task save_manifest(std::optional<std::filesystem::path> home, std::string server, std::string name,
                   PackageManifest manifest) {
    return task::perform(
        "package_editor_save_manifest",
        [home = std::move(home), server = std::move(server), name = std::move(name),
         manifest = std::move(manifest)]() mutable {
            return write_manifest(home, server, name, std::move(manifest));
        },
        [](ManifestWritten written) { return answer(std::move(written)); }, task::Pool::Blocking);
}

Task save_package_file(std::optional<std::filesystem::path> home, std::string server,
                       std::string name, std::string path, std::string text) {
    return task::perform(
        "package_editor_save_file",
        [home = std::move(home), server = std::move(server), name = std::move(name),
         path = std::move(path), text = std::move(text)] {
            PackageFileWritten written{.package = name, .path = path, .text = text, .result = {}};
            auto held = tarvex_records::record_files::held_home(home);
            if (!held) {
                written.result =
                    std::unexpected(FileFailed{FileStep::Locate, std::move(held.error())});
                return written;
            }
            if (auto wrote =
                    script_packages::write_local_package_file(*held, server, name, path, text);
                !wrote) {
                written.result =
                    std::unexpected(FileFailed{FileStep::Write, std::move(wrote.error())});
                return written;
            }
            auto read_back = script_packages::local_package_load(*held, server, name);
            written.result = read_back && *read_back
                                 ? std::optional<LocalPackage>(std::move(**read_back))
                                 : std::nullopt;
            return written;
        },
        [](PackageFileWritten written) { return answer(std::move(written)); },
        task::Pool::Blocking);
}

Task open_folder(std::optional<std::filesystem::path> home, std::string server, std::string name) {
    return task::perform(
        "package_editor_open_folder",
        [home = std::move(home), server = std::move(server), name = std::move(name)] {
            return PackageFolderOpened{open_package_folder(home, server, name)};
        },
        [](PackageFolderOpened opened) { return answer(std::move(opened)); });
}

Task create_package(std::optional<std::filesystem::path> home, std::string server,
                    std::string name) {
    return task::perform(
        "package_editor_create",
        [home = std::move(home), server = std::move(server), name = std::move(name)] {
            return PackageCreated{.name = name, .failure = write_template(home, server, name)};
        },
        [](PackageCreated created) { return answer(std::move(created)); }, task::Pool::Blocking);
}

Task rename_package(std::optional<std::filesystem::path> home, std::string server, std::string from,
                    std::string to, std::optional<std::string> nickname, HeldUnderReference held) {
    return task::perform(
        "package_editor_rename",
        [home = std::move(home), server = std::move(server), from = std::move(from),
         to = std::move(to), nickname = std::move(nickname), held = std::move(held)] {
            return PackageRenamed{.from = from,
                                  .to = to,
                                  .installs_moved =
                                      rename_folder(home, server, from, to, nickname, held)};
        },
        [](PackageRenamed renamed) { return answer(std::move(renamed)); }, task::Pool::Blocking);
}

Task delete_package(std::optional<std::filesystem::path> home, std::string server,
                    std::string name) {
    return task::perform(
        "package_editor_delete",
        [home = std::move(home), server = std::move(server), name = std::move(name)] {
            return PackageDeleted{.name = name, .failure = delete_folder(home, server, name)};
        },
        [](PackageDeleted deleted) { return answer(std::move(deleted)); }, task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::automations::package_editor
