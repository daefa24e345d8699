// The package editor page's messages: opening, renaming, deleting and enabling an own package,
// its manifest form and files, publishing and sharing. The folder work it starts is in its tasks.
#include "windows/automations/package_editor/update.hpp"

#include "account/records/account_snapshot.hpp"
#include "desktop/launcher.hpp"
#include "files/read_file.hpp"
#include "files/safe_join.hpp"
#include "logging/log.hpp"
#include "record_files/home_dir.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_names.hpp"
#include "script_packages/package_params.hpp"
#include "script_packages/package_secrets.hpp"
#include "server_config/server_folder.hpp"
#include "text/utf8.hpp"
#include "windows/automations/manifest/save.hpp"
#include "windows/automations/package_editor/tasks.hpp"
#include "windows/automations/package_editor/view.hpp"
#include "windows/automations/package_settings/update.hpp"
#include "windows/automations/package_updates/update.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::package_editor {
namespace {

namespace task = tarvex_toolkit::task;
namespace script_packages = tarvex_records::script_packages;
using script_packages::LocalPackage;
using script_packages::PackageManifest;

std::shared_ptr<const tarvex_toolkit::markdown::Document> readme_of(const LocalPackage& package) {
    if (!package.readme) return nullptr;
    return tarvex_toolkit::markdown::parse(*package.readme);
}

std::optional<std::string> signed_in_nickname(const State& state) {
    if (!state.cloud.client) return std::nullopt;
    return tarvex_cloud::account::records::cloud_account_nickname(*state.account);
}

HeldUnderReference held_under_reference(const State& state) {
    HeldUnderReference held{.credentials = state.packages.credentials, .secret_keys = {}};
    if (!state.package_editor.editing_package) return held;
    for (const auto& parameter : state.package_editor.editing_package->manifest.params) {
        if (script_packages::package_param_is_secret(parameter)) {
            held.secret_keys.push_back(parameter.key);
        }
    }
    return held;
}

PackageEditorState& page_of(State& state) { return state.package_editor; }

// A page for another package: what belongs to the window rather than the package stays.
void reset_page(PackageEditorState& page) {
    PackageEditorState fresh;
    fresh.program_version = std::move(page.program_version);
    fresh.generate_typings = std::move(page.generate_typings);
    fresh.scan_interop = std::move(page.scan_interop);
    fresh.declarations = std::move(page.declarations);
    page = std::move(fresh);
}

bool signed_in(const State& state) { return state.cloud.client && state.account->signed_in; }

bool is_current(const PackageEditorState& page, const std::string& name) {
    return page.editing_package && page.editing_package->name == name;
}

bool is_current(const PackageEditorState& page, const std::string& name,
                const tarvex_platform::uuid::Uuid& id) {
    return is_current(page, name) && page.package_id == id;
}

// The own-package record, read again whenever the page's package may have changed in the
// cloud; nothing without a sign-in.
Task load_share(State& state) {
    PackageEditorState& page = page_of(state);
    if (!page.editing_package || !signed_in(state)) return Task();
    page.share_loading = true;
    return load_package_share(*state.cloud.client, page.editing_package->name);
}

// The open package's settings section, read for the parameters its saved manifest declares.
Task load_settings(State& state) {
    const PackageEditorState& page = page_of(state);
    if (!page.editing_package) return Task();
    return package_settings::open_package_settings(
               state, package_ref_url(state, page.editing_package->name),
               page.editing_package->manifest.params)
        .task;
}

// The changes need the package's id and wait for one another: a second press while one runs
// would send the same change twice.
bool can_change(const State& state) {
    const PackageEditorState& page = state.package_editor;
    return page.editing_package && page.package_id && !page.cloud_change_running &&
           state.cloud.client;
}

bool is_open(const State& state, const std::string& name) {
    const auto* page = std::get_if<PackageEditorPage>(&state.page);
    return page && page->name == name;
}

void rebuild_form(PackageEditorState& page) {
    if (page.editing_package) {
        page.manifest_form = manifest::manifest_form_from_manifest(page.editing_package->manifest);
    }
}

Update handle(State& state, ManifestEdited edited) {
    PackageEditorState& page = page_of(state);
    if (!page.manifest_form) return {};
    manifest::manifest_form_edit(*page.manifest_form, std::move(edited.edit));
    page.manifest_dirty = true;
    return {};
}

Update handle(State& state, ManifestSectionSelected selected) {
    page_of(state).manifest_section = selected.section;
    return {};
}

Update handle(State& state, EditManifest) {
    PackageEditorState& page = page_of(state);
    rebuild_form(page);
    page.manifest_dirty = false;
    page.manifest_editing = true;
    return {};
}

Update handle(State& state, EditCapabilitiesPressed) {
    PackageEditorState& page = page_of(state);
    // An editor already open keeps what was typed in it and only turns to the capabilities.
    if (!page.manifest_editing) {
        rebuild_form(page);
        page.manifest_dirty = false;
        page.manifest_editing = true;
    }
    page.manifest_section = ManifestSection::Capabilities;
    return {};
}

Update handle(State& state, CancelManifestPressed) {
    PackageEditorState& page = page_of(state);
    rebuild_form(page);
    page.manifest_dirty = false;
    page.manifest_editing = false;
    return {};
}

ManifestSection section_of(manifest::ManifestListKind kind) {
    switch (kind) {
    case manifest::ManifestListKind::Net:
        return ManifestSection::Network;
    case manifest::ManifestListKind::Read:
    case manifest::ManifestListKind::Write:
        return ManifestSection::Files;
    case manifest::ManifestListKind::Env:
        return ManifestSection::System;
    case manifest::ManifestListKind::Hosts:
    case manifest::ManifestListKind::Dependencies:
    case manifest::ManifestListKind::Requires:
        break;
    }
    return ManifestSection::Settings;
}

// The form is checked here; the write and the read-back run as a task whose answer closes the
// editor.
Update handle(State& state, SaveManifestPressed) {
    PackageEditorState& page = page_of(state);
    if (!page.editing_package || !page.manifest_form || page.saving_form) return {};
    auto manifest =
        manifest::manifest_from_form(*page.manifest_form, page.editing_package->manifest);
    if (!manifest) {
        page.manifest_form->error = std::move(manifest.error());
        // A refused grant shows beside its entry, on that entry's tab.
        page.manifest_form->entry_error = manifest::refused_grant_entry(*page.manifest_form);
        if (const auto& refused = page.manifest_form->entry_error) {
            page.manifest_section = section_of(refused->kind);
        }
        return {};
    }
    page.saving_form = page.manifest_form;
    return {.task = save_manifest(state.home, state.server_name, page.editing_package->name,
                                  std::move(*manifest)),
            .request = std::nullopt};
}

Update handle(State& state, ManifestWritten written) {
    PackageEditorState& page = page_of(state);
    if (!page.editing_package || page.editing_package->name != written.name) return {};
    std::optional<manifest::ManifestForm> handed = std::move(page.saving_form);
    page.saving_form.reset();
    if (!written.saved) {
        if (page.manifest_form)
            page.manifest_form->error = save_failure_text(written.saved.error());
        return {};
    }
    if (written.read_back) {
        page.editing_package = std::move(*written.read_back);
    } else {
        page.editing_package->manifest = std::move(*written.saved);
    }
    // Edits typed while the write ran stay in the open form; only a form as it was saved closes.
    if (!page.manifest_form || !handed || *page.manifest_form == *handed) {
        rebuild_form(page);
        page.manifest_dirty = false;
        page.manifest_editing = false;
    }
    std::vector<Task> tasks;
    tasks.push_back(package_settings::reload_local_packages(state).task);
    // Values typed in the section stay unless the saved parameters changed under them.
    const auto& section = state.package_settings.settings;
    const auto& parameters = page.editing_package->manifest.params;
    if (section ? section->parameters != parameters : !parameters.empty()) {
        tasks.push_back(load_settings(state));
    }
    tasks.push_back(show_status(state, "Saved manifest."));
    return {.task = task::batch(std::move(tasks)), .request = std::nullopt};
}

Update handle(State& state, FileEditorAction edit) {
    state.package_editor.package_file_content.perform(edit.action);
    return {};
}

Update handle(State& state, PackageFileSavePressed) {
    PackageEditorState& page = page_of(state);
    if (!page.editing_package || !page.package_selected_file || page.file_saving) return {};
    page.file_saving = true;
    return {.task =
                save_package_file(state.home, state.server_name, page.editing_package->name,
                                  *page.package_selected_file, page.package_file_content.text()),
            .request = std::nullopt};
}

Update handle(State& state, PackageFileWritten written) {
    PackageEditorState& page = page_of(state);
    if (!page.editing_package || page.editing_package->name != written.package) return {};
    page.file_saving = false;
    if (!written.result) {
        page.package_status_text = "Save failed: " + failure_text(written.result.error());
        return {};
    }
    // Edits typed while the write ran, or another file opened since, stay unsaved.
    if (page.package_selected_file == written.path &&
        page.package_file_content.text() == written.text) {
        state.unsaved_changes = false;
    }
    if (*written.result) {
        page.editing_package = std::move(**written.result);
        page.package_readme = readme_of(*page.editing_package);
    }
    return {.task = show_status(state, "Saved " + written.path + "."), .request = std::nullopt};
}

Update handle(State& state, PackageFileRead read) {
    PackageEditorState& page = page_of(state);
    if (!page.editing_package || page.editing_package->name != read.package) return {};
    if (!read.text) {
        page.package_status_text =
            "Failed to read " + read.path + ": " + failure_text(read.text.error());
        return {};
    }
    page.package_file_content = tarvex_toolkit::editor::Content(*read.text);
    page.package_selected_file = std::move(read.path);
    state.unsaved_changes = false;
    return {};
}

Update handle(State& state, PackageFolderOpenPressed) {
    const PackageEditorState& page = page_of(state);
    if (!page.editing_package) return {};
    return {.task = open_folder(state.home, state.server_name, page.editing_package->name),
            .request = std::nullopt};
}

Update handle(State& state, PackageFolderOpened opened) {
    if (opened.failure)
        page_of(state).package_status_text = folder_open_failure_text(*opened.failure);
    return {};
}

Update handle(State& state, NewPackageNameChanged changed) {
    if (auto* form = std::get_if<NewPackagePage>(&state.page)) form->name = std::move(changed.text);
    return {};
}

Update handle(State& state, CreatePackage) {
    auto* form = std::get_if<NewPackagePage>(&state.page);
    if (!form) return {};
    std::string name(tarvex_platform::text::trim_white_space(form->name));
    if (auto refused = script_packages::validate_package_name(name)) {
        form->error = std::move(refused);
        return {};
    }
    form->error.reset();
    return {.task = create_package(state.home, state.server_name, std::move(name)),
            .request = std::nullopt};
}

Update handle(State& state, PackageCreated created) {
    if (created.failure) {
        if (auto* form = std::get_if<NewPackagePage>(&state.page)) {
            form->error = "Failed to create package: " + failure_text(*created.failure);
        }
        return {};
    }
    std::vector<Task> tasks;
    tasks.push_back(package_settings::reload_local_packages(state).task);
    // The new package opens only while its form is still shown.
    if (std::holds_alternative<NewPackagePage>(state.page)) {
        tasks.push_back(package_editor_open(state, std::move(created.name)).task);
    }
    return {.task = task::batch(std::move(tasks)), .request = std::nullopt};
}

Update handle(State& state, PackageRenamePressed) {
    PackageEditorState& page = page_of(state);
    if (!page.editing_package) return {};
    page.package_rename_text = page.editing_package->name;
    page.package_status_text.reset();
    return {};
}

Update handle(State& state, PackageRenameEdited edited) {
    PackageEditorState& page = page_of(state);
    if (page.package_rename_text) page.package_rename_text = std::move(edited.text);
    return {};
}

Update handle(State& state, PackageRenameCancelled) {
    page_of(state).package_rename_text.reset();
    return {};
}

Update handle(State& state, PackageRenameSubmitted) {
    PackageEditorState& page = page_of(state);
    if (!page.package_rename_text || page.folder_change_running) return {};
    std::string name(tarvex_platform::text::trim_white_space(*page.package_rename_text));
    if (!page.editing_package || name == page.editing_package->name) {
        page.package_rename_text.reset();
        return {};
    }
    if (auto refused = script_packages::validate_package_name(name)) {
        page.package_status_text = std::move(refused);
        return {};
    }
    page.folder_change_running = true;
    return {.task = rename_package(state.home, state.server_name, page.editing_package->name,
                                   std::move(name), signed_in_nickname(state),
                                   held_under_reference(state)),
            .request = std::nullopt};
}

Update handle(State& state, PackageRenamed renamed) {
    PackageEditorState& page = page_of(state);
    const bool shown = page.editing_package && page.editing_package->name == renamed.from;
    if (shown) page.folder_change_running = false;
    if (!renamed.installs_moved) {
        if (shown) {
            page.package_status_text =
                "Rename failed: " + failure_text(renamed.installs_moved.error());
        }
        return {};
    }
    std::vector<Task> tasks;
    tasks.push_back(package_settings::reload_local_packages(state).task);
    tasks.push_back(package_settings::reload_installed_packages(state).task);
    // The renamed package's page follows it only while on show, and waits behind unsaved edits.
    if (is_open(state, renamed.from)) {
        tasks.push_back(task::done(automations::Message(Navigate{SelectPackage{renamed.to}})));
    }
    tasks.push_back(show_status(state, "Renamed to " + renamed.to + "."));
    Update update{.task = task::batch(std::move(tasks)), .request = std::nullopt};
    if (*renamed.installs_moved)
        update.request = Request(request::ReloadSessions{state.server_name});
    return update;
}

Update handle(State& state, PackageDeletePressed) {
    if (page_of(state).editing_package) page_of(state).package_delete_confirm = true;
    return {};
}

Update handle(State& state, PackageDeleteCancelled) {
    page_of(state).package_delete_confirm = false;
    return {};
}

Update handle(State& state, PackageDeleteConfirmed) {
    PackageEditorState& page = page_of(state);
    if (!page.editing_package || !page.package_delete_confirm || page.folder_change_running) {
        return {};
    }
    page.folder_change_running = true;
    return {.task = delete_package(state.home, state.server_name, page.editing_package->name),
            .request = std::nullopt};
}

Update handle(State& state, PackageDeleted deleted) {
    PackageEditorState& page = page_of(state);
    const bool shown = page.editing_package && page.editing_package->name == deleted.name;
    if (shown) page.folder_change_running = false;
    if (deleted.failure) {
        if (shown) page.package_status_text = "Delete failed: " + failure_text(*deleted.failure);
        return {};
    }
    if (shown) reset_page(page);
    // Only the deleted package's own page gives way to the home page; its edits went with it.
    if (is_open(state, deleted.name)) {
        state.unsaved_changes = false;
        show_page(state, selection::Overview{}, OverviewPage{});
    }
    std::vector<Task> tasks;
    tasks.push_back(package_settings::reload_local_packages(state).task);
    tasks.push_back(package_settings::reload_installed_packages(state).task);
    // An install of the deleted package from the account is parked until the registry answers.
    tasks.push_back(package_updates::after_local_package_deleted(state, deleted.name));
    tasks.push_back(show_status(state, "Deleted package " + deleted.name + "."));
    return {.task = task::batch(std::move(tasks)),
            .request = Request(request::ReloadSessions{state.server_name})};
}

Update handle(State& state, PackageRead read) {
    PackageEditorState& page = page_of(state);
    if (page.loading != read.name || !is_open(state, read.name)) return {};
    page.loading.reset();
    if (!read.result) {
        page.package_status_text =
            "Failed to load package '" + read.name + "': " + failure_text(read.result.error());
        return {};
    }
    if (!*read.result) {
        page.package_status_text = "Package '" + read.name + "' not found";
        return {};
    }
    page.editing_package = std::move(**read.result);
    page.package_readme = readme_of(*page.editing_package);
    rebuild_form(page);
    std::vector<Task> tasks;
    tasks.push_back(load_share(state));
    tasks.push_back(load_settings(state));
    return {.task = task::batch(std::move(tasks)), .request = std::nullopt};
}

std::string publish_report_line(const tarvex_cloud::packages::client::PublishOutcome& outcome) {
    const auto joined = [](const std::vector<std::string>& parts, std::string_view separator) {
        std::string text;
        for (const std::string& part : parts) {
            if (!text.empty()) text += separator;
            text += part;
        }
        return text;
    };
    std::string line = "Published v" + outcome.version;
    if (outcome.typings_count > 0) {
        line += fmt::format(" \u00b7 {} declaration file{}", outcome.typings_count,
                            outcome.typings_count == 1 ? "" : "s");
    }
    if (!outcome.typings_notes.empty()) {
        line += " \u00b7 \u26a0 typings: " + joined(outcome.typings_notes, "; ");
    }
    if (!outcome.dependency_refs.empty()) {
        std::vector<std::string> refs;
        for (const auto& [reference, version] : outcome.dependency_refs) {
            std::string_view shown = reference;
            if (shown.starts_with("tarvex://")) shown.remove_prefix(9);
            refs.emplace_back(shown);
        }
        line += " \u00b7 deps: " + joined(refs, ", ");
    }
    if (!outcome.range_advice.empty()) {
        line += " \u00b7 \u26a0 " + joined(outcome.range_advice, "; ");
    }
    if (!outcome.interop_warnings.empty()) {
        line += " \u00b7 \u26a0 interop: " + joined(outcome.interop_warnings, "; ");
    }
    return line;
}

Update handle(State& state, PackagePublishPressed) {
    PackageEditorState& page = page_of(state);
    if (!page.editing_package || page.package_publishing) return {};
    if (publish_hold(state)) return {};
    auto held = tarvex_records::record_files::held_home(state.home);
    if (!held || !state.cloud.client) {
        page.package_status_text =
            "Publish failed: " +
            (held ? std::string("the cloud service is not set up") : held.error().message());
        return {};
    }
    const std::string& name = page.editing_package->name;
    page.package_publishing = true;
    page.package_status_text = "Generating declarations & publishing " + name + "\u2026";
    return {.task =
                publish_package(*state.cloud.client, *held, state.server_name, name,
                                page.generate_typings ? page.generate_typings
                                : page.declarations   ? kept_typings_generator(page.declarations)
                                                      : runtime_typings_generator(),
                                page.scan_interop ? page.scan_interop : runtime_interop_scanner()),
            .request = std::nullopt};
}

Update handle(State& state, PublishFinished finished) {
    PackageEditorState& page = page_of(state);
    if (!is_current(page, finished.name)) return {};
    page.package_publishing = false;
    std::vector<Task> tasks;
    if (finished.result) {
        page.package_status_text = publish_report_line(*finished.result);
        tasks.push_back(show_status(state, "Published v" + finished.result->version));
    } else {
        page.package_status_text = "Publish failed: " + finished.result.error().short_text();
    }
    // A failed publish may still have made the package in the registry.
    tasks.push_back(load_share(state));
    return {.task = task::batch(std::move(tasks)), .request = std::nullopt};
}

Update handle(State& state, PackageShareLoaded loaded) {
    PackageEditorState& page = page_of(state);
    if (!is_current(page, loaded.name)) return {};
    page.share_loading = false;
    if (!loaded.result) {
        using tarvex_cloud::cloud_api::CloudError;
        // Never published under this account: the page keeps offering the first publish.
        if (!loaded.result.error().is<CloudError::NotFoundOrNoAccess>()) {
            page.package_status_text =
                tarvex_cloud::cloud_api::cloud_error_text(loaded.result.error());
        }
        return {};
    }
    PackageShareData& data = *loaded.result;
    page.package_id = data.package_id;
    page.package_public = data.is_public;
    page.package_grants = std::move(data.grants);
    page.package_friends = std::move(data.friends);
    page.published_versions = std::move(data.versions);
    return {};
}

Update handle(State& state, PackageVisibilityChanged changed) {
    if (!can_change(state)) return {};
    PackageEditorState& page = page_of(state);
    page.cloud_change_running = true;
    return {.task = set_package_public(*state.cloud.client, page.editing_package->name,
                                       *page.package_id, changed.make_public),
            .request = std::nullopt};
}

Update handle(State& state, VersionYankChanged changed) {
    if (!can_change(state)) return {};
    PackageEditorState& page = page_of(state);
    page.cloud_change_running = true;
    return {.task =
                set_version_yanked(*state.cloud.client, page.editing_package->name,
                                   *page.package_id, std::move(changed.version), changed.yanked),
            .request = std::nullopt};
}

Update handle(State& state, VersionDeletePressed pressed) {
    if (!can_change(state)) return {};
    PackageEditorState& page = page_of(state);
    page.cloud_change_running = true;
    return {.task = delete_version(*state.cloud.client, page.editing_package->name,
                                   *page.package_id, std::move(pressed.version)),
            .request = std::nullopt};
}

Update handle(State& state, FriendSharePressed pressed) {
    if (!can_change(state)) return {};
    PackageEditorState& page = page_of(state);
    const auto listed = std::ranges::find(page.package_friends, pressed.user_id,
                                          &tarvex_cloud::cloud_api::FriendView::user_id);
    std::string label = listed != page.package_friends.end() && listed->nickname
                            ? *listed->nickname
                            : std::string("unknown");
    // Only a grant naming the friend is theirs to withdraw; an all-friends grant is not.
    const auto own = std::ranges::find_if(page.package_grants, [&](const auto& grant) {
        return grant.grantee_id && *grant.grantee_id == pressed.user_id;
    });
    page.cloud_change_running = true;
    if (own != page.package_grants.end()) {
        return {.task = revoke_grant(*state.cloud.client, page.editing_package->name,
                                     *page.package_id, own->id, std::move(label)),
                .request = std::nullopt};
    }
    return {.task = create_grant(*state.cloud.client, page.editing_package->name, *page.package_id,
                                 pressed.user_id, std::move(label)),
            .request = std::nullopt};
}

Update handle(State& state, FriendFilterChanged changed) {
    page_of(state).friend_filter = std::move(changed.text);
    return {};
}

Update handle(State& state, PackageVisibilitySaved saved) {
    PackageEditorState& page = page_of(state);
    if (!is_current(page, saved.name, saved.package_id)) return {};
    page.cloud_change_running = false;
    if (!saved.result) {
        page.package_status_text = tarvex_cloud::cloud_api::cloud_error_text(saved.result.error());
        return {};
    }
    // The registry's answer, which may differ from what was asked.
    page.package_public = *saved.result;
    return {};
}

Update handle(State& state, VersionsChanged changed) {
    PackageEditorState& page = page_of(state);
    if (!is_current(page, changed.name, changed.package_id)) return {};
    page.cloud_change_running = false;
    if (!changed.result) {
        page.package_status_text =
            "v" + changed.version + ": " +
            tarvex_cloud::cloud_api::cloud_error_text(changed.result.error());
        return {};
    }
    page.published_versions = std::move(*changed.result);
    return {};
}

Update handle(State& state, GrantsChanged changed) {
    PackageEditorState& page = page_of(state);
    if (!is_current(page, changed.name, changed.package_id)) return {};
    page.cloud_change_running = false;
    page.grant_results.clear();
    if (!changed.result) {
        page.package_status_text =
            tarvex_cloud::cloud_api::cloud_error_text(changed.result.error());
        page.grant_results.push_back({std::move(changed.label), std::move(changed.result.error())});
        return {};
    }
    page.package_grants = std::move(*changed.result);
    page.grant_results.push_back({std::move(changed.label), std::nullopt});
    return {};
}

Update handle(State&, DeclarationsWarming) { return {}; }

Update handle(State& state, UnsandboxedDevelopmentPressed) {
    PackageEditorState& page = page_of(state);
    // The offer exists only with the advanced scripting features on.
    if (page.editing_package && state.advanced_scripting && !develops_unsandboxed(state)) {
        page.unsandboxed_confirm = true;
    }
    return {};
}

Update handle(State& state, UnsandboxedDevelopmentCancelled) {
    page_of(state).unsandboxed_confirm = false;
    return {};
}

Update handle(State& state, UnsandboxedDevelopmentChanged changed) {
    PackageEditorState& page = page_of(state);
    const bool confirmed = std::exchange(page.unsandboxed_confirm, false);
    if (!page.editing_package || page.sandbox_change_running) return {};
    // Full access needs the advanced setting and the confirmation on screen.
    if (changed.unsandboxed && !(state.advanced_scripting && confirmed)) return {};
    page.sandbox_change_running = true;
    const std::string& name = page.editing_package->name;
    return {.task = set_unsandboxed_development(state.home, state.server_name, name,
                                                package_ref_url(state, name), changed.unsandboxed),
            .request = std::nullopt};
}

Update handle(State& state, UnsandboxedDevelopmentSet set) {
    PackageEditorState& page = page_of(state);
    const bool shown = is_current(page, set.name);
    if (shown) page.sandbox_change_running = false;
    if (!set.entry) {
        std::string failure =
            "Couldn't update " + set.name + ": " + failure_text(set.entry.error());
        if (shown && is_open(state, set.name)) {
            page.package_status_text = std::move(failure);
            return {};
        }
        // The page is gone: the window's status line still tells the player.
        return {.task = show_status(state, std::move(failure)), .request = std::nullopt};
    }
    // The lock changed whichever page is on show now.
    if (*set.entry) {
        state.packages.index.put_installed(std::move(**set.entry));
    }
    std::vector<Task> tasks;
    tasks.push_back(package_settings::reload_installed_packages(state).task);
    tasks.push_back(
        show_status(state, set.name + (set.unsandboxed ? " now runs unsandboxed (full access)."
                                                       : " returned to its manifest sandbox.")));
    return {.task = task::batch(std::move(tasks)),
            .request = Request(request::ReloadSessions{state.server_name})};
}

} // namespace

Update package_editor_open(State& state, std::string name) {
    show_page(state, selection::LocalPackage{name}, PackageEditorPage{name});
    PackageEditorState& page = page_of(state);
    reset_page(page);
    page.loading = name;
    std::vector<Task> tasks;
    tasks.push_back(read_package(state.home, state.server_name, std::move(name)));
    // The compiler loads while the user works on the package, so a publish finds it warm.
    if (page.declarations && !page.generate_typings) {
        tasks.push_back(warm_declarations(page.declarations));
    }
    return {.task = task::batch(std::move(tasks)), .request = std::nullopt};
}

Update select_package_file(State& state, std::string path) {
    PackageEditorState& page = page_of(state);
    if (!page.editing_package) return {};
    if (path == "README.md") {
        page.package_selected_file.reset();
        return {};
    }
    return {.task = read_file(state.home, state.server_name, page.editing_package->name,
                              std::move(path)),
            .request = std::nullopt};
}

bool marks_unsaved(const Message& message) {
    const auto* edit = std::get_if<FileEditorAction>(&message);
    return edit && tarvex_toolkit::editor::is_edit(edit->action);
}

void discard_manifest_edits(State& state) {
    PackageEditorState& page = page_of(state);
    if (!page.manifest_dirty && !page.manifest_editing) return;
    rebuild_form(page);
    page.manifest_dirty = false;
    page.manifest_editing = false;
}

Update package_editor_update(State& state, Message message) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit([&state](auto& alternative) { return handle(state, std::move(alternative)); },
                      message);
}

} // namespace tarvex_ui::windows::automations::package_editor
