/*
 * Takes each message of the automations window, routes it to the section it belongs to and carries
 * out what that section asks of the window. Sections answer with a `PageUpdate`, a task plus an
 * ordered list of steps; `applied` runs those steps against the shared `State` and gathers their
 * tasks and at most one request into a single `Update`. Steps can route further messages or apply
 * further updates, so this can nest. Before routing, unsaved edits hold back navigation;
 * afterwards a changed selection is revealed in the sidebar.
 */
#include "windows/automations/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/automations/context.hpp"
#include "windows/automations/discover/update.hpp"
#include "windows/automations/edit_copy/update.hpp"
#include "windows/automations/editing/update.hpp"
#include "windows/automations/folder_page/update.hpp"
#include "windows/automations/install/update.hpp"
#include "windows/automations/item_editor/update.hpp"
#include "windows/automations/loading/update.hpp"
#include "windows/automations/module_page/update.hpp"
#include "windows/automations/navigation/update.hpp"
#include "windows/automations/package_editor/update.hpp"
#include "windows/automations/package_page/update.hpp"
#include "windows/automations/package_settings/update.hpp"
#include "windows/automations/package_updates/update.hpp"
#include "windows/automations/page_update.hpp"
#include "windows/automations/palette/update.hpp"
#include "windows/automations/private_and_shared/update.hpp"
#include "windows/automations/session/update.hpp"
#include "windows/automations/sidebar/update.hpp"
#include "windows/automations/uninstall/update.hpp"

#include <type_traits>

namespace tarvex_ui::windows::automations {
namespace {

using tarvex_platform::variant::Overloaded;
using tarvex_records::script_packages::LockedPackage;

// The navigation a message is, if it is one.
std::optional<Navigation> as_navigation(const Message& message) {
    // Closing the window counts as navigation, because it leaves the open page just as moving to
    // another one does. Both can therefore be held back by the same check for unsaved edits.
    if (const auto* navigate = std::get_if<Navigate>(&message)) return navigate->message;
    if (std::holds_alternative<CloseRequested>(message)) return CloseRequested{};
    return std::nullopt;
}

// True when `M` is exactly one of `Ms`; with an empty list the fold over `||` yields false.
template <typename M, typename... Ms> constexpr bool kOneOf = (std::is_same_v<M, Ms> || ...);

// The window's messages that never make the open form or module unsaved: named,
// so that a new one needs its own decision.
template <typename M>
constexpr bool kNeverUnsaves =
    kOneOf<M, Loading, Navigate, Sidebar, Folders, Modules, Palette, Session, Discover, Install,
           PackageSettings, Uninstall, PackagePage, ReloadAll, CloseRequested, OpenPalette,
           ClosePalette, PaletteMove, PaletteSubmit, ScrollPage, StatusExpired, OpenLink,
           LinkOpened, Updates, EditCopies, PrivateSharedPackages>;

// The edits that make the open form or module unsaved, whatever they then
// change.
bool marks_unsaved(const Message& message) {
    // The three editing sections decide for themselves which of their messages are edits. All
    // other alternatives land in the generic lambda, which is instantiated per type, so an
    // alternative missing from `kNeverUnsaves` stops the build instead of silently counting as
    // harmless.
    return std::visit(
        Overloaded{
            [](const ItemEditor& item) { return item_editor::marks_unsaved(item.message); },
            [](const Editing& edit) { return editing::marks_unsaved(edit.message); },
            [](const PackageEditor& page) { return package_editor::marks_unsaved(page.message); },
            []<typename M>(const M&) {
                static_assert(kNeverUnsaves<M>, "say whether the new message edits the open form");
                return false;
            },
        },
        message);
}

// Declared ahead because the two depend on each other: `route` applies updates, and the `Forward`
// step of an update calls `route` again.
Update route(State& state, Message message);

// The page that made a change to the files takes what came of it: the window's routing, as the
// change queue serves every editing page.
Update change_made(State& state, const files::FileChange& change,
                   const files::ChangeOutcome& outcome) {
    // At most one of these is non-null, as a single page is on show. The user may have left the
    // page while the change was being written, so the functions below can be handed null.
    auto* item = std::get_if<ItemEditorPage>(&state.page);
    auto* folder = std::get_if<FolderPage>(&state.page);
    auto* module = std::get_if<ModulePage>(&state.page);
    const AutomationsContext context = context_of(state);
    // Picks the handler by the kind of change, not by the page on show. A finished `SaveItem` thus
    // reaches `item_saved` even when a folder page is open by now, with a null `item`.
    return std::visit(
        Overloaded{
            [&](const files::change::SaveItem& save) {
                return applied(state, item_editor::item_saved(item, save, outcome));
            },
            [&](const files::change::SetItemFolder& move) {
                return applied(state, item_editor::item_moved(item, move, outcome));
            },
            [&](const files::change::SetItemEnabled& toggle) {
                return applied(state, item_editor::item_switched(item, toggle, outcome));
            },
            [&](const files::change::DeleteItems& removal) {
                return applied(state, item_editor::items_deleted(item, removal, outcome));
            },
            [&](const files::change::CreateFolder& create) {
                return applied(state,
                               folder_page::folder_created(folder, create, outcome, context));
            },
            [&](const files::change::RenameFolder& rename) {
                return applied(state,
                               folder_page::folder_renamed(folder, rename, outcome, context));
            },
            [&](const files::change::DeleteFolder& removal) {
                return applied(state, folder_page::folder_deleted(folder, removal, outcome));
            },
            [&](const files::change::SetFolderEnabled& toggle) {
                return applied(state,
                               folder_page::folder_switched(folder, toggle, outcome, context));
            },
            [&](const files::change::CreateModule& create) {
                // The module functions answer with their own messages, hence the `Modules`
                // wrapper; the item and folder results above are applied without one.
                return applied<Modules>(state,
                                        module_page::module_created(module, create, outcome));
            },
            [&](const files::change::SaveModule& save) {
                return applied<Modules>(state, module_page::module_saved(module, save, outcome));
            },
        },
        change);
}

// The palette's list is in front of the page while it is open: the keys are its own then.
Update scroll_page(const State& state, ScrollPage scroll) {
    if (state.palette.open) return {};
    // The scroll target is found by its id, so the page's scroll area has to carry
    // `kPageScrollId`. `in_window` then ties the task to this window.
    Task moved = tarvex_toolkit::task::scroll(std::string(kPageScrollId), scroll.step);
    return {.task = std::move(moved).in_window(state.id), .request = std::nullopt};
}

// A page's task, its answers wrapped as the window's messages.
template <typename Wrapper, typename M> Task lifted(tarvex_toolkit::task::Task<M> task) {
    // Needed where a section hands over a bare task instead of a page update: without the wrapper
    // its answer would not be a message that `route` can send back to the section.
    return std::move(task).map(wrapped_in<Wrapper>());
}

// What a page asked of the window, done in the order asked, after the page's own task.
struct StepRun {
    // Held by reference, so a step works on what the steps before it left behind. The handlers
    // call `context_of(state)` anew for the same reason.
    State& state;
    // Grows in step order, starting with the page's own task, which `applied` puts in first.
    std::vector<Task> tasks;
    // Room for one request: if several steps set it, the last one wins.
    std::optional<Request> request;

    // An update made within this one: its task after the others, its request kept.
    void take(Update update) {
        // The nested update has already changed the state by the time it arrives here, so its task
        // and request are all that is left to pass on. One without a request leaves an earlier
        // request standing.
        tasks.push_back(std::move(update.task));
        if (update.request) request = std::move(update.request);
    }
    void operator()(window_step::ShowStatus& status) {
        tasks.push_back(show_status(state, std::move(status.text), status.tone));
    }
    void operator()(window_step::ShowPage& shown) {
        // Goes through `show_page`, unlike the `Select` and `SetPage` steps below, which write
        // just the one field each.
        show_page(state, std::move(shown.selection), std::move(shown.page));
    }
    void operator()(window_step::ReloadLocalPackages&) {
        tasks.push_back(
            lifted<PackageSettings>(package_settings::reload_local_packages(context_of(state))));
    }
    void operator()(window_step::ReloadInstalledPackages&) {
        tasks.push_back(lifted<PackageSettings>(
            package_settings::reload_installed_packages(context_of(state))));
    }
    void operator()(window_step::ReloadSessions&) {
        // A request and not a task: the sessions are reloaded by whoever receives the window's
        // update, not by this window.
        request = Request(request::ReloadSessions{state.server_name});
    }
    void operator()(window_step::ReplaceInstalledPackages& written) {
        state.packages.index.replace_installed(std::move(written.lock));
    }
    void operator()(window_step::AskRequiredSettings& asked) {
        tasks.push_back(lifted<PackageSettings>(package_settings::ask_required_settings(
            state.package_settings, std::move(asked.specifier), asked.enable,
            std::move(asked.packages), context_of(state))));
    }
    void operator()(window_step::SetLockField& set) {
        // The lock may have lost the entry since the write began (an uninstall, a reload).
        (void)state.packages.index.edit_installed(set.specifier, [&](LockedPackage& entry) {
            std::visit(
                Overloaded{
                    [&](window_step::lock_field::Consent& consent) {
                        entry.consented_permissions = std::move(consent.permissions);
                    },
                    [&](window_step::lock_field::Mode& mode) { entry.mode = std::move(mode.mode); },
                    [&](const window_step::lock_field::Trusted& trusted) {
                        entry.trusted = trusted.trusted;
                    },
                },
                set.field);
        });
    }
    void operator()(window_step::HoldForConsent& hold) {
        state.packages.index.hold_for_consent(hold.specifier, hold.held);
    }
    void operator()(window_step::ReopenPackagePage& reopen) {
        // The updates section is told first, then the page itself is opened. Just the task of the
        // returned page update is used.
        package_updates::open_installed_package(state.updates, state.edit_copy, reopen.specifier,
                                                context_of(state));
        tasks.push_back(lifted<PackagePage>(
            package_page::open_package_page(state.package_page, reopen.specifier, context_of(state))
                .task));
    }
    void operator()(window_step::OpenInstalledSettings& opened) {
        tasks.push_back(lifted<PackageSettings>(package_settings::open_installed_settings(
            state.package_settings, opened.specifier, opened.fallback, context_of(state))));
    }
    void operator()(window_step::OpenPackageUpdates& opened) {
        package_updates::open_installed_package(state.updates, state.edit_copy, opened.specifier,
                                                context_of(state));
    }
    void operator()(window_step::ForgetRemovedPackages& removed) {
        // After an uninstall that leaves the package behind as a dependency, `kept_requirements`
        // names that package; otherwise it is empty.
        state.packages.index.forget_removed(removed.removed, removed.kept_requirements);
    }
    void operator()(window_step::SetPageNotice& notice) {
        state.packages.page_notice = std::move(notice.text);
    }
    // Replaces whatever request an earlier step has set.
    void operator()(window_step::Ask& asked) { request = std::move(asked.request); }
    void operator()(window_step::Send& sent) {
        // Comes back to the window later as a message of its own, and so passes through
        // `automations_window_update` with its check for unsaved edits. `Forward` below is handled
        // at once, within this update.
        tasks.push_back(tarvex_toolkit::task::done(std::move(sent.message)));
    }
    void operator()(window_step::Forward& forwarded) {
        // Calls `route` directly, so a forwarded navigation is not held back and a forwarded edit
        // does not mark the page as unsaved.
        take(route(state, std::move(forwarded.message)));
    }
    void operator()(window_step::ReplaceLeftOut& left_out) {
        state.packages.index.replace_left_out(std::move(left_out.left_out));
    }
    void operator()(window_step::TakeLoaded& loaded) {
        take_loaded(state, std::move(loaded.loaded), loaded.page);
    }
    void operator()(window_step::SetModules& listed) { state.modules = std::move(listed.modules); }
    void operator()(window_step::SetAdvancedScripting& setting) {
        state.advanced_scripting = setting.enabled;
    }
    void operator()(window_step::StartSuggestions&) {
        take(applied<Discover>(state,
                               discover::start_suggestions(state.discover, context_of(state))));
    }
    void operator()(window_step::ChangeMade& made) {
        // A finished file change goes to the page functions for its kind, whose own steps run to
        // the end before the next step of this list.
        take(change_made(state, made.change, made.outcome));
    }
    void operator()(window_step::StartChange& start) {
        tasks.push_back(start_change(state, std::move(start.change)));
    }
    void operator()(window_step::CloseMenus&) { reset_editor_state(state); }
    void operator()(window_step::Select& marked) { state.selection = std::move(marked.selection); }
    void operator()(window_step::SetPage& shown) { state.page = std::move(shown.page); }
    void operator()(window_step::SetScript& script) {
        // Builds new editor content from the text, whereas `EditScript` performs an action on the
        // content already there.
        state.script_content = tarvex_toolkit::editor::Content(script.text);
    }
    void operator()(window_step::ClearUnsaved& cleared) {
        // Clears the script and form flag alone; the manifest's own flag is not touched here. A
        // held navigation stays in place unless `forget_held` is set.
        state.unsaved_changes = false;
        if (cleared.forget_held) state.pending_navigation.reset();
    }
    void operator()(window_step::EditScript& edit) { state.script_content.perform(edit.action); }
    void operator()(window_step::ToggleOpenSwitch&) {
        // Which page is on show is the window's: the switch is the item's or the folder's.
        if (auto* item = std::get_if<ItemEditorPage>(&state.page)) {
            take(applied(state, item_editor::toggle_item_enabled(*item)));
        } else if (auto* folder = std::get_if<FolderPage>(&state.page)) {
            // With neither an item nor a folder on show, the step does nothing.
            take(applied(state, folder_page::toggle_folder_enabled(*folder)));
        }
    }
    void operator()(window_step::DiscardManifestEdits&) {
        package_editor::discard_manifest_edits(state.package_editor);
    }
    void operator()(window_step::DropHeldNavigation&) { state.pending_navigation.reset(); }
    void operator()(window_step::CloseNewMenu&) { state.sidebar.new_menu_open = false; }
    void operator()(window_step::OpenPackageSettings& opened) {
        tasks.push_back(lifted<PackageSettings>(package_settings::open_package_settings(
            state.package_settings, std::move(opened.specifier), std::move(opened.parameters),
            context_of(state))));
    }
    void operator()(window_step::SetNewPackageForm& set) {
        // The form is dropped if the user has left the new-package page, since assigning it
        // regardless would bring that page back.
        if (auto* shown = std::get_if<NewPackagePage>(&state.page)) *shown = std::move(set.form);
    }
    void operator()(window_step::LocalPackageDeleted& deleted) {
        take(applied<Updates>(
            state, package_updates::after_local_package_deleted(deleted.name, context_of(state))));
    }
    void operator()(window_step::PutInstalledPackage& written) {
        state.packages.index.put_installed(std::move(written.entry));
    }
    void operator()(window_step::TakeVersionInfo& taken) {
        take(applied<Updates>(
            state, package_updates::take_version_info(state.updates, taken.specifier,
                                                      std::move(taken.info), context_of(state))));
    }
    void operator()(window_step::TakePageManifest& taken) {
        const auto& page = state.package_page;
        // Hands over the manifest only if the page has its info and is about the same package;
        // otherwise null. The pointer looks into `state.package_page`, so it must not be kept
        // beyond a change to that page.
        const auto* resolved =
            page.info && page.specifier == taken.specifier ? &page.info->resolved : nullptr;
        tasks.push_back(lifted<PackageSettings>(package_settings::take_page_manifest(
            state.package_settings, taken.specifier, resolved, context_of(state))));
    }
    void operator()(window_step::SetStartingPackage& started) {
        state.starting_package = std::move(started.specifier);
    }
    void operator()(window_step::IndexInstalledPackages& indexed) {
        // The index is rebuilt first and the flag set second, so the flag is written to the
        // rebuilt index.
        state.packages.index.index_installed();
        state.packages.index.set_enabled_flag(indexed.specifier, indexed.enabled);
    }
    void operator()(window_step::SetPackageEnabled& set) {
        // The flag is kept in the index and in the lock entry, and both are set here so that they
        // agree.
        state.packages.index.set_enabled_flag(set.specifier, set.enabled);
        // The user's own package has no entry until the lock is read again.
        (void)state.packages.index.edit_installed(
            set.specifier, [&](LockedPackage& entry) { entry.enabled = set.enabled; });
    }
    void operator()(window_step::ReplaceLocalPackages& read) {
        // The names go in before the records are refreshed, so the refresh works with the new
        // list. `RefreshPackageRecords` below passes null instead, as it has no freshly read local
        // packages to offer.
        state.packages.index.replace_local(read.loaded.names);
        package_settings::refresh_records(state.packages.index, &read.loaded);
    }
    void operator()(window_step::RefreshPackageRecords&) {
        package_settings::refresh_records(state.packages.index, nullptr);
    }
    void operator()(window_step::CheckInstalledPackages&) {
        take(applied<Updates>(
            state, package_updates::check_installed_packages(state.updates, context_of(state))));
    }
    void operator()(window_step::RecordRequirements& recorded) {
        state.packages.index.record_requirements(recorded.specifier, recorded.requirements);
    }
    void operator()(window_step::OpenInstalledPackagePage& opened) {
        take(applied<PackagePage>(
            state, package_page::open_installed_package_page(state.package_page, opened.specifier,
                                                             context_of(state))));
    }
};

} // namespace

// Runs a page's answer to its end. With a task `t` and the steps `ShowStatus`, `ReloadSessions`,
// the result is a batch of `t` and the status task, plus the request to reload the sessions. State
// changes are complete when this returns; the tasks are still to be run by the caller. Steps are
// visited as non-const because the handlers move their contents out.
Update applied(State& state, PageUpdate page) {
    StepRun run{.state = state, .tasks = {}, .request = std::nullopt};
    run.tasks.push_back(std::move(page.task));
    for (WindowStep& step : page.steps)
        std::visit(run, step);
    return {.task = tarvex_toolkit::task::batch(std::move(run.tasks)),
            .request = std::move(run.request)};
}

namespace {

// The palette's keys come from the window's subscription, outside the palette's wrapper.
Update palette_key(State& state, palette::Key key) {
    // Called directly with the key, so these messages take the same path through `applied` as the
    // palette's own.
    return applied(state, palette::palette_key(state.palette, std::move(key), context_of(state)));
}

// The window routes each section's messages to it and takes only its own.
Update route(State& state, Message message) {
    // The message is owned by this call, so the handlers take it by non-const reference and move
    // its contents on. There is no catch-all here: a new alternative does not compile until it has
    // a handler.
    return std::visit(
        Overloaded{
            [&](Loading& wrapped) {
                // Sections with a message type of their own name their wrapper in `applied<...>`,
                // so that their tasks' answers find the way back to them. Those applied without
                // one already answer with the window's messages.
                return applied<Loading>(state, loading::loading_update(state.loading,
                                                                       std::move(wrapped.message),
                                                                       context_of(state)));
            },
            [&](Navigate& wrapped) {
                // Navigation gets the whole state, not a section's part with a read-only context,
                // and returns a finished `Update`, so no steps are applied here.
                return navigation::navigation_update(state, std::move(wrapped.message));
            },
            [&](Sidebar& wrapped) {
                return applied<Sidebar>(state, sidebar::sidebar_update(state.sidebar,
                                                                       std::move(wrapped.message),
                                                                       context_of(state)));
            },
            [&](ItemEditor& wrapped) {
                // The page pointer is null when something other than an item is open, for example
                // when an answer arrives after the user has left; folders and modules below work
                // alike.
                return applied(state, item_editor::item_editor_update(
                                          state.item_form, std::get_if<ItemEditorPage>(&state.page),
                                          std::move(wrapped.message), context_of(state)));
            },
            [&](Folders& wrapped) {
                return applied(state, folder_page::folder_page_update(
                                          state.folders, std::get_if<FolderPage>(&state.page),
                                          std::move(wrapped.message), context_of(state)));
            },
            [&](Modules& wrapped) {
                return applied<Modules>(state, module_page::module_page_update(
                                                   std::get_if<ModulePage>(&state.page),
                                                   std::move(wrapped.message), context_of(state)));
            },
            [&](Palette& wrapped) {
                return applied(state,
                               palette::palette_update(state.palette, std::move(wrapped.message),
                                                       context_of(state)));
            },
            [&](Session& wrapped) {
                return applied<Session>(state, session::session_update(state.from_session,
                                                                       std::move(wrapped.message),
                                                                       context_of(state)));
            },
            [&](Editing& wrapped) {
                return applied(
                    state, editing::editing_update(std::move(wrapped.message), context_of(state)));
            },
            [&](Discover& wrapped) {
                return applied<Discover>(
                    state, discover::discover_update(state.discover, std::move(wrapped.message),
                                                     context_of(state)));
            },
            [&](Install& wrapped) {
                return applied<Install>(state, install::install_update(state.install,
                                                                       std::move(wrapped.message),
                                                                       context_of(state)));
            },
            [&](PackageSettings& wrapped) {
                return applied<PackageSettings>(
                    state, package_settings::package_settings_update(state.package_settings,
                                                                     std::move(wrapped.message),
                                                                     context_of(state)));
            },
            [&](PackageEditor& wrapped) {
                return applied<PackageEditor>(
                    state, package_editor::package_editor_update(state.package_editor,
                                                                 std::move(wrapped.message),
                                                                 context_of(state)));
            },
            [&](Uninstall& wrapped) {
                return applied<Uninstall>(
                    state, uninstall::uninstall_update(state.uninstall, std::move(wrapped.message),
                                                       context_of(state)));
            },
            [&](PackagePage& wrapped) {
                return applied<PackagePage>(
                    state, package_page::package_page_update(
                               state.package_page, std::move(wrapped.message), context_of(state)));
            },
            [&](ReloadAll&) {
                // Has no section of its own but is answered by the loading section, hence the
                // `Loading` wrapper.
                return applied<Loading>(state, loading::reload_all(context_of(state)));
            },
            [&](CloseRequested& close) { return navigation::navigation_update(state, close); },
            [&](OpenPalette& open) { return palette_key(state, open); },
            [&](ClosePalette& close) { return palette_key(state, close); },
            [&](PaletteMove& move) { return palette_key(state, move); },
            [&](PaletteSubmit& submit) { return palette_key(state, submit); },
            [&](ScrollPage& scroll) { return scroll_page(state, scroll); },
            [&](StatusExpired& expired) -> Update {
                // Gets the expired message itself along with the status, so the two can be
                // compared before anything is taken down.
                components::status_message::expire_status(state.status, expired);
                return {};
            },
            [&](OpenLink& link) -> Update {
                // The window does not open the link itself but passes the address on as a request.
                // `LinkOpened` then needs no reaction.
                return {.task = {}, .request = Request(request::OpenWebLink{std::move(link.url)})};
            },
            [&](LinkOpened&) -> Update { return {}; },
            [&](Updates& wrapped) {
                return applied<Updates>(
                    state, package_updates::updates_update(
                               state.updates, std::move(wrapped.message), context_of(state)));
            },
            [&](EditCopies& wrapped) {
                return applied<EditCopies>(
                    state, edit_copy::edit_copy_update(state.edit_copy, std::move(wrapped.message),
                                                       context_of(state)));
            },
            [&](PrivateSharedPackages& wrapped) {
                return applied<PrivateSharedPackages>(
                    state, private_and_shared::private_shared_update(state.private_shared,
                                                                     std::move(wrapped.message),
                                                                     context_of(state)));
            },
        },
        message);
}

} // namespace

std::vector<Message> startup_messages() {
    // All four go to the loading section. None is a navigation or an edit, so they pass through
    // the update without being held or marking anything unsaved.
    return {Loading{LoadAutomations{}}, Loading{ReloadLocalPackages{}},
            Loading{ReloadInstalledPackages{}}, Loading{LoadSuggestions{}}};
}

Update automations_window_update(State& state, Message message) {
    // The manifest form keeps its own flag: its edits are the package page's, not
    // the script's.
    if (state.unsaved_changes || state.package_editor.manifest_dirty) {
        // A navigation is set aside before routing, so the page and its edits stay as they are. A
        // second one replaces the first: asking for page `a` and then for page `b` leaves `b`
        // pending. Other messages carry on below, which keeps editing, saving and task answers
        // working meanwhile.
        if (std::optional<Navigation> held = as_navigation(message)) {
            state.pending_navigation = std::move(held);
            return {};
        }
    }
    // Has to come before routing: a `ClearUnsaved` step run while the message is handled then has
    // the last word, and the flag is not raised again after it.
    if (marks_unsaved(message)) state.unsaved_changes = true;
    // A copy, since routing may change the selection through navigation or through any step.
    // Comparing afterwards covers all those ways in one place, and an unchanged selection leaves
    // the sidebar alone.
    const SidebarSelection before = state.selection;
    Update update = route(state, std::move(message));
    if (state.selection != before) sidebar::reveal_selection(state.sidebar, context_of(state));
    return update;
}

} // namespace tarvex_ui::windows::automations
