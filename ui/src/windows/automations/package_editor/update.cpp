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

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::package_editor {
namespace {

namespace task = tarvex_toolkit::task;
namespace script_packages = tarvex_records::script_packages;
using script_packages::LocalPackage;
using script_packages::PackageManifest;

// Null stands for a package without a README. It runs when a package has been read and when a file
// save reads it back, so the parsed document in `package_readme` follows the package's text.
std::shared_ptr<const tarvex_toolkit::markdown::Document> readme_of(const LocalPackage& package) {
    if (!package.readme) return nullptr;
    return tarvex_toolkit::markdown::parse(*package.readme);
}

// For handlers that only start work. The steps stay empty, and a caller such as
// `package_editor_open` may still append its own to the result.
EditorUpdate with_task(Task made) { return {.task = std::move(made), .steps = {}}; }

// Without a cloud client there is no nickname, whatever the account record holds. With one, the
// record's answer goes on to the rename task as it is.
std::optional<std::string> signed_in_nickname(const AutomationsContext& context) {
    if (!context.cloud.client) return std::nullopt;
    return tarvex_cloud::account::records::cloud_account_nickname(context.account);
}

// The keys come from the package's saved manifest, not from the open form, so a secret parameter
// typed but not yet saved is not among them. Example: parameters `token` (secret) and `region`
// (plain) give the single key `token`. Without an open package only the credential store is filled
// in.
HeldUnderReference held_under_reference(const PackageEditorState& page,
                                        const AutomationsContext& context) {
    HeldUnderReference held{.credentials = context.credentials, .secret_keys = {}};
    if (!page.editing_package) return held;
    for (const auto& parameter : page.editing_package->manifest.params) {
        if (script_packages::package_param_is_secret(parameter)) {
            held.secret_keys.push_back(parameter.key);
        }
    }
    return held;
}

// A page for another package: what belongs to the window rather than the package stays.
void reset_page(PackageEditorState& page) {
    // Everything not moved across here returns to its default: the package, its status text, the
    // confirmations and the running flags. A new member that belongs to the window must be added
    // to these moves, or each opening of a package loses it. Since the flags are cleared too, a
    // task from the page before may still answer, and its handler has to check the package name.
    PackageEditorState fresh;
    fresh.program_version = std::move(page.program_version);
    fresh.generate_typings = std::move(page.generate_typings);
    fresh.scan_interop = std::move(page.scan_interop);
    fresh.declarations = std::move(page.declarations);
    page = std::move(fresh);
}

// Both halves are needed: `load_share` dereferences the client on the strength of this check, and
// the account must be signed in as well.
bool signed_in(const AutomationsContext& context) {
    return context.cloud.client && context.account.signed_in;
}

// Tasks answer after the page may have moved to another package; handlers use this to drop or
// limit such an answer. It looks only at the name, so an answer from before the same package was
// reopened still passes.
bool is_current(const PackageEditorState& page, const std::string& name) {
    return page.editing_package && page.editing_package->name == name;
}

// The stricter check for answers to cloud changes. While `package_id` is unset it equals no id, so
// an answer that arrives after the package was reopened, but before its share record has loaded,
// is dropped.
bool is_current(const PackageEditorState& page, const std::string& name,
                const tarvex_platform::uuid::Uuid& id) {
    return is_current(page, name) && page.package_id == id;
}

// The own-package record, read again whenever the page's package may have changed in the
// cloud; nothing without a sign-in.
Task load_share(PackageEditorState& page, const AutomationsContext& context) {
    // The empty task lets callers put the result in their update without a check of their own.
    // `share_loading` is set only when a load really starts, because only `PackageShareLoaded` for
    // this package, or a page reset, clears it.
    if (!page.editing_package || !signed_in(context)) return Task();
    page.share_loading = true;
    return load_package_share(*context.cloud.client, page.editing_package->name);
}

// The open package's settings section, read for the parameters its saved manifest declares.
window_step::OpenPackageSettings load_settings(const LocalPackage& package,
                                               const AutomationsContext& context) {
    // The parameters come from the package passed in, so a caller has to store the newly read or
    // saved package before it asks for this step.
    return {.specifier = package_ref_url(context, package.name),
            .parameters = package.manifest.params};
}

// The changes need the package's id and wait for one another: a second press while one runs
// would send the same change twice.
bool can_change(const PackageEditorState& page, const AutomationsContext& context) {
    // This also guards the handlers' dereferences of the package, its id and the client, which
    // they make without further checks. The one flag is shared by visibility, version and grant
    // changes, so a running yank holds back a new grant too.
    return page.editing_package && page.package_id && !page.cloud_change_running &&
           context.cloud.client;
}

// Asks what the window shows, where `is_current` asks which package the editor state holds. The
// two can differ: the state may keep a package while the window is on another page.
bool is_open(const AutomationsContext& context, const std::string& name) {
    const auto* page = std::get_if<PackageEditorPage>(&context.page);
    return page && page->name == name;
}

// Replaces the form with the values of `editing_package`, so unsaved edits in it are lost.
// `manifest_dirty` and `manifest_editing` are left alone, and the caller sets them to fit.
void rebuild_form(PackageEditorState& page) {
    if (page.editing_package) {
        page.manifest_form = manifest::manifest_form_from_manifest(page.editing_package->manifest);
    }
}

// There is no form until a package has been read. Each edit marks the form dirty, even one that
// puts the old value back.
EditorUpdate handle(PackageEditorState& page, ManifestEdited edited, const AutomationsContext&) {
    if (!page.manifest_form) return {};
    manifest::manifest_form_edit(*page.manifest_form, std::move(edited.edit));
    page.manifest_dirty = true;
    return {};
}

EditorUpdate handle(PackageEditorState& page, ManifestSectionSelected selected,
                    const AutomationsContext&) {
    page.manifest_section = selected.section;
    return {};
}

// Editing starts from the saved manifest each time, so whatever an earlier session left in the
// form is dropped.
EditorUpdate handle(PackageEditorState& page, EditManifest, const AutomationsContext&) {
    rebuild_form(page);
    page.manifest_dirty = false;
    page.manifest_editing = true;
    return {};
}

EditorUpdate handle(PackageEditorState& page, EditCapabilitiesPressed, const AutomationsContext&) {
    // An editor already open keeps what was typed in it and only turns to the capabilities.
    if (!page.manifest_editing) {
        rebuild_form(page);
        page.manifest_dirty = false;
        page.manifest_editing = true;
    }
    page.manifest_section = ManifestSection::Capabilities;
    return {};
}

// The form goes back to the manifest held in `editing_package`, and edits not yet saved are lost.
EditorUpdate handle(PackageEditorState& page, CancelManifestPressed, const AutomationsContext&) {
    rebuild_form(page);
    page.manifest_dirty = false;
    page.manifest_editing = false;
    return {};
}

// Tells `SaveManifestPressed` which tab holds a refused entry. Read and write grants share the
// Files tab, and kinds without a tab of their own here go to Settings. The switch has no default,
// so a compiler that warns about unhandled enumerators can point out a new kind.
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
EditorUpdate handle(PackageEditorState& page, SaveManifestPressed,
                    const AutomationsContext& context) {
    // `saving_form` doubles as the sign that a write is running: while it is set, a further press
    // does nothing. The package and the form are dereferenced below on the strength of this check.
    if (!page.editing_package || !page.manifest_form || page.saving_form) return {};
    auto manifest =
        manifest::manifest_from_form(*page.manifest_form, page.editing_package->manifest);
    if (!manifest) {
        page.manifest_form->error = std::move(manifest.error());
        // A refused grant shows beside its entry, on that entry's tab.
        page.manifest_form->entry_error = manifest::refused_grant_entry(*page.manifest_form);
        // Example: a refused write entry turns the page to Files. When the refusal concerns no
        // single entry, `entry_error` is empty and the page stays on its section. In both cases no
        // write starts and `saving_form` stays empty, so Save can be pressed again after a
        // correction.
        if (const auto& refused = page.manifest_form->entry_error) {
            page.manifest_section = section_of(refused->kind);
        }
        return {};
    }
    // A copy of the form as it is now. `ManifestWritten` compares it with the form at that time to
    // find out whether the user typed on during the write.
    page.saving_form = page.manifest_form;
    return with_task(save_manifest(context.home, context.server_name, page.editing_package->name,
                                   std::move(*manifest)));
}

EditorUpdate handle(PackageEditorState& page, ManifestWritten written,
                    const AutomationsContext& context) {
    // An answer for another package is dropped without touching the flags, since opening the
    // present package has already reset them.
    if (!page.editing_package || page.editing_package->name != written.name) return {};
    std::optional<manifest::ManifestForm> handed = std::move(page.saving_form);
    // A moved-from optional still counts as holding a value. Without this reset the guard in
    // `SaveManifestPressed` would go on seeing a running write and refuse later saves.
    page.saving_form.reset();
    // After a failed write the editor stays open with its edits and its dirty flag, so the user
    // can press Save again.
    if (!written.saved) {
        if (page.manifest_form)
            page.manifest_form->error = save_failure_text(written.saved.error());
        return {};
    }
    // The package as read back replaces the whole record. When the write worked but there is no
    // read-back, only the manifest is replaced, and the other members keep their earlier values.
    if (written.read_back) {
        page.editing_package = std::move(*written.read_back);
    } else {
        page.editing_package->manifest = std::move(*written.saved);
    }
    // Edits typed while the write ran stay in the open form; only a form as it was saved closes.
    if (!page.manifest_form || !handed || *page.manifest_form == *handed) {
        // Example: the user saves a form with the value A and types B before the answer. The form
        // no longer equals the copy, so the editor stays open and dirty with B, while
        // `editing_package` already holds A. Had nothing been typed, the forms would be equal and
        // the editor would close here.
        rebuild_form(page);
        page.manifest_dirty = false;
        page.manifest_editing = false;
    }
    EditorUpdate update{.task = {}, .steps = {window_step::ReloadLocalPackages{}}};
    // Values typed in the section stay unless the saved parameters changed under them.
    const auto& section = context.package_settings;
    const auto& parameters = page.editing_package->manifest.params;
    // Without a loaded section, the settings are read only if the manifest declares at least one
    // parameter. With one, they are read again only if its parameters differ from the saved ones,
    // which includes the case where the last parameter was removed.
    if (section ? section->parameters != parameters : !parameters.empty()) {
        update.steps.emplace_back(load_settings(*page.editing_package, context));
    }
    update.steps.emplace_back(window_step::ShowStatus{.text = "Saved manifest."});
    return update;
}

// This only applies the action to the text. Whether it counts as an unsaved change is answered
// separately by `marks_unsaved`.
EditorUpdate handle(PackageEditorState& page, FileEditorAction edit, const AutomationsContext&) {
    page.package_file_content.perform(edit.action);
    return {};
}

EditorUpdate handle(PackageEditorState& page, PackageFileSavePressed,
                    const AutomationsContext& context) {
    // One save at a time. With no selected file, as when the README is chosen, there is no path to
    // write to and the press does nothing.
    if (!page.editing_package || !page.package_selected_file || page.file_saving) return {};
    page.file_saving = true;
    return with_task(save_package_file(context.home, context.server_name,
                                       page.editing_package->name, *page.package_selected_file,
                                       page.package_file_content.text()));
}

EditorUpdate handle(PackageEditorState& page, PackageFileWritten written,
                    const AutomationsContext&) {
    if (!page.editing_package || page.editing_package->name != written.package) return {};
    page.file_saving = false;
    // A failed save adds no `ClearUnsaved` step, so the text still counts as unsaved.
    if (!written.result) {
        page.package_status_text = "Save failed: " + failure_text(written.result.error());
        return {};
    }
    EditorUpdate update;
    // Edits typed while the write ran, or another file opened since, stay unsaved.
    if (page.package_selected_file == written.path &&
        page.package_file_content.text() == written.text) {
        update.steps.emplace_back(window_step::ClearUnsaved{});
    }
    // The write can succeed without a package read back. The outer result then holds an empty
    // optional, and the page keeps the package it had.
    if (*written.result) {
        page.editing_package = std::move(**written.result);
        page.package_readme = readme_of(*page.editing_package);
    }
    update.steps.emplace_back(window_step::ShowStatus{.text = "Saved " + written.path + "."});
    return update;
}

// The answer is used only if its package is still the one open. On a failed read the editor keeps
// the former file and its text, because both are replaced only further down.
EditorUpdate handle(PackageEditorState& page, PackageFileRead read, const AutomationsContext&) {
    if (!page.editing_package || page.editing_package->name != read.package) return {};
    if (!read.text) {
        page.package_status_text =
            "Failed to read " + read.path + ": " + failure_text(read.text.error());
        return {};
    }
    // The text and the selected path change together, and only once the read has succeeded.
    // Setting the path when the file is clicked would let a save in between write the old file's
    // text under the new file's name.
    page.package_file_content = tarvex_toolkit::editor::Content(*read.text);
    page.package_selected_file = std::move(read.path);
    return {.task = {}, .steps = {window_step::ClearUnsaved{}}};
}

EditorUpdate handle(PackageEditorState& page, PackageFolderOpenPressed,
                    const AutomationsContext& context) {
    if (!page.editing_package) return {};
    return with_task(open_folder(context.home, context.server_name, page.editing_package->name));
}

EditorUpdate handle(PackageEditorState& page, PackageFolderOpened opened,
                    const AutomationsContext&) {
    if (opened.failure) page.package_status_text = folder_open_failure_text(*opened.failure);
    return {};
}

// The new-package form is the window's page on show; the page's update changes it by a step.
const NewPackagePage* new_package_form(const AutomationsContext& context) {
    // Null when another page is on show. The result points into the window's own page, which is
    // read-only here, so handlers copy what they need into a new form for `with_form`.
    return std::get_if<NewPackagePage>(&context.page);
}

EditorUpdate with_form(NewPackagePage form) {
    return {.task = {}, .steps = {window_step::SetNewPackageForm{std::move(form)}}};
}

EditorUpdate handle(PackageEditorState&, NewPackageNameChanged changed,
                    const AutomationsContext& context) {
    const NewPackagePage* shown = new_package_form(context);
    if (!shown) return {};
    // The step replaces the whole form, so the earlier error is carried over. It stays while the
    // user types and is cleared by the next press of Create that passes the name check.
    return with_form({.name = std::move(changed.text), .error = shown->error});
}

EditorUpdate handle(PackageEditorState&, CreatePackage, const AutomationsContext& context) {
    const NewPackagePage* shown = new_package_form(context);
    if (!shown) return {};
    // Only the checked and created name is trimmed; the form keeps the text as typed. Example: "
    // demo " creates the package `demo`, and the field still holds the spaces.
    std::string name(tarvex_platform::text::trim_white_space(shown->name));
    if (auto refused = script_packages::validate_package_name(name)) {
        return with_form({.name = shown->name, .error = std::move(refused)});
    }
    // The old error goes at the same moment the work starts, so an error seen afterwards belongs
    // to this attempt.
    EditorUpdate update = with_form({.name = shown->name, .error = std::nullopt});
    update.task = create_package(context.home, context.server_name, std::move(name));
    return update;
}

// Opens the page for `name`, all but the page's showing, which the caller's step or the window
// does.
Task open_package(PackageEditorState& page, std::string name, const AutomationsContext& context) {
    // The reset must come first, as it would also clear `loading`.
    reset_page(page);
    // `PackageRead` is accepted only for the name kept here. It is copied before the read task
    // takes the string by move.
    page.loading = name;
    std::vector<Task> tasks;
    tasks.push_back(read_package(context.home, context.server_name, std::move(name)));
    // The compiler loads while the user works on the package, so a publish finds it warm.
    if (page.declarations && !page.generate_typings) {
        // A generator set in `generate_typings` is preferred when publishing, so in that case the
        // kept compiler would be loaded for nothing.
        tasks.push_back(warm_declarations(page.declarations));
    }
    return task::batch(std::move(tasks));
}

EditorUpdate handle(PackageEditorState&, PackageCreated created,
                    const AutomationsContext& context) {
    if (created.failure) {
        if (const NewPackagePage* shown = new_package_form(context)) {
            return with_form(
                {.name = shown->name,
                 .error = "Failed to create package: " + failure_text(*created.failure)});
        }
        return {};
    }
    // The folder exists whichever page is on show by now, so the list of local packages is
    // reloaded in any case.
    EditorUpdate update{.task = {}, .steps = {window_step::ReloadLocalPackages{}}};
    // The new package opens only while its form is still shown.
    if (new_package_form(context)) {
        update.steps.emplace_back(window_step::Forward{
            automations::Message(Navigate{SelectPackage{std::move(created.name)}})});
    }
    return update;
}

EditorUpdate handle(PackageEditorState& page, PackageRenamePressed, const AutomationsContext&) {
    if (!page.editing_package) return {};
    // A value in `package_rename_text` means a rename is in progress; edits that arrive without
    // one are ignored. It starts with the present name, so submitting it unchanged just ends the
    // rename.
    page.package_rename_text = page.editing_package->name;
    page.package_status_text.reset();
    return {};
}

EditorUpdate handle(PackageEditorState& page, PackageRenameEdited edited,
                    const AutomationsContext&) {
    if (page.package_rename_text) page.package_rename_text = std::move(edited.text);
    return {};
}

EditorUpdate handle(PackageEditorState& page, PackageRenameCancelled, const AutomationsContext&) {
    page.package_rename_text.reset();
    return {};
}

EditorUpdate handle(PackageEditorState& page, PackageRenameSubmitted,
                    const AutomationsContext& context) {
    // `folder_change_running` is shared with deletion, so this page does not start a rename while
    // its package's folder is being removed, nor the other way round.
    if (!page.package_rename_text || page.folder_change_running) return {};
    std::string name(tarvex_platform::text::trim_white_space(*page.package_rename_text));
    // The comparison uses the trimmed text: "demo " for the package `demo` counts as no change, so
    // the rename ends without starting a task.
    if (!page.editing_package || name == page.editing_package->name) {
        page.package_rename_text.reset();
        return {};
    }
    // The typed name stays in place after a refusal, so the user can correct it and submit again.
    if (auto refused = script_packages::validate_package_name(name)) {
        page.package_status_text = std::move(refused);
        return {};
    }
    page.folder_change_running = true;
    return with_task(rename_package(context.home, context.server_name, page.editing_package->name,
                                    std::move(name), signed_in_nickname(context),
                                    held_under_reference(page, context)));
}

EditorUpdate handle(PackageEditorState& page, PackageRenamed renamed,
                    const AutomationsContext& context) {
    // The page is matched by the old name, since the state is not renamed here. If the user has
    // opened another package, the reset has already cleared the flag, and the flag now belongs to
    // that other package.
    const bool shown = page.editing_package && page.editing_package->name == renamed.from;
    if (shown) page.folder_change_running = false;
    // The result has three outcomes: an error means the rename failed, `true` that installs moved
    // along with it, and `false` that it succeeded without moving any. Only `true` reloads the
    // sessions, at the end of this handler.
    if (!renamed.installs_moved) {
        if (shown) {
            page.package_status_text =
                "Rename failed: " + failure_text(renamed.installs_moved.error());
        }
        return {};
    }
    EditorUpdate update{
        .task = {},
        .steps = {window_step::ReloadLocalPackages{}, window_step::ReloadInstalledPackages{}}};
    // The renamed package's page follows it only while on show, and waits behind unsaved edits.
    if (is_open(context, renamed.from)) {
        update.steps.emplace_back(
            window_step::Send{automations::Message(Navigate{SelectPackage{renamed.to}})});
    }
    update.steps.emplace_back(window_step::ShowStatus{.text = "Renamed to " + renamed.to + "."});
    if (*renamed.installs_moved) update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

EditorUpdate handle(PackageEditorState& page, PackageDeletePressed, const AutomationsContext&) {
    if (page.editing_package) page.package_delete_confirm = true;
    return {};
}

EditorUpdate handle(PackageEditorState& page, PackageDeleteCancelled, const AutomationsContext&) {
    page.package_delete_confirm = false;
    return {};
}

EditorUpdate handle(PackageEditorState& page, PackageDeleteConfirmed,
                    const AutomationsContext& context) {
    // Deletion needs the confirmation that `PackageDeletePressed` opened; a confirming message
    // without it does nothing. The same holds while a rename or another deletion of this folder
    // runs.
    if (!page.editing_package || !page.package_delete_confirm || page.folder_change_running) {
        return {};
    }
    page.folder_change_running = true;
    return with_task(delete_package(context.home, context.server_name, page.editing_package->name));
}

EditorUpdate handle(PackageEditorState& page, PackageDeleted deleted,
                    const AutomationsContext& context) {
    // Worked out before anything is reset, because `reset_page` clears the package it is compared
    // with. The later `is_open` check reads the window's page instead and so is not affected by
    // the reset.
    const bool shown = page.editing_package && page.editing_package->name == deleted.name;
    if (shown) page.folder_change_running = false;
    if (deleted.failure) {
        if (shown) page.package_status_text = "Delete failed: " + failure_text(*deleted.failure);
        return {};
    }
    if (shown) reset_page(page);
    EditorUpdate update;
    // Only the deleted package's own page gives way to the home page; its edits went with it.
    if (is_open(context, deleted.name)) {
        update.steps.emplace_back(window_step::ClearUnsaved{});
        update.steps.emplace_back(
            window_step::ShowPage{.selection = selection::Overview{}, .page = OverviewPage{}});
    }
    update.steps.emplace_back(window_step::ReloadLocalPackages{});
    update.steps.emplace_back(window_step::ReloadInstalledPackages{});
    // An install of the deleted package from the account is parked until the registry answers.
    update.steps.emplace_back(window_step::LocalPackageDeleted{deleted.name});
    update.steps.emplace_back(
        window_step::ShowStatus{.text = "Deleted package " + deleted.name + "."});
    update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

EditorUpdate handle(PackageEditorState& page, PackageRead read, const AutomationsContext& context) {
    // `loading` names the package asked for last. Example: the user opens A and then B; A's answer
    // does not match and is dropped, and B's is accepted if its page is still on show.
    if (page.loading != read.name || !is_open(context, read.name)) return {};
    page.loading.reset();
    if (!read.result) {
        page.package_status_text =
            "Failed to load package '" + read.name + "': " + failure_text(read.result.error());
        return {};
    }
    // A read that worked but found no such package is an empty value, distinct from the read error
    // handled above.
    if (!*read.result) {
        page.package_status_text = "Package '" + read.name + "' not found";
        return {};
    }
    // The package has to be stored first: the form, the share record and the settings step below
    // all take their data from `editing_package`.
    page.editing_package = std::move(**read.result);
    page.package_readme = readme_of(*page.editing_package);
    rebuild_form(page);
    return {.task = load_share(page, context),
            .steps = {load_settings(*page.editing_package, context)}};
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
            // The prefix is nine characters long. Only the shown text loses it; the outcome's
            // reference is not changed.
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

EditorUpdate handle(PackageEditorState& page, PackagePublishPressed,
                    const AutomationsContext& context) {
    if (!page.editing_package || page.package_publishing) return {};
    // A hold stops the press without a word and leaves the status text as it was. Unsaved changes
    // in the window are passed in as part of that decision.
    if (publish_hold(page, context.unsaved_changes)) return {};
    // The publish task takes a plain path, unlike the folder tasks, which take the optional home.
    // A missing home therefore has to be reported here, and it is named first even if the cloud
    // client is missing too.
    auto held = tarvex_records::record_files::held_home(context.home);
    if (!held || !context.cloud.client) {
        page.package_status_text =
            "Publish failed: " +
            (held ? std::string("the cloud service is not set up") : held.error().message());
        return {};
    }
    const std::string& name = page.editing_package->name;
    page.package_publishing = true;
    page.package_status_text = "Generating declarations & publishing " + name + "\u2026";
    // A generator set on the page comes first, then the kept one that `open_package` began to
    // warm, and last a plain runtime generator. The scanner is chosen the same way, but has no
    // kept variant.
    return with_task(
        publish_package(*context.cloud.client, *held, context.server_name, name,
                        page.generate_typings ? page.generate_typings
                        : page.declarations   ? kept_typings_generator(page.declarations)
                                              : runtime_typings_generator(),
                        page.scan_interop ? page.scan_interop : runtime_interop_scanner()));
}

EditorUpdate handle(PackageEditorState& page, PublishFinished finished,
                    const AutomationsContext& context) {
    // Success and failure both end with a new load of the share record. After a first publish that
    // load brings the `package_id`, without which `can_change` refuses every cloud change.
    if (!is_current(page, finished.name)) return {};
    page.package_publishing = false;
    EditorUpdate update;
    if (finished.result) {
        page.package_status_text = publish_report_line(*finished.result);
        update.steps.emplace_back(
            window_step::ShowStatus{.text = "Published v" + finished.result->version});
    } else {
        page.package_status_text = "Publish failed: " + finished.result.error().short_text();
    }
    // A failed publish may still have made the package in the registry.
    update.task = load_share(page, context);
    return update;
}

EditorUpdate handle(PackageEditorState& page, PackageShareLoaded loaded,
                    const AutomationsContext&) {
    if (!is_current(page, loaded.name)) return {};
    page.share_loading = false;
    if (!loaded.result) {
        using tarvex_cloud::cloud_api::CloudError;
        // Never published under this account: the page keeps offering the first publish.
        if (!loaded.result.error().is<CloudError::NotFoundOrNoAccess>()) {
            page.package_status_text =
                tarvex_cloud::cloud_api::cloud_error_text(loaded.result.error());
        }
        // The id, visibility and lists from an earlier load stay as they were, so a failed reload
        // does not empty the page.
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

EditorUpdate handle(PackageEditorState& page, PackageVisibilityChanged changed,
                    const AutomationsContext& context) {
    // `package_public` is not touched here. It changes only when `PackageVisibilitySaved` brings
    // the registry's value, so a failed request leaves nothing to undo.
    if (!can_change(page, context)) return {};
    page.cloud_change_running = true;
    return with_task(set_package_public(*context.cloud.client, page.editing_package->name,
                                        *page.package_id, changed.make_public));
}

EditorUpdate handle(PackageEditorState& page, VersionYankChanged changed,
                    const AutomationsContext& context) {
    if (!can_change(page, context)) return {};
    page.cloud_change_running = true;
    return with_task(set_version_yanked(*context.cloud.client, page.editing_package->name,
                                        *page.package_id, std::move(changed.version),
                                        changed.yanked));
}

EditorUpdate handle(PackageEditorState& page, VersionDeletePressed pressed,
                    const AutomationsContext& context) {
    if (!can_change(page, context)) return {};
    page.cloud_change_running = true;
    return with_task(delete_version(*context.cloud.client, page.editing_package->name,
                                    *page.package_id, std::move(pressed.version)));
}

EditorUpdate handle(PackageEditorState& page, FriendSharePressed pressed,
                    const AutomationsContext& context) {
    if (!can_change(page, context)) return {};
    // One message serves both directions: the press withdraws the friend's own grant if there is
    // one and otherwise creates it. The friend's entry is looked up only for a label, with
    // "unknown" when the entry or its nickname is missing.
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
    // Example: the grants are one for all friends and one naming friend A. A press on A withdraws
    // the second; a press on friend B creates a grant for B, although the all-friends grant is
    // there already.
    if (own != page.package_grants.end()) {
        return with_task(revoke_grant(*context.cloud.client, page.editing_package->name,
                                      *page.package_id, own->id, std::move(label)));
    }
    return with_task(create_grant(*context.cloud.client, page.editing_package->name,
                                  *page.package_id, pressed.user_id, std::move(label)));
}

EditorUpdate handle(PackageEditorState& page, FriendFilterChanged changed,
                    const AutomationsContext&) {
    page.friend_filter = std::move(changed.text);
    return {};
}

EditorUpdate handle(PackageEditorState& page, PackageVisibilitySaved saved,
                    const AutomationsContext&) {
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

EditorUpdate handle(PackageEditorState& page, VersionsChanged changed, const AutomationsContext&) {
    if (!is_current(page, changed.name, changed.package_id)) return {};
    page.cloud_change_running = false;
    if (!changed.result) {
        // The version in front tells the user which row the error belongs to, and the listed
        // versions stay as they were.
        page.package_status_text =
            "v" + changed.version + ": " +
            tarvex_cloud::cloud_api::cloud_error_text(changed.result.error());
        return {};
    }
    page.published_versions = std::move(*changed.result);
    return {};
}

EditorUpdate handle(PackageEditorState& page, GrantsChanged changed, const AutomationsContext&) {
    if (!is_current(page, changed.name, changed.package_id)) return {};
    page.cloud_change_running = false;
    // The results describe the latest change only, so those of earlier ones go first, whether this
    // one succeeded or not.
    page.grant_results.clear();
    if (!changed.result) {
        page.package_status_text =
            tarvex_cloud::cloud_api::cloud_error_text(changed.result.error());
        // The error is moved away here, so the status text above has to be made from it first.
        page.grant_results.push_back({std::move(changed.label), std::move(changed.result.error())});
        return {};
    }
    page.package_grants = std::move(*changed.result);
    // An empty error marks the change as successful.
    page.grant_results.push_back({std::move(changed.label), std::nullopt});
    return {};
}

// Nothing on the page depends on the warm-up, but `package_editor_update` needs an overload for
// each message, so this one has to exist.
EditorUpdate handle(PackageEditorState&, DeclarationsWarming, const AutomationsContext&) {
    return {};
}

EditorUpdate handle(PackageEditorState& page, UnsandboxedDevelopmentPressed,
                    const AutomationsContext& context) {
    // The offer exists only with the advanced scripting features on.
    if (page.editing_package && context.advanced_scripting &&
        !develops_unsandboxed(page, context)) {
        page.unsandboxed_confirm = true;
    }
    return {};
}

EditorUpdate handle(PackageEditorState& page, UnsandboxedDevelopmentCancelled,
                    const AutomationsContext&) {
    page.unsandboxed_confirm = false;
    return {};
}

EditorUpdate handle(PackageEditorState& page, UnsandboxedDevelopmentChanged changed,
                    const AutomationsContext& context) {
    // The confirmation is used up whatever follows, so each one allows at most a single change to
    // full access. A second message would need the question to be opened again.
    const bool confirmed = std::exchange(page.unsandboxed_confirm, false);
    if (!page.editing_package || page.sandbox_change_running) return {};
    // Full access needs the advanced setting and the confirmation on screen.
    if (changed.unsandboxed && !(context.advanced_scripting && confirmed)) return {};
    page.sandbox_change_running = true;
    const std::string& name = page.editing_package->name;
    return with_task(set_unsandboxed_development(context.home, context.server_name, name,
                                                 package_ref_url(context, name),
                                                 changed.unsandboxed));
}

EditorUpdate handle(PackageEditorState& page, UnsandboxedDevelopmentSet set,
                    const AutomationsContext& context) {
    const bool shown = is_current(page, set.name);
    // Cleared before the result is examined, so the user can try again after a failure.
    if (shown) page.sandbox_change_running = false;
    if (!set.entry) {
        std::string failure =
            "Couldn't update " + set.name + ": " + failure_text(set.entry.error());
        // Both checks are needed: the state may still hold this package while the window shows
        // another page, where a status text set on it would go unseen.
        if (shown && is_open(context, set.name)) {
            page.package_status_text = std::move(failure);
            return {};
        }
        // The page is gone: the window's status line still tells the player.
        return {.task = {}, .steps = {window_step::ShowStatus{.text = std::move(failure)}}};
    }
    EditorUpdate update;
    // The lock changed whichever page is on show now.
    if (*set.entry)
        update.steps.emplace_back(window_step::PutInstalledPackage{std::move(**set.entry)});
    // A success may come without an entry. This reload then updates the installed packages on its
    // own.
    update.steps.emplace_back(window_step::ReloadInstalledPackages{});
    update.steps.emplace_back(window_step::ShowStatus{
        .text = set.name + (set.unsandboxed ? " now runs unsandboxed (full access)."
                                            : " returned to its manifest sandbox.")});
    update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

} // namespace

// The message is taken by value so that its strings and results can be moved into the handler. The
// context is read-only: a handler changes the editor state directly and asks for changes to the
// window through the returned steps.
EditorUpdate package_editor_update(PackageEditorState& state, Message message,
                                   const AutomationsContext& context) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit(
        [&](auto& alternative) { return handle(state, std::move(alternative), context); }, message);
}

EditorUpdate package_editor_open(PackageEditorState& page, std::string name,
                                 const AutomationsContext& context) {
    // The name is passed as a copy because the page step below still needs it. That step matters
    // to the read as well: `PackageRead` is ignored unless the window shows this package's page.
    EditorUpdate update = with_task(open_package(page, name, context));
    update.steps.emplace_back(window_step::ShowPage{.selection = selection::LocalPackage{name},
                                                    .page = PackageEditorPage{name}});
    return update;
}

EditorUpdate select_package_file(PackageEditorState& page, std::string path,
                                 const AutomationsContext& context) {
    if (!page.editing_package) return {};
    // The README needs no read, as `package_readme` already holds it parsed. Only this exact path
    // counts: `docs/README.md` is read like any other file. With the selection cleared, a press of
    // Save does nothing.
    if (path == "README.md") {
        page.package_selected_file.reset();
        return {};
    }
    return with_task(
        read_file(context.home, context.server_name, page.editing_package->name, std::move(path)));
}

// Only actions that change the text of the file editor count. Edits to the manifest form are
// tracked by `manifest_dirty` instead and do not mark the window here.
bool marks_unsaved(const Message& message) {
    const auto* edit = std::get_if<FileEditorAction>(&message);
    return edit && tarvex_toolkit::editor::is_edit(edit->action);
}

// A form that is neither dirty nor open already matches what should be kept, so it is left alone
// rather than built again.
void discard_manifest_edits(PackageEditorState& page) {
    if (!page.manifest_dirty && !page.manifest_editing) return;
    rebuild_form(page);
    page.manifest_dirty = false;
    page.manifest_editing = false;
}

} // namespace tarvex_ui::windows::automations::package_editor
