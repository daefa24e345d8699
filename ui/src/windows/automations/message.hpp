#pragma once

#include "components/status_message/status_message.hpp"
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
#include "windows/automations/palette/message.hpp"
#include "windows/automations/private_shared/message.hpp"
#include "windows/automations/request.hpp"
#include "windows/automations/session/message.hpp"
#include "windows/automations/sidebar/message.hpp"
#include "windows/automations/uninstall/message.hpp"
#include "windows/automations/updates/message.hpp"
#include "windows/box.hpp"

#include <string>
#include <utility>
#include <variant>

// The window's messages: one wrapper a section, each section's own messages in its folder, and
// the few the whole window takes.

namespace tarvex_ui::windows::automations {

using components::status_message::StatusExpired;

struct Loading {
    loading::Message message;
};
struct Navigate {
    navigation::Message message;
};
struct Sidebar {
    sidebar::Message message;
};
struct ItemEditor {
    item_editor::Message message;
};
struct Folders {
    folder_page::Message message;
};
struct Modules {
    module_page::Message message;
};
struct Palette {
    palette::Message message;
};
struct Session {
    session::Message message;
};
struct Editing {
    editing::Message message;
};
struct Discover {
    discover::Message message;
};
struct Install {
    install::Message message;
};
struct PackageSettings {
    package_settings::Message message;
};
struct PackageEditor {
    package_editor::Message message;
};
struct Uninstall {
    uninstall::Message message;
};
struct PackagePage {
    package_page::Message message;
};
struct Updates {
    updates::Message message;
};
struct EditCopies {
    edit_copy::Message message;
};
struct PrivateSharedPackages {
    private_shared::Message message;
};

/// A link of a rendered document; only web links are opened.
struct OpenLink {
    std::string url;
};
/// The browser was asked for a link; a failure to start it is not shown.
struct LinkOpened {};

// `CloseRequested` and the palette's keys come from the window's subscription; the close button
// is held like any navigation while there are unsaved edits.
using Message =
    std::variant<Loading, Navigate, Sidebar, ItemEditor, Folders, Modules, Palette, Session,
                 Editing, Discover, Install, PackageSettings, PackageEditor, Uninstall, PackagePage,
                 ReloadAll, CloseRequested, OpenPalette, ClosePalette, PaletteMove, PaletteSubmit,
                 StatusExpired, OpenLink, LinkOpened, Updates, EditCopies, PrivateSharedPackages>;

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
