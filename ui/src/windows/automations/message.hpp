#pragma once

#include "components/status_message/status_message.hpp"
#include "element/node.hpp"
#include "windows/automations/discover/message.hpp"
#include "windows/automations/edit_copy/message.hpp"
#include "windows/automations/editing/message.hpp"
#include "windows/automations/folder_page/message.hpp"
#include "windows/automations/install/message.hpp"
#include "windows/automations/item_editor/message.hpp"
#include "windows/automations/loading/message.hpp"
#include "windows/automations/module_page/message.hpp"
#include "windows/automations/navigation/message.hpp"
#include "windows/automations/package_editor/message.hpp"
#include "windows/automations/package_page/message.hpp"
#include "windows/automations/package_settings/message.hpp"
#include "windows/automations/package_updates/message.hpp"
#include "windows/automations/palette/message.hpp"
#include "windows/automations/private_and_shared/message.hpp"
#include "windows/automations/request.hpp"
#include "windows/automations/session/message.hpp"
#include "windows/automations/sidebar/message.hpp"
#include "windows/automations/uninstall/message.hpp"
#include "windows/box.hpp"
#include "windows/wrapped.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

// The window's messages: one wrapper a section, each section's own messages in its folder, and
// the few the whole window takes.

namespace tarvex_ui::windows::automations {

using components::status_message::StatusExpired;

struct Loading : Wrapped<loading::Message> {
    using Wrapped::Wrapped;
};
struct Navigate : Wrapped<navigation::Message> {
    using Wrapped::Wrapped;
};
struct Sidebar : Wrapped<sidebar::Message> {
    using Wrapped::Wrapped;
};
struct ItemEditor : Wrapped<item_editor::Message> {
    using Wrapped::Wrapped;
};
struct Folders : Wrapped<folder_page::Message> {
    using Wrapped::Wrapped;
};
struct Modules : Wrapped<module_page::Message> {
    using Wrapped::Wrapped;
};
struct Palette : Wrapped<palette::Message> {
    using Wrapped::Wrapped;
};
struct Session : Wrapped<session::Message> {
    using Wrapped::Wrapped;
};
struct Editing : Wrapped<editing::Message> {
    using Wrapped::Wrapped;
};
struct Discover : Wrapped<discover::Message> {
    using Wrapped::Wrapped;
};
struct Install : Wrapped<install::Message> {
    using Wrapped::Wrapped;
};
struct PackageSettings : Wrapped<package_settings::Message> {
    using Wrapped::Wrapped;
};
struct PackageEditor : Wrapped<package_editor::Message> {
    using Wrapped::Wrapped;
};
struct Uninstall : Wrapped<uninstall::Message> {
    using Wrapped::Wrapped;
};
struct PackagePage : Wrapped<package_page::Message> {
    using Wrapped::Wrapped;
};
struct Updates : Wrapped<package_updates::Message> {
    using Wrapped::Wrapped;
};
struct EditCopies : Wrapped<edit_copy::Message> {
    using Wrapped::Wrapped;
};
struct PrivateSharedPackages : Wrapped<private_and_shared::Message> {
    using Wrapped::Wrapped;
};

/// The page's scrollable area, which the paging keys move.
inline constexpr std::string_view kPageScrollId = "automations-page";
/// Page Up, Page Down, Home or End that no widget took: moves the page on show, so that a long
/// README is read from the keyboard.
struct ScrollPage {
    tarvex_toolkit::element::ScrollStep step = tarvex_toolkit::element::ScrollStep::PageDown;
};

/// A link of a rendered document; only web links are opened.
struct OpenLink {
    std::string url;
};
/// The browser was asked for a link; a failure to start it is not shown.
struct LinkOpened {};

// `CloseRequested`, the palette's keys and `ScrollPage` come from the window's subscription; the
// close button is held like any navigation while there are unsaved edits.
using Message = std::variant<Loading, Navigate, Sidebar, ItemEditor, Folders, Modules, Palette,
                             Session, Editing, Discover, Install, PackageSettings, PackageEditor,
                             Uninstall, PackagePage, ReloadAll, CloseRequested, OpenPalette,
                             ClosePalette, PaletteMove, PaletteSubmit, ScrollPage, StatusExpired,
                             OpenLink, LinkOpened, Updates, EditCopies, PrivateSharedPackages>;

/// Turns a section's message into the window's, wrapped in `Wrapper`: for `map` on a task.
template <typename Wrapper> auto wrapped_in() {
    return [](auto message) { return Message(Wrapper{std::move(message)}); };
}

/// The window's message under a name of its own, which the application's box of it declares
/// ahead.
struct Envelope {
    Message message;
};

/// `message` boxed, for a send from outside the window.
[[nodiscard]] Box<Envelope> boxed(Message message);

} // namespace tarvex_ui::windows::automations

TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::loading::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::navigation::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::sidebar::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::item_editor::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::folder_page::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::module_page::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::palette::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::session::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::editing::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::discover::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::install::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::package_settings::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::package_editor::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::uninstall::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::package_page::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::package_updates::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::edit_copy::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::automations::private_and_shared::Message);
