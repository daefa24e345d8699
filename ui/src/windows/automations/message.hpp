#pragma once

#include "automations/script_lang.hpp"
#include "components/status_message/status_message.hpp"
#include "editor/content.hpp"
#include "lists/row_list.hpp"
#include "session/runtime/catalogue/catalogue_notice.hpp"
#include "widgets/hotkey_input/hotkey_input.hpp"
#include "windows/automations/files/file_change.hpp"
#include "windows/automations/folder_tree/tree_load.hpp"
#include "windows/automations/request.hpp"
#include "windows/box.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::automations {

using components::status_message::StatusExpired;
using tarvex_records::automations::ScriptLang;
using widgets::hotkey_input::ChordKey;

/// How a trigger's pattern row is matched.
enum class PatternKind : std::uint8_t { Match, AntiMatch, RawRegex };

using files::FolderDeleteMode;

// Loading.

/// Reads the server's automation files and folder switches again.
struct LoadAutomations {};
/// The read's result: the tree, its folder switches and the errors of the read.
struct AutomationsLoaded {
    folder_tree::LoadedAutomations loaded;
};
struct ReloadModules {};
struct ModulesLoaded {
    std::vector<tarvex_records::automations::ServerModuleFile> modules;
};
/// Filled by the package pages when they come; until then they do nothing.
struct ReloadLocalPackages {};
struct ReloadInstalledPackages {};
struct LoadSuggestions {};
/// "Reload": everything again, and every session of the server reloads its scripts.
struct ReloadAll {};
struct SettingsRead {
    bool advanced_scripting_features = false;
};
/// "Inspect": the script inspector of the window's session.
struct Inspect {};
/// The inspector was started, or the session has none yet.
struct InspectorLookedUp {
    bool launched = false;
};

// Navigation: held back while there are unsaved edits.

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
struct OpenDiscover {};
struct OpenPrivateShared {};
struct ShowSessionStore {};
/// The window's close button, held like a navigation while there are unsaved edits.
struct CloseRequested {};

/// A navigation the unsaved-edits guard holds back until the user discards or keeps editing.
using Navigation =
    std::variant<GoHome, SelectItem, SelectFolder, SelectModule, SelectPackage,
                 OpenInstalledPackage, NewAlias, NewTrigger, NewHotkey, NewFolder, NewModule,
                 NewPackage, OpenDiscover, OpenPrivateShared, ShowSessionStore, CloseRequested>;

// Navigation that is never held.

struct OpenInstalledPackageRef {
    std::string requiring;
    std::string reference;
};
struct SelectScriptAutomation {
    std::string owner;
    std::string name;
    std::uint8_t kind = 0;
};

// The sidebar.

struct ToggleSidebarGroup {
    std::string key;
};
struct ToggleScriptGroup {
    std::string key;
};
struct ToggleScriptSubgroup {
    std::string key;
};
struct ToggleCreateMenu {};
struct FilterChanged {
    std::string text;
};
struct ClearFilter {};
struct SelectSidebarSection {
    std::uint8_t section = 0;
};
/// The list was scrolled or resized, or its scroll bar used.
struct SidebarScrolled {
    tarvex_toolkit::lists::ListEvent event;
};

// The item editor.

struct EditName {
    std::string text;
};
struct EditAliasPattern {
    std::string text;
};
struct SetItemFolder {
    std::optional<std::string> folder;
};
struct SetItemLanguage {
    ScriptLang language = ScriptLang::Plaintext;
};
struct EditorAction {
    tarvex_toolkit::editor::Action action;
};
struct TestInputChanged {
    std::string text;
};
struct ToggleEnabled {};
struct SetHotkeyChord {
    std::vector<ChordKey> chord;
};
struct AddPattern {};
struct RemovePattern {
    std::size_t row = 0;
};
struct SetPatternKind {
    std::size_t row = 0;
    PatternKind kind = PatternKind::Match;
};
struct EditPattern {
    std::string text;
    std::size_t row = 0;
};
struct SaveItem {};
struct DiscardEdits {};
struct DeleteItem {};
struct DiscardAndContinue {};
struct KeepEditing {};

// Folders and modules.

struct FolderNameChanged {
    std::string text;
};
struct CreateFolder {};
struct AskDeleteFolder {};
struct CancelDeleteFolder {};
struct DeleteFolder {
    FolderDeleteMode mode = FolderDeleteMode::MoveToParent;
};
struct SaveModule {};
struct ModuleNameChanged {
    std::string text;
};
struct CreateModule {};
/// A module's text was read for its editor.
struct ModuleRead {
    std::string name;
    std::filesystem::path file;
    std::optional<std::string> text;
    std::optional<std::string> error;
};

/// A change to the server's files was made (or refused), and what the files hold after it.
struct FilesChanged {
    files::FileChange change;
    files::ChangeOutcome outcome;
};

// The command palette.

/// What a palette entry runs: a message the window also takes from its other controls.
using PaletteCommand =
    std::variant<NewAlias, NewTrigger, NewHotkey, NewFolder, NewModule, NewPackage, OpenDiscover,
                 OpenPrivateShared, ShowSessionStore, ReloadAll, SetItemFolder, SelectFolder,
                 SelectItem, OpenInstalledPackage, SelectPackage>;

struct OpenPalette {};
struct ClosePalette {};
struct PaletteQueryChanged {
    std::string text;
};
/// Up or Down that no widget took, or the wheel over the palette's list: moves the palette's
/// selection while it is open, and nothing else.
struct PaletteMove {
    std::int32_t step = 0;
};
struct PaletteSubmit {};
/// A click on an entry: the index it had and what it runs, so a list rebuilt meanwhile never
/// runs another entry.
struct PaletteActivate {
    std::size_t index = 0;
    PaletteCommand command;
};

// The session.

struct RuntimeAutomations {
    tarvex_core::session::runtime::catalogue::CatalogueNoticeBatch notices;
};
struct SessionSnapshot {
    tarvex_core::session::runtime::catalogue::SharedCatalogueSnapshot snapshot;
    /// When it arrived, in milliseconds since 1970 UTC: the page tells a sample's age from it.
    std::uint64_t received_at_ms = 0;
};
struct ToggleParamNode {
    std::string key;
};
/// A link of a rendered document; only web links are opened.
struct OpenLink {
    std::string url;
};
/// The browser was asked for a link; a failure to start it is not shown.
struct LinkOpened {};

using Message = std::variant<
    LoadAutomations, AutomationsLoaded, ReloadModules, ModulesLoaded, ReloadLocalPackages,
    ReloadInstalledPackages, LoadSuggestions, ReloadAll, SettingsRead, Inspect, InspectorLookedUp,
    GoHome, SelectItem, SelectFolder, SelectModule, SelectPackage, OpenInstalledPackage, NewAlias,
    NewTrigger, NewHotkey, NewFolder, NewModule, NewPackage, OpenDiscover, OpenPrivateShared,
    ShowSessionStore, CloseRequested, OpenInstalledPackageRef, SelectScriptAutomation,
    ToggleSidebarGroup, ToggleScriptGroup, ToggleScriptSubgroup, ToggleCreateMenu, FilterChanged,
    ClearFilter, SelectSidebarSection, SidebarScrolled, EditName, EditAliasPattern, SetItemFolder,
    SetItemLanguage, EditorAction, TestInputChanged, ToggleEnabled, SetHotkeyChord, AddPattern,
    RemovePattern, SetPatternKind, EditPattern, SaveItem, DiscardEdits, DeleteItem,
    DiscardAndContinue, KeepEditing, FolderNameChanged, CreateFolder, AskDeleteFolder,
    CancelDeleteFolder, DeleteFolder, SaveModule, ModuleNameChanged, CreateModule, ModuleRead,
    FilesChanged, OpenPalette, ClosePalette, PaletteQueryChanged, PaletteMove, PaletteSubmit,
    PaletteActivate, StatusExpired, RuntimeAutomations, SessionSnapshot, ToggleParamNode, OpenLink,
    LinkOpened>;

/// The window's message under a name of its own, which the application's box of it declares
/// ahead.
struct Envelope {
    Message message;
};

/// `message` boxed, for a send from outside the window.
[[nodiscard]] Box<Envelope> boxed(Message message);

} // namespace tarvex_ui::windows::automations
