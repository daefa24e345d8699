/*
 * Turns the messages of the profile form into changes of the dialog state plus a `Task` for the
 * work that must not run here. `profile_form_update` picks the handler by message type, and disk
 * and credential store are reached through the `task_*` functions, whose answers come back as
 * further messages. A submit therefore takes two rounds: `on_submit` checks the input and starts a
 * task, then `on_profile_created` or `on_profile_updated` hands over the password, closes the form
 * and refreshes the list. `modal.profile.action` holds which form is open; when it is empty, none
 * is.
 */
#include "components/connect_dialog/profile/update.hpp"

#include "components/connect_dialog/profile/tasks.hpp"
#include "components/connect_dialog/update.hpp"
#include "logging/log.hpp"
#include "record_files/secret_fallback.hpp"
#include "server_config/profile.hpp"
#include "variant/overloaded.hpp"

#include <algorithm>

namespace tarvex_ui::components::connect_dialog::profile {
namespace {

namespace logging = tarvex_platform::logging;
namespace task = tarvex_toolkit::task;
namespace records = tarvex_records;

// `on_submit` reports under the narrower target below, while the other warnings here go to the
// dialog's target, so a log filter on one can miss the other.
constexpr logging::Target kLog{"tarvex_ui::components::connect_dialog"};
constexpr logging::Target kProfileLog{"tarvex_ui::components::connect_dialog::profile"};

// Plain substring search: the placeholder counts wherever it stands, even inside a longer word.
// The view searches for the same constant, so the password input appears for the same texts that
// need a password on submit.
bool has_placeholder(std::string_view text) {
    return text.find(records::server_config::kPasswordPlaceholder) != std::string_view::npos;
}

// Leaves the auto-login text and the password fields alone. Callers clear the password themselves,
// and `open_create_form` and `on_edit_profile` overwrite the auto-login text before a form is
// shown again.
void close_form(connect_dialog::State& modal) {
    modal.profile.action.reset();
    modal.profile.name.clear();
    modal.profile.description.clear();
    modal.profile.error.reset();
}

/// Empties the password input and closes it.
void clear_password_input(connect_dialog::State& modal) {
    modal.profile.password.clear();
    modal.profile.has_saved_password = false;
    modal.profile.editing_password = false;
}

// Fills the form from the loaded list, not from disk. If the server, its list or the profile is
// missing, it returns before touching any field, so a form already open stays as it was.
Task on_edit_profile(connect_dialog::State& modal, const EditProfile& edit) {
    if (!modal.selected_server) {
        logging::warn(kLog, "Error: Cannot edit profile, no server selected.");
        return {};
    }
    const std::string& server = *modal.selected_server;
    const std::vector<ProfileEntry>* list = profiles_of(modal, server);
    if (!list) {
        logging::warn(kLog,
                      "Error: Profile list not available for server '{}' when trying to edit "
                      "profile '{}'",
                      server, edit.profile);
        return {};
    }
    auto found = std::ranges::find(*list, edit.profile, &ProfileEntry::name);
    if (found == list->end()) {
        logging::warn(kLog, "Error: Requested to edit non-existent profile '{}' in server '{}'",
                      edit.profile, server);
        return {};
    }
    // The action keeps its own copy of the name. Submitting, clearing the password and matching
    // late answers all go by that copy and not by the name field.
    modal.profile.action = CrudEdit{found->name};
    modal.profile.name = found->name;
    modal.profile.description = found->config.caption;
    modal.profile.auto_login = tarvex_toolkit::editor::Content(found->config.send_on_connect);
    modal.profile.error.reset();
    // Server form and profile form exclude each other, so opening this one drops whatever was
    // typed in the other.
    modal.server.action.reset();
    modal.server.form = {};
    modal.profile.password.clear();
    // Unknown until the credential store answers, off the GUI thread.
    modal.profile.has_saved_password = false;
    modal.profile.editing_password = false;
    // The answer arrives as `SavedPasswordChecked`. Until then the view shows the empty password
    // input, because `has_saved_password` is false.
    Task tasks = task_check_saved_password(modal.services,
                                           ProfileRef{.server = server, .profile = found->name});
    tasks.append(task::focus("connect-profile-description"));
    return tasks;
}

Task on_saved_password_checked(connect_dialog::State& modal, const SavedPasswordChecked& checked) {
    // `get_if` gives null for the create and delete forms too, so an answer is accepted only while
    // a profile is being edited. An empty `selected_server` compares unequal to any name and is
    // turned away by the same test.
    const auto* edit =
        modal.profile.action ? std::get_if<CrudEdit>(&*modal.profile.action) : nullptr;
    // A late answer for a form that was closed or moved on to another profile.
    if (!edit || edit->name != checked.profile.profile ||
        modal.selected_server != checked.profile.server) {
        return {};
    }
    // Example: with a password stored and nothing typed, `editing_password` becomes false and the
    // view shows "Password saved". With a password stored and "x" already typed it becomes true,
    // and the input stays.
    modal.profile.has_saved_password = checked.storage.has_value();
    // Typing that started before the answer keeps its input open.
    modal.profile.editing_password =
        !modal.profile.has_saved_password || !modal.profile.password.empty();
    // An answer without a storage says nothing about where passwords go, so what is already known
    // is kept.
    if (checked.storage) modal.profile.password_storage = checked.storage;
    return {};
}

// Only starts the deletion. The confirmation stays open until `ProfileDeleted` arrives, and
// `on_profile_deleted` then closes it or goes back to the edit form.
Task on_confirm_delete(connect_dialog::State& modal, ConfirmDeleteProfile confirm) {
    modal.profile.error.reset();
    if (!modal.selected_server) {
        logging::warn(kLog,
                      "Error: Cannot delete profile, no server selected during confirmation.");
        modal.profile.error = "Error: No server selected for deletion confirmation.";
        modal.profile.action.reset();
        return {};
    }
    return task_delete_profile(modal.services, *modal.selected_server, std::move(confirm.profile));
}

// The form switches to an empty input at once, without waiting for the store; a failure shows up
// later through `StoredPasswordCleared`. A profile still being created has nothing stored under
// its name, so there only the input is reset and the returned task is empty.
Task on_clear_stored_password(connect_dialog::State& modal) {
    Task clear;
    if (modal.selected_server && modal.profile.action) {
        if (const auto* edit = std::get_if<CrudEdit>(&*modal.profile.action)) {
            clear = task_clear_stored_password(
                modal.services,
                ProfileRef{.server = *modal.selected_server, .profile = edit->name});
        }
    }
    modal.profile.password.clear();
    modal.profile.has_saved_password = false;
    modal.profile.editing_password = true;
    return clear;
}

Task on_submit(connect_dialog::State& modal) {
    modal.profile.error.reset();
    if (!modal.selected_server) {
        logging::warn(kProfileLog, "Error: SubmitProfileForm called without a server selected.");
        modal.profile.error = "Error: No server selected.";
        return {};
    }
    std::string auto_login = modal.profile.auto_login.text();
    // The auto-login text needs a password from somewhere: typed now or stored earlier. Example:
    // `Gandalf` and `$PASSWORD` on two lines with a password of two blanks is refused, since
    // blanks are trimmed for this test, unless one is already saved. `Gandalf` alone passes
    // without any password.
    if (has_placeholder(auto_login) &&
        tarvex_platform::text::trim_white_space(modal.profile.password).empty() &&
        !modal.profile.has_saved_password) {
        modal.profile.error =
            "Enter a password for $PASSWORD, or remove $PASSWORD from the auto-login text.";
        return {};
    }
    if (!modal.profile.action) {
        logging::warn(kProfileLog, "Error: SubmitProfileForm called without a profile action set.");
        modal.profile.error = "Unexpected error: No action in progress.";
        return {};
    }
    // The description loses its outer blanks, while the auto-login text is kept exactly as typed
    // because its line breaks are part of what is sent. `auto_login` is moved from here, so the
    // placeholder test has to come first.
    ProfileConfig config{
        .caption = std::string(tarvex_platform::text::trim_white_space(modal.profile.description)),
        .send_on_connect = std::move(auto_login)};
    // Just one of the branches runs, so each may move `config` although all of them capture it by
    // reference.
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](const CrudCreate&) -> Task {
                // A name of nothing but blanks trims to empty and is refused here, before any task
                // starts. The form stays open with the message.
                std::string name(tarvex_platform::text::trim_white_space(modal.profile.name));
                if (name.empty()) {
                    modal.profile.error = "Profile name cannot be empty.";
                    return {};
                }
                return task_create_profile(modal.services, *modal.selected_server, std::move(name),
                                           std::move(config));
            },
            [&](const CrudEdit& edit) -> Task {
                // The name comes from the action, so an edit cannot rename a profile: it rewrites
                // the one that was opened.
                return task_update_profile(modal.services, *modal.selected_server, edit.name,
                                           std::move(config));
            },
            [&](const CrudConfirmDelete&) -> Task {
                logging::warn(kProfileLog,
                              "Error: SubmitProfileForm called during ConfirmDelete state.");
                modal.profile.error = "Unexpected error: Cannot submit while confirming delete.";
                return {};
            },
        },
        *modal.profile.action);
}

/// Hands the typed password to a task, if a server is selected, and empties the input.
Task store_password(connect_dialog::State& modal, const ProfileEntry& saved) {
    Task store;
    if (modal.selected_server) {
        // The password is copied into the task before the input is emptied below; the other order
        // would store an empty one. An empty input is passed on as it is.
        store = task_store_profile_password(
            modal.services, ProfileRef{.server = *modal.selected_server, .profile = saved.name},
            modal.profile.password, saved.config.send_on_connect);
    }
    clear_password_input(modal);
    return store;
}

Task on_profile_created(connect_dialog::State& modal, ProfileCreated created) {
    // A failure returns before anything is cleared, so the form keeps its input and can be
    // submitted again. It also means that no password is stored for a profile that was not
    // written.
    if (!created.profile) {
        modal.profile.error = "Failed to create profile: " + created.profile.error().short_text();
        return {};
    }
    // Must run while `created.profile` is still whole, since the entry is moved into the list
    // further down. From here on every return hands `store` back, because dropping it would lose
    // the typed password even though the profile exists.
    Task store = store_password(modal, *created.profile);
    close_form(modal);
    if (!modal.selected_server) {
        logging::warn(kLog, "Error: No server selected after profile creation finished.");
        return store;
    }
    std::vector<ProfileEntry>* list = profiles_of(modal, *modal.selected_server);
    if (!list) {
        logging::warn(kLog,
                      "Error: Server '{}' not found in profile map after creating profile '{}'",
                      *modal.selected_server, created.profile->name);
        return store;
    }
    list->push_back(std::move(*created.profile));
    // The new entry was added at the end, so the list has to be put back in name order.
    sort_by_name(*list);
    return store;
}

Task on_profile_updated(connect_dialog::State& modal, ProfileUpdated updated) {
    if (!updated.profile) {
        modal.profile.error = "Failed to update profile: " + updated.profile.error().short_text();
        return {};
    }
    // Same order as after a creation: take name and auto-login text from the entry first, move the
    // entry into the list last. The early returns below concern the shown list only and still pass
    // the password task on.
    Task store = store_password(modal, *updated.profile);
    close_form(modal);
    if (!modal.selected_server) {
        logging::warn(kLog, "Error: No server selected after profile update finished.");
        return store;
    }
    const std::string& server = *modal.selected_server;
    std::vector<ProfileEntry>* list = profiles_of(modal, server);
    if (!list) {
        logging::warn(kLog,
                      "Error: Server '{}' not found in profile map after updating profile '{}'",
                      server, updated.profile->name);
        return store;
    }
    // Finds the old entry by name, which an edit leaves unchanged, and the whole entry is then
    // replaced. An entry that has left the list meanwhile is not added again.
    auto found = std::ranges::find(*list, updated.profile->name, &ProfileEntry::name);
    if (found == list->end()) {
        logging::warn(kLog, "Error: Updated profile '{}' not found in list for server '{}'",
                      updated.profile->name, server);
        return store;
    }
    *found = std::move(*updated.profile);
    sort_by_name(*list);
    return store;
}

Task on_profile_deleted(connect_dialog::State& modal, ProfileDeleted deleted) {
    modal.profile.error.reset();
    if (!deleted.profile) {
        modal.profile.error = "Failed to delete profile: " + deleted.profile.error().short_text();
        logging::warn(kLog, "{}", *modal.profile.error);
        if (modal.profile.action) {
            if (auto* confirm = std::get_if<CrudConfirmDelete>(&*modal.profile.action)) {
                // Falls back from the confirmation to the edit form, where the error is shown. The
                // temporary takes the name before the assignment destroys the `CrudConfirmDelete`
                // it came from. Description and auto-login text are still filled, since asking for
                // confirmation does not clear them.
                modal.profile.action = CrudEdit{std::move(confirm->name)};
            }
        }
        return {};
    }
    modal.profile.action.reset();
    const ProfileRef& gone = *deleted.profile;
    // Looks the list up by the server named in the answer, so the right one is changed even if
    // another server has been selected meanwhile.
    std::vector<ProfileEntry>* list = profiles_of(modal, gone.server);
    if (!list) {
        logging::warn(kLog,
                      "Warning: Server '{}' not found in profile map when handling deletion of "
                      "profile '{}'",
                      gone.server, gone.profile);
        return {};
    }
    // Does nothing if the entry is already gone, so a repeated answer does no harm.
    std::erase_if(*list, [&](const ProfileEntry& entry) { return entry.name == gone.profile; });
    return {};
}

} // namespace

// Remembers a single server: a second call before the first has answered replaces the name.
Task load_profiles(connect_dialog::State& modal, const std::string& server) {
    modal.loading_profiles_for = server;
    return task_load_server_profiles(modal.services, server);
}

// Resets every input, so nothing from an earlier profile carries over. `password_storage` is kept,
// as it describes the device and not one profile. The server form is not touched; the
// `CreateProfile` branch closes that itself.
void open_create_form(connect_dialog::State& modal) {
    modal.profile.action = CrudCreate{};
    modal.profile.name.clear();
    modal.profile.description.clear();
    modal.profile.password.clear();
    modal.profile.auto_login = tarvex_toolkit::editor::Content();
    modal.profile.error.reset();
    modal.profile.has_saved_password = false;
    modal.profile.editing_password = true;
}

// The message is taken by value and visited as an lvalue, so the branches get references they may
// move strings out of.
Task profile_form_update(connect_dialog::State& modal, Message message) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](CreateProfile&) -> Task {
                if (!modal.selected_server) {
                    logging::warn(kLog, "Error: Cannot create profile, no server selected.");
                    return {};
                }
                open_create_form(modal);
                modal.server.action.reset();
                modal.server.form = {};
                return task::focus("connect-profile-name");
            },
            [&](EditProfile& edit) { return on_edit_profile(modal, edit); },
            [&](DeleteProfile& remove) -> Task {
                // Deletes nothing yet, it only swaps the form for the question. The text fields
                // stay filled for the case that the deletion fails.
                modal.profile.action = CrudConfirmDelete{std::move(remove.profile)};
                modal.profile.error.reset();
                return {};
            },
            [&](ConfirmDeleteProfile& confirm) {
                return on_confirm_delete(modal, std::move(confirm));
            },
            [&](CancelProfileForm&) -> Task {
                close_form(modal);
                modal.profile.auto_login = tarvex_toolkit::editor::Content();
                clear_password_input(modal);
                return {};
            },
            [&](ProfileFieldChanged& changed) -> Task {
                switch (changed.field) {
                case ProfileField::Name:
                    modal.profile.name = std::move(changed.text);
                    break;
                case ProfileField::Description:
                    modal.profile.description = std::move(changed.text);
                    break;
                }
                modal.profile.error.reset();
                return {};
            },
            [&](AutoLoginEdited& edited) -> Task {
                modal.profile.auto_login.perform(edited.action);
                return {};
            },
            [&](PasswordChanged& changed) -> Task {
                modal.profile.password = std::move(changed.text);
                modal.profile.error.reset();
                return {};
            },
            [&](ChangePassword&) -> Task {
                // `has_saved_password` stays true, so submitting with the input left empty still
                // passes the placeholder test.
                modal.profile.password.clear();
                modal.profile.editing_password = true;
                return task::focus("connect-profile-password");
            },
            [&](ClearStoredPassword&) { return on_clear_stored_password(modal); },
            [&](SubmitProfileForm&) { return on_submit(modal); },
            [&](ProfileCreated& created) { return on_profile_created(modal, std::move(created)); },
            [&](ProfileUpdated& updated) { return on_profile_updated(modal, std::move(updated)); },
            [&](ProfileDeleted& deleted) { return on_profile_deleted(modal, std::move(deleted)); },
            [&](CredentialStoreProbed& probed) -> Task {
                // A probe only fills a gap. Where a password was actually found or stored says
                // more, so a known value is not overwritten.
                if (!modal.profile.password_storage) {
                    modal.profile.password_storage = probed.usable
                                                         ? PasswordStorage::CredentialStore
                                                         : PasswordStorage::FallbackFile;
                }
                return {};
            },
            [&](SavedPasswordChecked& checked) {
                return on_saved_password_checked(modal, checked);
            },
            [&](StoredPasswordCleared& cleared) -> Task {
                if (cleared.error) {
                    modal.profile.error = "Failed to clear stored password: " + *cleared.error;
                }
                return {};
            },
            [&](PasswordStored& stored) -> Task {
                // Unlike the probe, this replaces an earlier value, since it tells where the
                // password has just gone.
                if (stored.storage) modal.profile.password_storage = stored.storage;
                return {};
            },
        },
        message);
}

} // namespace tarvex_ui::components::connect_dialog::profile
