// The package editor page: the manifest form, the file list and editor, the sandbox card,
// versions, publishing and sharing, and the New package page.
#include "windows/automations/package_editor/view.hpp"

#include "account/records/account_snapshot.hpp"
#include "blocks/enabled_switch.hpp"
#include "blocks/page_heading.hpp"
#include "blocks/page_parts.hpp"
#include "blocks/reading_style.hpp"
#include "blocks/small_text.hpp"
#include "components/share_picker/share_picker.hpp"
#include "markdown/view.hpp"
#include "semver/version.hpp"
#include "text/utf8.hpp"
#include "windows/automations/install/view.hpp"
#include "windows/automations/manifest/field_texts.hpp"
#include "windows/automations/manifest/view.hpp"
#include "windows/automations/package_page/parts.hpp"
#include "windows/automations/package_settings/view.hpp"

#include <algorithm>

namespace tarvex_ui::windows::automations::package_editor {
namespace {

namespace metrics = tarvex_theme::look;
using WindowMessage = automations::Message;
using blocks::BlockLook;
using manifest::ManifestForm;

// Each glyph is one code point that the icon helper draws: the warning in the manifest form's
// error banner, the publish sign on the Publish button, the friend sign in the rows of the sharing
// list.
constexpr char32_t kWarningGlyph = 0xF33B;
constexpr char32_t kPublishGlyph = 0xF2C0;
constexpr char32_t kFriendGlyph = 0xF4D9;
// The friend list stops growing at this height and scrolls from there on. With kFriendRowHeight at
// 32 a seventh friend passes the limit: 6 rows need 192, 7 rows need 224 and are held at 220.
constexpr double kFriendListHeight = 220;
constexpr double kFriendRowHeight = 32;
// Height of the scrolling file list. The README pane beside it in files_content uses the same 340
// as a literal, so change both together or the two columns stop lining up.
constexpr double kFilesHeight = 340;
// How far the danger red is lifted toward white for the quiet Delete link.
constexpr double kToWhite = 0.45;

// Gives back a string of its own, so the result does not depend on the lifetime of the form text
// it was cut from.
std::string trimmed_text(std::string_view text) {
    return std::string(tarvex_platform::text::trim_white_space(text));
}

// Text made of white space alone counts as blank, the same as no text at all. The counts on the
// tabs and in the page's figures rest on this test.
bool is_blank(std::string_view text) {
    return tarvex_platform::text::trim_white_space(text).empty();
}

// Counts the entries that hold something besides white space, so a list row that was added but not
// yet filled in does not raise a count. For example {"a.com", "", "  "} gives 1.
std::size_t non_blank(std::span<const std::string> list) {
    return static_cast<std::size_t>(
        std::ranges::count_if(list, [](const std::string& entry) { return !is_blank(entry); }));
}

// Wraps a form edit in the two layers the window's message type expects: ManifestEdited for this
// page, then PackageEditor for the window. A new form field should send its edits through here so
// that they reach the page the same way as the others.
WindowMessage edited(manifest::ManifestEdit edit) {
    return WindowMessage(PackageEditor{ManifestEdited{std::move(edit)}});
}

// Returns the text input itself and not a finished Element, because each caller still has to chain
// its own on_input. Without that call the field would show its value but report no typing.
element::TextInput<WindowMessage> top_field(const BlockLook& look, std::string placeholder,
                                            std::string value, std::string id) {
    return element::text_input<WindowMessage>(std::move(placeholder), std::move(value))
        .id(std::move(id))
        .size(14)
        .padding(5)
        .style(look.styles.text_input);
}

// One tab of the manifest editor. `counted` says whether the tab carries a number; `label` is a
// view, so it has to point at text that outlives the table, as the literals in kTabs do.
struct Tab {
    ManifestSection section;
    std::string_view label;
    bool counted;
};
// The tabs appear in the order of this table. A new section needs a row here, the array size
// raised, a case in tab_count and a case in section_content; without the last one its tab would
// open the settings form.
constexpr std::array<Tab, 5> kTabs = {{{ManifestSection::Settings, "Settings", false},
                                       {ManifestSection::Capabilities, "Capabilities", true},
                                       {ManifestSection::Network, "Network", true},
                                       {ManifestSection::Files, "Files", true},
                                       {ManifestSection::System, "System", true}}};

// Counts what the form holds now, saved or not, so the numbers follow the typing. Settings has no
// figure and falls through to 0, which matches its `counted` value of false in kTabs.
std::uint64_t tab_count(const ManifestForm& form, ManifestSection section) {
    switch (section) {
    case ManifestSection::Capabilities:
        return static_cast<std::uint64_t>(std::ranges::count(form.capabilities, true));
    case ManifestSection::Network:
        // An import mode other than None adds one to the filled-in hosts. Two hosts, one blank row
        // and an import mode therefore give 2 + 1 = 3, and an import mode with no hosts still
        // gives 1.
        return non_blank(form.net) +
               (form.import != tarvex_records::script_packages::ImportMode::None ? 1 : 0);
    case ManifestSection::Files:
        // Read and write paths are added up as two separate lists: a path granted for both counts
        // twice.
        return non_blank(form.read) + non_blank(form.write);
    case ManifestSection::System:
        return non_blank(form.env);
    case ManifestSection::Settings:
        break;
    }
    return 0;
}

// Gathers the references that the dependency field can offer. Local packages are known by bare
// name and must first become full references, because dependency_suggestions compares them as text
// with the package's own reference and with the installed specifiers.
std::vector<std::string> suggestions_for(const State& state, const ManifestForm& form,
                                         std::string_view name) {
    std::vector<std::string> local;
    for (const std::string& package : state.packages.index.local()) {
        local.push_back(package_ref_url(state, package));
    }
    std::vector<std::string> installed;
    for (const auto& entry : state.packages.index.installed())
        installed.push_back(entry.specifier);
    return dependency_suggestions(package_ref_url(state, name), form.dependencies, local,
                                  installed);
}

// Picks the body under the tabs from page.manifest_section. Settings leaves the switch and reaches
// the form view at the end, so that view is also what a section without a case of its own would
// show.
Element section_content(const State& state, const PackageEditorState& page,
                        const ManifestForm& form) {
    const BlockLook& look = state.look->blocks;
    switch (page.manifest_section) {
    case ManifestSection::Capabilities:
        return manifest::manifest_capabilities_section(look, form.capabilities);
    case ManifestSection::Network:
        return manifest::manifest_hosts_section(look, form);
    case ManifestSection::Files:
        return manifest::manifest_paths_section(look, form);
    case ManifestSection::System:
        return manifest::manifest_env_section(look, form);
    case ManifestSection::Settings:
        break;
    }
    // The name is used to keep the package out of its own suggestions. manifest_card has already
    // returned when no package is open, so on that path the empty fallback is not taken.
    const std::string name = page.editing_package ? page.editing_package->name : std::string();
    return manifest::manifest_form_view(look, form, suggestions_for(state, form, name),
                                        page.program_version);
}

// Builds the editable form of the manifest card. The version, description and entry fields stand
// above the tabs and stay in view whichever section is chosen. Save can be pressed only while
// manifest_dirty is set and no save is running; Cancel has no such condition, so the form can be
// left at any time.
Element manifest_editor(const State& state, const PackageEditorState& page,
                        const ManifestForm& form) {
    const BlockLook& look = state.look->blocks;
    auto column = element::column<WindowMessage>().spacing(14);
    column.push(blocks::small_text(look, "Edit manifest"));
    column.push(body_text("A structured editor for tarvex.package.json \u2014 what you publish.",
                          look.muted, 12));
    // The version hint comes and goes as the version is typed: its place is kept either way,
    // so the fields under it never move under the pointer.
    constexpr double kHintHeight = 16;
    using manifest::ManifestField;
    // Makes the input callback for one field. The inner lambda takes `field` by value because the
    // widget calls it later, after this function has returned; a reference to the parameter would
    // dangle by then.
    const auto on_field = [](ManifestField field) {
        return [field](std::string text) {
            return edited(manifest::edit::ManifestFieldChanged{field, std::move(text)});
        };
    };
    // This drives the amber hint and nothing else here: an unfinished version such as "1.2" does
    // not lock Save. The version is checked again in publish_blocker, which is what holds back a
    // publish.
    const bool invalid_version =
        !manifest::field_accepts(ManifestField::Version, field_text(form, ManifestField::Version));
    column.push(
        element::column<WindowMessage>(
            {manifest::manifest_labeled_field(look, "Version",
                                              top_field(look, "e.g. 1.0.0",
                                                        field_text(form, ManifestField::Version),
                                                        "manifest-version")
                                                  .on_input(on_field(ManifestField::Version))),
             element::container<WindowMessage>(
                 invalid_version
                     ? Element(body_text("Not a valid semver version yet \u2014 required before "
                                         "you can publish (e.g. 1.2.3).",
                                         manifest::kHintAmber, 11)
                                   .id("manifest-version-hint"))
                     : Element(element::space(element::shrink, element::fixed(0))))
                 .height(element::fixed(kHintHeight))})
            .spacing(2));
    column.push(manifest::manifest_labeled_field(
        look, "Description",
        top_field(look, "What this package does (shown in Discover)",
                  field_text(form, ManifestField::Description), "manifest-description")
            .on_input(on_field(ManifestField::Description))));
    column.push(manifest::manifest_labeled_field(
        look, "Entry",
        top_field(look, "index.ts", field_text(form, ManifestField::Entry), "manifest-entry")
            .on_input(on_field(ManifestField::Entry))));
    auto tabs = element::row<WindowMessage>().spacing(4);
    // Counts are worked out again on each build of the view from the form, so there is no stored
    // number to keep in step with the lists.
    for (const Tab& tab : kTabs) {
        tabs.push(manifest::manifest_section_tab(look, page.manifest_section, tab.section,
                                                 std::string(tab.label), tab.counted,
                                                 tab_count(form, tab.section)));
    }
    column.push(tabs);
    column.push(section_content(state, page, form));
    auto bar = element::row<WindowMessage>().spacing(12).align_y(element::Alignment::Center);
    // The same flag shows this mark, unlocks Save and makes publish_hold refuse a publish, so the
    // three agree as long as the page's update keeps manifest_dirty right.
    if (page.manifest_dirty) {
        bar.push(body_text("\u25cf", accent_light(look), 9));
        bar.push(body_text("Unsaved changes", look.muted));
    }
    bar.push(element::horizontal_space());
    bar.push(action_button("Cancel", "manifest-cancel",
                           WindowMessage(PackageEditor{CancelManifestPressed{}}),
                           look.styles.secondary));
    // A running save is not started twice.
    bar.push(
        action_button("Save manifest", "manifest-save",
                      WindowMessage(PackageEditor{SaveManifestPressed{}}), look.styles.primary)
            .on_press_maybe(page.manifest_dirty && !page.saving_form
                                ? std::optional<WindowMessage>(PackageEditor{SaveManifestPressed{}})
                                : std::nullopt));
    column.push(bar);
    // Under the save bar, where it moves no field; the next edit clears it.
    if (form.error) {
        column.push(
            element::container<WindowMessage>(
                element::row<WindowMessage>({icon(kWarningGlyph, 13).color(look.theme.danger),
                                             body_text(*form.error, look.theme.danger)})
                    .spacing(8))
                .id("manifest-error")
                .width(element::fill)
                .padding(element::Padding::axes(8, 12))
                .style(look.error_banner));
    }
    return column;
}

// One entry of the file list. The path goes out in a Navigate message and not a plain
// PackageEditor one, because opening another file replaces the editor's content and has to pass
// the unsaved-edits guard first.
Element file_tab(const BlockLook& look, std::string path, bool selected) {
    // The id and the message are built before `path` is moved into the button. Moving it first
    // would leave both with a moved-from string.
    std::string id = "package-file-" + path;
    auto open = WindowMessage(Navigate{SelectPackageFile{path}});
    return package_page::icon_tab_button(look, std::move(path), selected, std::move(open),
                                         std::move(id));
}

// Requires an open package, since it reads page.editing_package without a test; files_area makes
// that check before calling. The list scrolls within a fixed height, so a package with many files
// does not stretch the page.
Element files_sidebar(const State& state, const PackageEditorState& page) {
    const BlockLook& look = state.look->blocks;
    const auto& package = *page.editing_package;
    auto column = element::column<WindowMessage>().spacing(2);
    column.push(element::row<WindowMessage>(
                    {blocks::small_text(look, "Source"), element::horizontal_space(),
                     element::button<WindowMessage>(element::text("Show in file manager").size(11))
                         .id("package-folder-open")
                         .padding(element::Padding::axes(5, 10))
                         .style(look.styles.subtle)
                         .on_press(WindowMessage(PackageEditor{PackageFolderOpenPressed{}}))})
                    .align_y(element::Alignment::Center));
    // No selected file means the README is the one on show, so its tab is marked exactly when
    // package_selected_file is unset. A package without a README gets no such entry.
    if (package.readme) column.push(file_tab(look, "README.md", !page.package_selected_file));
    for (const auto& file : package.files) {
        // Comparing the optional with a path is false while it is unset, so no file entry is
        // marked while the README is shown.
        column.push(file_tab(look, file.path, page.package_selected_file == file.path));
    }
    return element::container<WindowMessage>(element::scrollable<WindowMessage>(column)
                                                 .height(element::fixed(kFilesHeight))
                                                 .style(look.styles.scrollable))
        .width(element::fixed(220));
}

// Shows one of three things, tested in this order: the editor when a file is selected, else the
// rendered README, else a line asking for a choice. The order matters, because the README may stay
// loaded while a file is open and must not cover the editor.
Element files_content(const State& state, const PackageEditorState& page) {
    const BlockLook& look = state.look->blocks;
    Element content;
    if (page.package_selected_file) {
        content =
            element::column<WindowMessage>(
                {element::text_editor<WindowMessage>(page.package_file_content)
                     .id("package-file-editor")
                     .font(element::Font::with_family(std::string(metrics::kMonoFontFamily)))
                     .padding(5)
                     .height(element::fixed(300))
                     .highlight(highlight_extension(*page.package_selected_file))
                     .style(look.styles.text_editor)
                     .scrollbar_style(look.styles.scrollable)
                     .on_action([](tarvex_toolkit::editor::Action action) {
                         // Typing, cursor moves and other editor actions come through this one
                         // message. The view does not change the text itself: the page's update
                         // applies the action to package_file_content, and marks_unsaved tells
                         // which messages count as edits.
                         return WindowMessage(PackageEditor{FileEditorAction{std::move(action)}});
                     }),
                 element::row<WindowMessage>(
                     {element::horizontal_space(),
                      element::button<WindowMessage>(element::text("Save").size(12))
                          .id("package-file-save")
                          .padding(element::Padding::axes(5, 10))
                          .style(look.styles.primary)
                          .on_press_maybe(page.file_saving
                                              ? std::nullopt
                                              : std::optional<WindowMessage>(
                                                    PackageEditor{PackageFileSavePressed{}}))})})
                .spacing(6);
    } else if (page.package_readme) {
        // The README is for reading here and cannot be edited in this pane. A clicked link becomes
        // an OpenLink message, so the window decides how to open it.
        content =
            element::scrollable<WindowMessage>(
                tarvex_toolkit::markdown::view<WindowMessage>(
                    *page.package_readme, tarvex_toolkit::markdown::Settings::with_text_size(13),
                    blocks::reading_markdown_style(),
                    [](std::string url) { return WindowMessage(OpenLink{std::move(url)}); }))
                .height(element::fixed(340))
                .style(look.styles.scrollable);
    } else {
        content = element::container<WindowMessage>(body_text("Select a file to edit.", look.muted))
                      .padding(10);
    }
    return element::container<WindowMessage>(content)
        .width(element::fill)
        .padding(6)
        .style(look.styles.panel);
}

// `press` carries both the action and whether there is one: an empty optional leaves the button in
// its place without a press. Callers pass the result of unless_running or unless_switching
// straight in, which keeps the layout the same while a change runs.
element::Button<WindowMessage> small_button(std::string label, std::string id,
                                            element::Shared<element::ButtonStyle> style,
                                            std::optional<WindowMessage> press) {
    return element::button<WindowMessage>(element::text(std::move(label)).size(12))
        .id(std::move(id))
        .padding(element::Padding::axes(5, 10))
        .style(std::move(style))
        .on_press_maybe(std::move(press));
}

// Gives the message for a button that changes the package's folder, or nothing while such a change
// is running. Rename and delete share the one flag, so a delete cannot be confirmed from its
// button halfway through a rename, when the folder's name is in doubt.
std::optional<WindowMessage> unless_running(const PackageEditorState& page,
                                            package_editor::Message message) {
    if (page.folder_change_running) return std::nullopt;
    return WindowMessage(PackageEditor{std::move(message)});
}

// package_rename_text is both the typed text and the switch between the two forms. Unset shows the
// Rename button; set shows the field, even when the text is empty, so clearing the field does not
// close it.
Element rename_control(const BlockLook& look, const PackageEditorState& page) {
    if (!page.package_rename_text) {
        return element::row<WindowMessage>(
            {small_button("Rename", "package-rename", look.styles.subtle,
                          unless_running(page, PackageRenamePressed{}))});
    }
    // Cancel does not go through unless_running, because it changes nothing on disk and should
    // work while a folder change is under way.
    return element::row<WindowMessage>(
               {element::text_input<WindowMessage>("new name", *page.package_rename_text)
                    .id("package-rename-name")
                    .style(look.styles.text_input)
                    .width(element::fixed(220))
                    .on_input([](std::string text) {
                        return WindowMessage(PackageEditor{PackageRenameEdited{std::move(text)}});
                    })
                    .on_submit(WindowMessage(PackageEditor{PackageRenameSubmitted{}})),
                small_button("Save name", "package-rename-save", look.styles.primary,
                             unless_running(page, PackageRenameSubmitted{})),
                small_button("Cancel", "package-rename-cancel", look.styles.secondary,
                             WindowMessage(PackageEditor{PackageRenameCancelled{}}))})
        .spacing(8)
        .align_y(element::Alignment::Center);
}

// Deleting takes two presses: the first only asks, and the second, labelled Delete, sends the
// confirmed message. That second press alone goes through unless_running, as the first one does
// not touch the folder.
Element delete_control(const BlockLook& look, const PackageEditorState& page) {
    if (!page.package_delete_confirm) {
        return element::row<WindowMessage>(
            {element::horizontal_space(),
             small_button("Delete package\u2026", "package-delete", look.styles.secondary,
                          WindowMessage(PackageEditor{PackageDeletePressed{}}))});
    }
    return element::row<WindowMessage>(
               {body_text("Delete this package and all its files?", look.text, 12),
                element::horizontal_space(),
                small_button("Cancel", "package-delete-cancel", look.styles.secondary,
                             WindowMessage(PackageEditor{PackageDeleteCancelled{}})),
                small_button("Delete", "package-delete-confirm", look.styles.secondary,
                             unless_running(page, PackageDeleteConfirmed{}))})
        .spacing(8)
        .align_y(element::Alignment::Center);
}

// The package runs when it is enabled or a needed package requires it; the switch of one
// that runs only because it is required shows that and is locked.
Element enable_row(const State& state, const std::string& reference) {
    const BlockLook& look = state.look->blocks;
    const auto& index = state.packages.index.requirements();
    // Locked means that some needed package depends on this one. If A is enabled and requires B,
    // then B's switch shows on and locked even when B was not enabled itself, and turning A off is
    // what releases it.
    const bool locked = !package_index::package_has_no_needed_dependents(index, reference);
    std::optional<WindowMessage> toggle;
    // The toggle is withheld in two cases: the lock above, and a set setting_enabled, so a second
    // press is not sent on top of the first. The message names the package by full reference, the
    // key the requirements index is asked with.
    if (!locked && !state.package_settings.setting_enabled) {
        toggle = WindowMessage(PackageSettings{TogglePackageEnabled{reference}});
    }
    // The switch says its own state; the label names what it switches, so the two never
    // disagree.
    return element::row<WindowMessage>(
               {body_text("Load in this server's sessions", look.text, 13),
                element::horizontal_space(),
                blocks::enabled_switch<WindowMessage>(
                    look, package_index::package_is_needed(index, reference),
                    locked ? blocks::SwitchLock::Locked : blocks::SwitchLock::Unlocked, toggle,
                    "package-enabled")})
        .align_y(element::Alignment::Center);
}

// The section's boxes: a card's look with the page's padding.
element::Container<WindowMessage> sandbox_card(const BlockLook& look, Element content) {
    // Returned as a container and not as an Element, so that callers can still chain an id onto
    // the card.
    return element::container<WindowMessage>(std::move(content))
        .width(element::fill)
        .padding(12)
        .style(look.tinted_card);
}

// Only the sign is in the danger colour. The words keep the normal text colour, so the line stays
// as readable as the text around it.
Element warning_line(const BlockLook& look, std::string text) {
    return element::row<WindowMessage>({body_text("\u26a0", look.theme.danger, 14),
                                        body_text(std::move(text), look.text, 14)})
        .spacing(8);
}

// The counterpart of unless_running for the sandbox switch. It watches a flag of its own, so a
// rename in progress does not lock the sandbox buttons, nor the other way round.
std::optional<WindowMessage> unless_switching(const PackageEditorState& page,
                                              package_editor::Message message) {
    if (page.sandbox_change_running) return std::nullopt;
    return WindowMessage(PackageEditor{std::move(message)});
}

// Shown in place of the manifest's permission list while the package runs with full access, since
// those permissions do not limit it then. The way back sends the wanted state, false, and needs no
// confirmation because it reduces what the package may do.
Element unsandboxed_card(const BlockLook& look, const PackageEditorState& page) {
    return element::column<WindowMessage>(
               {sandbox_card(look,
                             element::column<WindowMessage>(
                                 {warning_line(look, "Developing unsandboxed \u2014 full access"),
                                  body_text("Runs on your main isolate with full access to "
                                            "your computer, as if you wrote it. Return it "
                                            "to the manifest sandbox to test what "
                                            "installers get.",
                                            look.muted, 12)})
                                 .spacing(6))
                    .id("package-sandbox-unsandboxed"),
                element::row<WindowMessage>(
                    {element::horizontal_space(),
                     small_button("Use manifest sandbox", "package-sandbox-return",
                                  look.styles.secondary,
                                  unless_switching(page, UnsandboxedDevelopmentChanged{false}))})})
        .spacing(8);
}

// Giving full access takes two steps. The plain row sends UnsandboxedDevelopmentPressed; once
// unsandboxed_confirm is set this builds the warning card instead, and its confirm button is the
// one that sends UnsandboxedDevelopmentChanged with true.
Element unsandboxed_offer(const BlockLook& look, const PackageEditorState& page) {
    if (page.unsandboxed_confirm) {
        return sandbox_card(
                   look,
                   element::column<WindowMessage>(
                       {warning_line(look, "Develop this package unsandboxed?"),
                        body_text("It will run with FULL access to your computer, on your main "
                                  "isolate, sharing state with your own scripts \u2014 ignoring "
                                  "its manifest's permissions. Use this only for capabilities a "
                                  "sandbox can't grant (e.g. ffi/run) while developing.",
                                  look.text, 12),
                        element::row<WindowMessage>(
                            {element::horizontal_space(),
                             small_button(
                                 "Cancel", "package-sandbox-cancel", look.styles.secondary,
                                 WindowMessage(PackageEditor{UnsandboxedDevelopmentCancelled{}})),
                             small_button(
                                 "Develop unsandboxed", "package-sandbox-confirm",
                                 look.styles.primary,
                                 unless_switching(page, UnsandboxedDevelopmentChanged{true}))})
                            .spacing(8)})
                       .spacing(10))
            .id("package-sandbox-confirmation");
    }
    return element::row<WindowMessage>(
               {element::column<WindowMessage>(
                    {body_text("Develop unsandboxed (advanced)", look.text, 13),
                     body_text("Run it on your main isolate with full access (and inspector "
                               "debugging), ignoring the manifest sandbox.",
                               look.muted, 11)})
                    .spacing(2),
                element::horizontal_space(),
                small_button("Develop unsandboxed\u2026", "package-sandbox-offer",
                             look.styles.secondary,
                             unless_switching(page, UnsandboxedDevelopmentPressed{}))})
        .align_y(element::Alignment::Center);
}

// The first version, in the service's order, that is neither yanked nor deleted.
const tarvex_records::script_packages::VersionListItem*
latest_version(std::span<const tarvex_records::script_packages::VersionListItem> published) {
    // Relies on the list's order and compares no version numbers. Given 2.0.0 deleted, 1.9.0
    // yanked and 1.8.0, the result is 1.8.0. The pointer refers into the caller's list, so it is
    // valid only while that list is unchanged, and it is null when no version qualifies.
    const auto latest = std::ranges::find_if(
        published, [](const auto& item) { return !item.yanked && !item.deleted; });
    return latest == published.end() ? nullptr : &*latest;
}

} // namespace

// Finds the extension that picks the editor's highlighting, with "ts" as the fallback. The name is
// cut off first, so that a dot in a folder is not taken for an extension: "lib.d/readme" gives
// "ts", not "d/readme". "src/main.test.js" gives "js", as the last dot counts.
std::string highlight_extension(std::string_view path) {
    // Both separators are accepted, so a path written with backslashes is cut at the right place
    // too.
    const std::size_t cut = path.find_last_of("/\\");
    const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    const std::size_t dot = name.rfind('.');
    // A dot at position 0 marks a hidden file and not an extension, so ".gitignore" falls back to
    // "ts". The name ".." needs a test of its own because its last dot is at position 1 and would
    // otherwise give an empty extension.
    if (name.empty() || name == ".." || dot == std::string_view::npos || dot == 0) return "ts";
    return std::string(name.substr(dot + 1));
}

// Without an open package this is an empty space of no height, and the check also protects
// files_sidebar, which reads the package directly.
Element files_area(const State& state) {
    const PackageEditorState& page = state.package_editor;
    if (!page.editing_package) return element::space(element::shrink, element::fixed(0));
    return element::row<WindowMessage>({files_sidebar(state, page), files_content(state, page)})
        .spacing(12);
}

// The form for a package that does not exist yet, so it draws from NewPackagePage and not from the
// open package's state. The typed name goes out with each change, and CreatePackage carries no
// name: the update has to use the one kept in the page.
Element new_package_view(const State& state, const NewPackagePage& page) {
    const BlockLook& look = state.look->blocks;
    auto column = element::column<WindowMessage>().spacing(16);
    column.push(blocks::page_heading<WindowMessage>(
        look, {.status = std::nullopt,
               .title = "New package",
               .caption = "Author a shareable tarvex:// package",
               .trailing = std::nullopt,
               .action = std::nullopt}));
    // The error stands above the name field, where it is seen next to the input it concerns, and
    // takes no space when there is none.
    if (page.error) {
        column.push(body_text(*page.error, look.theme.danger).id("automations-new-package-error"));
    }
    column.push(element::row<WindowMessage>(
                    {element::container<WindowMessage>(body_text("Name", look.muted))
                         .width(element::fixed(92)),
                     element::text_input<WindowMessage>("e.g. mySpellTriggers", page.name)
                         .id("automations-new-package-name")
                         .style(look.styles.text_input)
                         .padding(5)
                         .on_input([](std::string text) {
                             return WindowMessage(
                                 PackageEditor{NewPackageNameChanged{std::move(text)}});
                         })})
                    .spacing(12)
                    .align_y(element::Alignment::Center));
    column.push(body_text("A package is sort-of a small program. It can contain aliases, triggers, "
                          "hotkeys, and scripts that run in the background. It can also include "
                          "modules and assets that other packages can use.",
                          look.muted, 12));
    column.push(element::row<WindowMessage>(
                    {element::horizontal_space(),
                     action_button("Discard", "automations-new-package-discard",
                                   Editing{DiscardEdits{}}, look.styles.secondary),
                     action_button("Create package", "automations-new-package-create",
                                   PackageEditor{CreatePackage{}}, look.styles.primary)})
                    .spacing(12)
                    .align_y(element::Alignment::Center));
    return blocks::page_container(column);
}

// Says why a version cannot be published, or nothing when it can. The steps depend on their order:
// the text must parse before its parts can be looked at, and build metadata is refused before the
// comparison, so the canonical text compared below has no "+" suffix.
std::optional<PublishBlocker>
publish_blocker(std::string_view version,
                std::span<const tarvex_records::script_packages::VersionListItem> published) {
    const auto parsed = tarvex_platform::semver::parse(version);
    if (!parsed) {
        return PublishBlocker{.already_published = false,
                              .message = "\u201c" + std::string(version) +
                                         "\u201d is not a valid semver version (e.g. 1.2.3). "
                                         "Edit the version in the Manifest section above."};
    }
    // A version like "1.2.0+linux" parses as valid semver but is still refused here, so being
    // valid is not enough to publish.
    if (!parsed->build.empty()) {
        return PublishBlocker{
            .already_published = false,
            .message = "Version must not include build metadata (drop the +\u2026 suffix)."};
    }
    const std::string canonical = tarvex_platform::semver::to_string(*parsed);
    // Yanked and deleted versions are compared as well, because a number stays used once it has
    // been published. A prerelease is a different version: with 1.2.0 published, "1.2.0-beta.1"
    // does not match.
    if (std::ranges::any_of(published,
                            [&](const auto& item) { return item.version == canonical; })) {
        // The message is left empty on purpose: publish_hold chooses the wording for this case, as
        // it depends on whether the version is also the latest one.
        return PublishBlocker{.already_published = true, .message = {}};
    }
    return std::nullopt;
}

// The form's version wins while a form exists, even before it is saved, so the heading and the
// figure follow the typing. Without a form the saved manifest's version is used, and with no open
// package the text is empty.
std::string page_version_text(const PackageEditorState& page) {
    if (page.manifest_form) return trimmed_text(page.manifest_form->version);
    return page.editing_package ? page.editing_package->manifest.version : std::string();
}

// Takes the two inputs from the window state, so the view and code that holds only the page's
// state share one set of rules through the overload below.
std::optional<PublishHold> publish_hold(const State& state) {
    return publish_hold(state.package_editor, state.unsaved_changes);
}

// Finds the first reason to hold back a publish, or nothing when it may go ahead. Unsaved manifest
// edits come first, since the version judged further down may come from the form and must match
// what is on disk. Tones rank the reason: Danger for a version that cannot be published as
// written, Warning for something to settle first, Note for plain news.
std::optional<PublishHold> publish_hold(const PackageEditorState& page, bool unsaved_changes) {
    if (page.manifest_dirty) {
        return PublishHold{.text = "Save your manifest changes before publishing.",
                           .tone = HoldTone::Warning};
    }
    // The publish reads the files from disk: edits still in the editor would not go.
    if (unsaved_changes && page.package_selected_file) {
        return PublishHold{.text = "Save your file changes before publishing.",
                           .tone = HoldTone::Warning};
    }
    const std::string version = page_version_text(page);
    auto blocker = publish_blocker(version, page.published_versions);
    if (!blocker) return std::nullopt;
    if (!blocker->already_published) {
        return PublishHold{.text = std::move(blocker->message), .tone = HoldTone::Danger};
    }
    // Right after a publish the version is the latest one: that is news, not a warning. An
    // already published version parsed, so it has its canonical text.
    const auto* latest = latest_version(page.published_versions);
    const auto parsed = tarvex_platform::semver::parse(version);
    // Both sides are compared in canonical form. With 1.3.0 and 1.2.0 published in that order,
    // 1.3.0 gives the note, 1.2.0 falls to the warning below, and 1.4.0 has already returned with
    // no hold. If 1.3.0 was deleted it is not the latest any more, so entering it again gives the
    // warning.
    if (latest && parsed && latest->version == tarvex_platform::semver::to_string(*parsed)) {
        return PublishHold{.text = "v" + version +
                                   " is the latest published version. Raise the version in the "
                                   "manifest to publish an update.",
                           .tone = HoldTone::Note};
    }
    return PublishHold{.text = "v" + version +
                               " is already published. Version numbers can\u2019t be reused.",
                       .tone = HoldTone::Warning};
}

// The button and the hint under it come from the same publish_hold result, so a button locked by a
// hold has its reason written below it.
Element publish_section(const State& state) {
    const PackageEditorState& page = state.package_editor;
    const BlockLook& look = state.look->blocks;
    const auto hold = publish_hold(state);
    // An open package, no publish already running and no hold are all needed. The running check
    // keeps a second press from starting another publish of the same version.
    const bool can_press = page.editing_package && !page.package_publishing && !hold;
    auto column = element::column<WindowMessage>().spacing(6);
    column.push(element::row<WindowMessage>(
        {element::horizontal_space(),
         element::button<WindowMessage>(
             element::row<WindowMessage>(
                 {icon(kPublishGlyph, 13), element::text("Publish").size(13)})
                 .spacing(6)
                 .align_y(element::Alignment::Center))
             .id("package-publish")
             .padding(element::Padding::axes(5, 10))
             .style(look.styles.primary)
             .on_press_maybe(
                 can_press ? std::optional<WindowMessage>(PackageEditor{PackagePublishPressed{}})
                           : std::nullopt)}));
    // The hint is hidden while a publish runs: the lock then comes from the publish itself, and
    // advice about the version would be misleading.
    if (hold && !page.package_publishing) {
        const element::Color tone = hold->tone == HoldTone::Danger    ? look.theme.danger
                                    : hold->tone == HoldTone::Warning ? manifest::kHintAmber
                                                                      : look.muted;
        column.push(body_text(hold->text, tone, 12).id("package-publish-hint"));
    }
    return column;
}

// Lists the published versions in the order they were received, with the buttons each state
// allows. A version goes from published to yanked to deleted; yanking can be undone here, while a
// deleted row offers nothing more.
Element versions_section(const State& state) {
    const PackageEditorState& page = state.package_editor;
    const BlockLook& look = state.look->blocks;
    auto column = element::column<WindowMessage>().spacing(4);
    column.push(blocks::small_text(look, "Published versions"));
    if (page.published_versions.empty()) {
        column.push(body_text("No published versions yet.", look.muted, 12));
    }
    const auto* latest = latest_version(page.published_versions);
    for (auto entry = page.published_versions.begin(); entry != page.published_versions.end();
         ++entry) {
        const std::string id = "package-version-" + entry->version;
        // A deleted version keeps its line, which shows that its number is used up, but it gets no
        // buttons and skips the rest of the loop body.
        if (entry->deleted) {
            column.push(
                element::row<WindowMessage>({body_text("v" + entry->version, look.faint, 13),
                                             body_text("deleted", look.faint, 11)})
                    .id(id)
                    .spacing(8));
            continue;
        }
        auto label = element::row<WindowMessage>().spacing(8).align_y(element::Alignment::Center);
        label.push(body_text("v" + entry->version, look.text, 13));
        // Compares addresses and not version text. This works because latest_version was given
        // this same list; a copy of the list would never match.
        if (&*entry == latest) label.push(blocks::caption_text<WindowMessage>(look, "latest"));
        if (entry->yanked) label.push(body_text("yanked", look.faint, 11));
        auto row =
            element::row<WindowMessage>().id(id).spacing(8).align_y(element::Alignment::Center);
        row.push(label);
        row.push(element::horizontal_space());
        // A change waits for the one before it: two presses would send it twice.
        const auto unless_changing = [&](package_editor::Message message) {
            // package_id is needed as well as a free slot, since a cloud change has to name the
            // package on the service. The lambda captures by reference, which is fine because it
            // is called within the same pass of the loop and not kept.
            return page.cloud_change_running || !page.package_id
                       ? std::nullopt
                       : std::optional<WindowMessage>(PackageEditor{std::move(message)});
        };
        // The message carries the wanted state and not a request to flip it: a yanked version
        // sends yanked = false. Receiving it twice therefore asks for the same result, where a
        // flip would undo itself.
        row.push(element::button<WindowMessage>(
                     element::text(entry->yanked ? "Unyank" : "Yank").size(11))
                     .id(id + "-yank")
                     .padding(element::Padding::axes(5, 10))
                     .style(look.styles.secondary)
                     .on_press_maybe(unless_changing(
                         VersionYankChanged{.version = entry->version, .yanked = !entry->yanked})));
        // Delete appears on yanked versions alone, so a version in normal use has to be yanked
        // before it can be deleted from this page.
        if (entry->yanked) {
            // The theme's danger red is too dark to read on the button's own fill.
            row.push(element::button<WindowMessage>(element::text("Delete").size(11).color(
                                                        look.theme.danger.lighten(kToWhite)))
                         .id(id + "-delete")
                         .padding(element::Padding::axes(5, 10))
                         .style(look.styles.secondary)
                         .on_press_maybe(unless_changing(VersionDeletePressed{entry->version})));
        }
        column.push(row);
    }
    column.push(body_text(
        "Yank prevents new installs without forcefully removing it from existing installs.",
        look.faint, 11));
    return column;
}

// Has three stages: an unpublished package gets a hint, a public one gets the visibility card
// alone, and a private one gets the card and the friend list. The visibility button and the Share
// buttons watch the same cloud_change_running flag as the version buttons, so one cloud change at
// a time is sent from these controls.
Element sharing_section(const State& state) {
    const PackageEditorState& page = state.package_editor;
    const BlockLook& look = state.look->blocks;
    auto column = element::column<WindowMessage>().spacing(10);
    column.push(blocks::small_text(look, "Sharing"));
    // No package_id means the service does not know the package yet, so there is nothing to set a
    // visibility or a grant on.
    if (!page.package_id) {
        column.push(
            body_text("Publish this package first, then share it from here.", look.muted, 12)
                .id("package-sharing-unpublished"));
        return column;
    }
    const bool changing = page.cloud_change_running;
    column.push(
        element::container<WindowMessage>(
            element::row<WindowMessage>(
                {element::column<WindowMessage>(
                     {body_text(page.package_public ? "Public" : "Private", look.text, 13),
                      body_text(page.package_public
                                    ? "Anyone can discover and install it."
                                    : "Only friends you share it with can install it.",
                                look.muted, 11)})
                     .spacing(2),
                 element::horizontal_space(),
                 small_button(page.package_public ? "Make private" : "Make public",
                              "package-visibility", look.styles.secondary,
                              changing ? std::nullopt
                                       : std::optional<WindowMessage>(PackageEditor{
                                             PackageVisibilityChanged{!page.package_public}}))})
                .spacing(8)
                .align_y(element::Alignment::Center))
            .id("package-visibility-card")
            .width(element::fill)
            .padding(12)
            .style(look.tinted_card));
    // Everyone can install a public package, so sharing with single friends would add nothing and
    // the list is left out.
    if (page.package_public) return column;
    namespace picker = components::share_picker;
    const picker::PickerLook picker_look{.styles = look.styles, .theme = look.theme};
    auto friends = element::column<WindowMessage>().spacing(4);
    if (page.package_friends.empty()) {
        friends.push(body_text("No friends found.", look.muted, 12));
    }
    // Set when at least one friend passes the filter. It separates a filter that matches nobody
    // from an account without friends, which has its own line above.
    bool any = false;
    for (const auto& friend_view : page.package_friends) {
        if (!picker::friend_matches_filter(friend_view, page.friend_filter)) continue;
        any = true;
        bool own = false;
        bool everyone = false;
        // All grants are looked at, because a friend can be covered in two ways at once: by a
        // grant in their own name and by one for all friends. grantee_id is tested first since a
        // grant may carry none.
        for (const auto& grant : page.package_grants) {
            own = own || (grant.grantee_id && *grant.grantee_id == friend_view.user_id);
            everyone = everyone || grant.all_friends;
        }
        // A friend reached only through an all-friends grant has nothing of their own to
        // withdraw, and a press would add a second grant.
        const bool shared = own || everyone;
        std::optional<WindowMessage> press;
        // With no grant the press shares, and with a grant of their own it withdraws. With both
        // kinds the press is still offered, as there is an own grant to withdraw, and the friend
        // stays "Shared" afterwards through the all-friends grant.
        if (!changing && (own || !everyone)) {
            press = WindowMessage(PackageEditor{FriendSharePressed{friend_view.user_id}});
        }
        friends.push(element::row<WindowMessage>(
                         {icon(kFriendGlyph, 13).color(look.muted),
                          body_text(friend_view.nickname.value_or("unknown"), look.text, 13),
                          element::horizontal_space(),
                          small_button(shared ? "\u2713 Shared" : "Share",
                                       "package-share-" +
                                           tarvex_platform::uuid::format_uuid(friend_view.user_id),
                                       look.styles.secondary, std::move(press))})
                         .spacing(8)
                         .align_y(element::Alignment::Center));
    }
    if (!page.package_friends.empty() && !any) {
        friends.push(body_text("No friends match the filter.", look.muted, 12));
    }
    if (!page.package_friends.empty()) {
        column.push(picker::filter_input<WindowMessage>(
            picker_look, page.friend_filter, "filter by handle", "package-share-filter",
            [](std::string text) {
                return WindowMessage(PackageEditor{FriendFilterChanged{std::move(text)}});
            }));
    }
    // The page scrolls as a whole: the list gets a height of its own to scroll within.
    const std::size_t rows = std::max<std::size_t>(1, page.package_friends.size());
    // Rows are counted over all friends and not over the filtered ones, so the list keeps its
    // height while a filter is typed. An empty list counts as one row for its message: 0 friends
    // give 32, 4 give 128, and 7 or more give 220.
    const double height = std::min(kFriendListHeight, static_cast<double>(rows) * kFriendRowHeight);
    column.push(element::container<WindowMessage>(
                    picker::scrolled<WindowMessage>(picker_look, friends.width(element::fill),
                                                    kFriendListHeight))
                    .width(element::fill)
                    .height(element::fixed(height)));
    // The outcome of the last share stands under the list, outside its scrolled part, so it is
    // seen whatever the scroll position.
    if (!page.grant_results.empty()) {
        column.push(picker::share_result_lines<WindowMessage>(picker_look, page.grant_results));
    }
    return column;
}

namespace {

std::string ref_url(const tarvex_cloud::account::client::CloudAccountHandle& cloud,
                    const tarvex_cloud::account::records::CloudAccountSnapshot& account,
                    std::string_view name) {
    std::optional<std::string> nickname;
    // The nickname is read only with a client present: an account snapshot alone is not enough to
    // put a name into the reference.
    if (cloud.client) nickname = tarvex_cloud::account::records::cloud_account_nickname(account);
    return "tarvex://" + (nickname && !nickname->empty() ? *nickname : std::string("local")) + "/" +
           std::string(name);
}

} // namespace

// state.account is dereferenced without a test, so it must be set before a view that needs
// references is built.
std::string package_ref_url(const State& state, std::string_view name) {
    return ref_url(state.cloud, *state.account, name);
}

std::string package_ref_url(const AutomationsContext& context, std::string_view name) {
    return ref_url(context.cloud, context.account, name);
}

// Merges local and installed references into one sorted list without duplicates, leaving out the
// package itself and what it already depends on. With local {b, a}, installed {a, c} and a
// dependency on c, the candidates are b, a, a, and the result is {a, b}.
std::vector<std::string> dependency_suggestions(std::string_view own,
                                                std::span<const std::string> dependencies,
                                                std::span<const std::string> local_references,
                                                std::span<const std::string> installed_specifiers) {
    std::vector<std::string> candidates;
    const auto offer = [&](const std::string& reference) {
        if (reference == own || manifest::manifest_list_has_package(dependencies, reference)) {
            return;
        }
        candidates.push_back(reference);
    };
    std::ranges::for_each(local_references, offer);
    std::ranges::for_each(installed_specifiers, offer);
    // Sorting has to come before unique, which removes only equal neighbours. Duplicates do occur:
    // a local package under unsandboxed development also has an installed entry with the same
    // reference.
    std::ranges::sort(candidates);
    const auto [first, last] = std::ranges::unique(candidates);
    candidates.erase(first, last);
    return candidates;
}

// Shows the saved manifest as a summary, or the form while it is being edited. When editing is on
// but the form is not there yet, the whole card is left out, so no empty panel is drawn.
Element manifest_card(const State& state) {
    const PackageEditorState& page = state.package_editor;
    const BlockLook& look = state.look->blocks;
    if (!page.editing_package) return element::space(element::shrink, element::fixed(0));
    Element content;
    if (!page.manifest_editing) {
        content = manifest::manifest_summary_view(look, page.editing_package->manifest);
    } else if (page.manifest_form) {
        content = manifest_editor(state, page, *page.manifest_form);
    } else {
        return element::space(element::shrink, element::fixed(0));
    }
    return element::container<WindowMessage>(content)
        .id("manifest-card")
        .width(element::fill)
        .padding(16)
        .style(look.styles.panel);
}

bool develops_unsandboxed(const State& state) {
    return develops_unsandboxed(state.package_editor, context_of(state));
}

// A package is developed unsandboxed when the installed list has an entry with its exact reference
// and that entry is marked trusted. No entry, or one without the mark, means the manifest sandbox
// applies. The state is looked up each time and not stored in the page, so it follows the
// installed list.
bool develops_unsandboxed(const PackageEditorState& page, const AutomationsContext& context) {
    if (!page.editing_package) return false;
    const std::string reference = package_ref_url(context, page.editing_package->name);
    const auto entry =
        std::ranges::find(context.packages.installed(), reference,
                          &tarvex_records::script_packages::LockedPackage::specifier);
    return entry != context.packages.installed().end() && entry->trusted;
}

// Tells what the package may do when it runs. The unsandboxed case returns early, so the
// full-access card and the permission list are not shown together.
Element sandbox_section(const State& state) {
    const PackageEditorState& page = state.package_editor;
    const BlockLook& look = state.look->blocks;
    auto column = element::column<WindowMessage>().spacing(8);
    column.push(blocks::small_text(look, "Sandbox"));
    if (!page.editing_package) return column;
    if (develops_unsandboxed(state)) {
        column.push(unsandboxed_card(look, page));
        return column;
    }
    // What the saved manifest grants: edits in the form count once they are saved.
    auto inside = element::column<WindowMessage>().spacing(6);
    inside.push(body_text("Runs sandboxed against this package\u2019s manifest", look.text, 14));
    inside.push(install::capability_lines_view(state, page.editing_package->manifest.permissions,
                                               "It can:"));
    inside.push(element::row<WindowMessage>(
        {small_button("Edit capabilities", "package-sandbox-capabilities", look.styles.secondary,
                      WindowMessage(PackageEditor{EditCapabilitiesPressed{}}))}));
    column.push(sandbox_card(look, inside).id("package-sandbox-sandboxed"));
    // The setting hides the offer to leave the sandbox but not the way back: the unsandboxed card
    // was handled above, so a package already running with full access can be returned even with
    // advanced scripting off.
    if (state.advanced_scripting) column.push(unsandboxed_offer(look, page));
    return column;
}

// Lays out the whole page and is built afresh from the state each time. Without an open package it
// shows a loading or empty line and stops there, which is what lets the rest read the package
// directly. Delete comes last, away from the controls in daily use.
Element package_editor_view(const State& state) {
    const PackageEditorState& page = state.package_editor;
    const BlockLook& look = state.look->blocks;
    auto column = element::column<WindowMessage>().spacing(16);
    if (!page.editing_package) {
        column.push(
            body_text(page.loading ? "Loading package\u2026" : "No package selected.", look.text));
        // The status line is shown here as well as on the full page, so a message about the
        // package is not lost when no package is open.
        if (page.package_status_text) {
            column.push(body_text(*page.package_status_text, look.muted, 12).id("package-status"));
        }
        return blocks::page_container(column);
    }
    const auto& package = *page.editing_package;
    // Points into the page's state, or is null when no form exists. The description and the
    // dependency count below use it the same way as page_version_text, so the heading shows the
    // typed values and not a mix of typed and saved ones.
    const ManifestForm* form = page.manifest_form ? &*page.manifest_form : nullptr;
    const std::string version = page_version_text(page);
    const std::string description =
        form ? trimmed_text(form->description) : package.manifest.description;
    // The form's list may hold blank rows, which non_blank leaves out; the saved manifest's
    // entries are counted as they are.
    const std::size_t dependencies =
        form ? non_blank(form->dependencies) : package.manifest.dependencies.size();
    auto top = element::column<WindowMessage>().spacing(16);
    top.push(blocks::page_heading<WindowMessage>(
        look, {.status = std::nullopt,
               .title = package.name,
               .caption = "You own this package \u00b7 v" + version,
               .trailing = blocks::caption_text<WindowMessage>(
                   look, page.package_public ? "Public" : "Private"),
               .action = std::nullopt}));
    if (!description.empty()) top.push(body_text(description, look.muted));
    if (page.package_status_text) {
        top.push(body_text(*page.package_status_text, look.muted, 12).id("package-status"));
    }
    // The enable switch's failure line, which the installed package page shares.
    if (state.packages.page_notice) {
        top.push(body_text(*state.packages.page_notice, look.theme.danger, 12)
                     .id("package-enable-notice"));
    }
    column.push(top);
    column.push(rename_control(look, page));
    column.push(enable_row(state, package_ref_url(state, package.name)));
    // Each figure is what its caption says: the version being edited, the latest one the
    // service holds (none before a publish), and counts whose captions agree with them.
    const auto figure = [&](std::string value, std::string caption) {
        return element::column<WindowMessage>(
                   {element::text(std::move(value)).size(metrics::kPageTitleTextSize),
                    blocks::small_text(look, std::move(caption))})
            .spacing(2);
    };
    auto figures = element::row<WindowMessage>().id("package-figures").spacing(20);
    figures.push(figure("v" + version, "Version"));
    // Without a version that is neither yanked nor deleted there is no figure at all, even if the
    // count beside it is above zero.
    if (const auto* latest = latest_version(page.published_versions)) {
        figures.push(figure("v" + latest->version, "Latest published"));
    }
    // Yanked versions are counted since the service still holds them, and deleted ones are not.
    // Three versions of which one is yanked and one deleted give 2, while the latest published
    // figure takes the remaining normal one.
    const auto kept = static_cast<std::size_t>(std::ranges::count_if(
        page.published_versions, [](const auto& item) { return !item.deleted; }));
    // Until the cloud record answers the count is not known.
    if (!page.share_loading) {
        // One is the singular case; zero takes the plural, as in "0 Versions published", and is
        // shown once loading is done, so it is a known zero.
        figures.push(
            figure(std::to_string(kept), kept == 1 ? "Version published" : "Versions published"));
    }
    // Zero dependencies leave the figure out, unlike the version count, where zero tells that
    // nothing has been published.
    if (dependencies > 0) {
        figures.push(figure(std::to_string(dependencies),
                            dependencies == 1 ? "Dependency" : "Dependencies"));
    }
    column.push(figures);
    column.push(sandbox_section(state));
    column.push(manifest_card(state));
    // The settings view may give nothing back for this package, and then no card and no gap is
    // added to the column.
    if (auto settings =
            package_settings::package_settings_view(state, package_ref_url(state, package.name))) {
        column.push(std::move(*settings));
    }
    column.push(files_area(state));
    column.push(publish_section(state));
    column.push(versions_section(state));
    column.push(sharing_section(state));
    column.push(delete_control(look, page));
    return blocks::page_container(column);
}

} // namespace tarvex_ui::windows::automations::package_editor
