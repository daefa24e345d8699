#pragma once

#include <optional>
#include <string>
#include <variant>

// Which page is open: held back while there are unsaved edits.

namespace tarvex_ui::windows::automations {

struct GoHome {};
struct SelectItem {
    std::string name;
    std::optional<std::string> folder;
};
struct SelectFolder {
    std::string path;
};
struct SelectModule {
    std::string name;
};
struct SelectPackage {
    std::string name;
};
struct OpenInstalledPackage {
    std::string reference;
};
struct NewAlias {};
struct NewTrigger {};
struct NewHotkey {};
struct NewFolder {};
struct NewModule {};
struct NewPackage {};
/// A file of the open local package for its file editor; "README.md" shows the README.
struct SelectPackageFile {
    std::string path;
};
struct OpenDiscover {};
struct OpenPrivateShared {};
struct ShowSessionStore {};
/// The window's close button, held like a navigation while there are unsaved edits.
struct CloseRequested {};

namespace navigation {
/// A navigation the unsaved-edits guard holds back until the user discards or keeps editing.
using Message = std::variant<GoHome, SelectItem, SelectFolder, SelectModule, SelectPackage,
                             OpenInstalledPackage, NewAlias, NewTrigger, NewHotkey, NewFolder,
                             NewModule, NewPackage, SelectPackageFile, OpenDiscover,
                             OpenPrivateShared, ShowSessionStore, CloseRequested>;
} // namespace navigation

using Navigation = navigation::Message;

} // namespace tarvex_ui::windows::automations
