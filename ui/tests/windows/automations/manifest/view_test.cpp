/*
 * Builds parts of the manifest editor from plain data and inspects the resulting element trees,
 * without opening a window. Controls are found by id or text, and what they would send is
 * unwrapped down to the edit inside. Nothing applies those messages: a test that wants a later
 * state changes the form, flags or page itself and builds the view again, since an element shows
 * the data it was built from. Some helpers behind the view, such as the version check and the
 * dependency suggestions, are called directly.
 */
#include "windows/automations/manifest/view.hpp"

#include "element/inspect.hpp"
#include "looks/window_looks.hpp"
#include "windows/automations/package_editor/view.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations::manifest {
namespace {

namespace ui = tarvex_toolkit::element;
namespace script_packages = tarvex_records::script_packages;

// The reference returned points into what `shared` holds. Being static, it is built once and
// outlives the call, so elements may go on using the look.
const blocks::BlockLook& look() {
    static const auto shared = looks::default_design_looks().automations;
    return shared->blocks;
}

// The edit a control's message carries, when it is a `ManifestEdited` of type `E`.
template <typename E> std::optional<E> edit_in(const std::optional<Message>& message) {
    // A message is unwrapped layer by layer: package editor, manifest edit, then the wanted type.
    // A mismatch at one of them gives nullopt, so asserting on the result also checks the kind of
    // edit. The edit is copied out because callers pass temporary messages.
    if (!message) return std::nullopt;
    const auto* section = std::get_if<PackageEditor>(&*message);
    const auto* edited = section ? std::get_if<ManifestEdited>(&section->message) : nullptr;
    const auto* change = edited ? std::get_if<E>(&edited->edit) : nullptr;
    return change ? std::optional<E>(*change) : std::nullopt;
}

// Compares whole texts, not parts of them: looking for "0" does not match "1.2.0".
bool shows(const std::vector<std::string>& texts, std::string_view text) {
    return std::ranges::find(texts, text) != texts.end();
}

TEST(ManifestListEditor, EmptyListsSayNoneAndRowsSendTheirPositionWithTheWholeText) {
    // The add button's glyph is a text of its own; the rest is what the list editor says.
    const auto read = ui::texts(manifest_text_list_editor(look(), ManifestListKind::Read, {}));
    for (std::string_view text :
         {"READABLE PATHS", "$DATA is the package's data dir", "None.", "Add path"}) {
        EXPECT_TRUE(shows(read, text)) << text;
    }
    const auto write = ui::texts(manifest_text_list_editor(look(), ManifestListKind::Write, {}));
    EXPECT_TRUE(shows(write, "WRITABLE PATHS"));
    EXPECT_TRUE(shows(write, "None."));
    // Comparing the two sizes holds the writable list to exactly one text fewer than the readable
    // one, so a hint added to it would fail here.
    EXPECT_EQ(write.size() + 1, read.size());

    // The blank entry keeps its row. "C" is therefore at index 2, and edits reach the right entry
    // of the unfiltered list.
    const std::vector<std::string> env = {" A ", "", "C"};
    const Element view = manifest_text_list_editor(look(), ManifestListKind::Env, env);
    EXPECT_FALSE(shows(ui::texts(view), "None."));
    // The id is made of the list kind's number, 6 for `Env`, and the row position. The text is
    // shown with its spaces.
    EXPECT_EQ(ui::find_by_id(view, "manifest-list-6-0").text(), " A ");
    // Typing sends the complete new text "CD" and not the added letter, so the edit can replace
    // the entry outright.
    const auto typed =
        edit_in<edit::SetListEntry>(ui::find_by_id(view, "manifest-list-6-2").input("CD"));
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->kind, ManifestListKind::Env);
    EXPECT_EQ(typed->index, 2U);
    EXPECT_EQ(typed->text, "CD");
    const auto removed =
        edit_in<edit::RemoveListEntry>(ui::find_by_id(view, "manifest-list-6-0-remove").message());
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->index, 0U);
    EXPECT_TRUE(
        edit_in<edit::AddListEntry>(ui::find_by_id(view, "manifest-add-Add variable").message()));
}

TEST(ManifestSettings, TheLowestVersionLineComparesWithTheRunningProgram) {
    // The running version is 0.4.1, and nullopt means that no line is shown. An equal version is
    // not newer, and "0.4.1-beta" comes before 0.4.1 in semver order, so both stay silent. " 1.2.0
    // " is trimmed before it is compared and quoted.
    const std::pair<std::string_view, std::optional<std::string_view>> kCases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1.2", "Not a version. Must be in semver format, e.g. 0.3.5 (or empty) to save."},
        {"v1.2.0", "Not a version. Must be in semver format, e.g. 0.3.5 (or empty) to save."},
        {"0.4.1", std::nullopt},
        {"0.4.1-beta", std::nullopt},
        {"0.3.9", std::nullopt},
        {" 1.2.0 ", "Newer than this tarvex (0.4.1) \u2014 installing and loading are refused "
                    "below 1.2.0 (your local dev copy stays exempt)."},
    };
    for (const auto& [typed, line] : kCases) {
        EXPECT_EQ(min_version_check(typed, "0.4.1"),
                  line ? std::optional<std::string>(*line) : std::nullopt)
            << typed;
    }
}

TEST(ManifestSettings, ADropdownDefaultOffersTheOptionsWithValuesAndShowsTheTrimmedChoice) {
    ManifestForm form;
    form.params.push_back({.key = "mode",
                           .label = "",
                           .default_text = " b ",
                           .options = {{"a", "A"}, {"b", ""}, {"  ", "blank"}},
                           .columns = {},
                           .param_type = ParamType::Dropdown});
    const auto choices = default_choices(form.params[0].options);
    // Three options give three choices: the entry for no default comes first, "a" and "b" follow,
    // and the option with the blank value is left out. "b" has no label, so its value is shown.
    ASSERT_EQ(choices.size(), 3U);
    EXPECT_EQ(choices[1].label, "A");
    EXPECT_EQ(choices[2].label, "b");

    Element view = manifest_form_view(look(), form, {}, "0.4.1");
    const auto pick = ui::find_by_id(view, "manifest-param-0-default");
    ASSERT_NE(pick.props<ui::PickListProps>(), nullptr);
    // The form holds " b "; it must be trimmed to find its option, or the list would show no
    // default.
    EXPECT_EQ(pick.props<ui::PickListProps>()->selected, "b");
    // The list is picked by label but the edit carries the value: "A" sends "a".
    const auto chosen = edit_in<edit::ParamFieldChanged>(pick.select("A"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->field, ParamField::Default);
    EXPECT_EQ(chosen->text, "a");
    // Choosing no default sends an empty text, which is how the form says that there is none.
    EXPECT_EQ(edit_in<edit::ParamFieldChanged>(pick.select("(no default)"))->text, "");
    // The blank option keeps its editor row; a dropdown offers no Secret.
    EXPECT_TRUE(ui::find_by_text(view, "  "));
    EXPECT_FALSE(ui::find_by_text(view, "Secret"));
    EXPECT_TRUE(ui::find_by_text(view, "Required"));

    // "c" matches no option, so the list falls back to showing no default. Saving such a form is
    // refused, as the form tests check.
    form.params[0].default_text = "c";
    view = manifest_form_view(look(), form, {}, "0.4.1");
    EXPECT_EQ(ui::find_by_id(view, "manifest-param-0-default").props<ui::PickListProps>()->selected,
              "(no default)");
}

TEST(ManifestCapabilities, ChangingMapsHoldsTheReadRowAndTheTextsToggleTheFlag) {
    std::array<bool, kManifestCapabilityCount> flags{};
    Element view = manifest_capabilities_section(look(), flags);
    const auto texts = ui::texts(view);
    EXPECT_TRUE(shows(texts, "read your maps"));
    // Clicking the text beside a box works like the box: it sends the opposite of the current
    // flag, here true because all flags start off.
    const auto aliases =
        edit_in<edit::SetCapability>(ui::find_by_id(view, "manifest-capability-0-text").message());
    ASSERT_TRUE(aliases);
    EXPECT_EQ(aliases->capability, ManifestCapability::Aliases);
    EXPECT_TRUE(aliases->value);
    // Interop lists what it publishes before what it listens to.
    const auto emit = std::ranges::find(texts, "emit / set");
    EXPECT_LT(emit, std::ranges::find(texts, "on / get / watch"));

    // Only the write flag is set; the read flag stays false in the array. The read row must
    // nevertheless appear checked, and neither its box nor its text may send an edit, since
    // writing needs reading.
    flags[static_cast<std::size_t>(ManifestCapability::MapperWrite)] = true;
    view = manifest_capabilities_section(look(), flags);
    EXPECT_TRUE(shows(ui::texts(view), "read your maps (required by change maps)"));
    const auto read_box = ui::find_by_id(view, "manifest-capability-7");
    ASSERT_NE(read_box.props<ui::CheckboxProps>(), nullptr);
    EXPECT_TRUE(read_box.props<ui::CheckboxProps>()->checked);
    EXPECT_FALSE(read_box.toggle(false));
    EXPECT_FALSE(ui::find_by_id(view, "manifest-capability-7-text"));
    // The write box itself stays usable, so the pair can still be released.
    EXPECT_TRUE(ui::find_by_id(view, "manifest-capability-8").toggle(false));
}

TEST(ManifestSummary, AnEmptyManifestShowsEveryFallbackAndParametersReadTheirTags) {
    script_packages::PackageManifest manifest;
    manifest.entry = "  ";
    manifest.description = "   ";
    // Blank hosts count as none, so the summary says "Any host".
    manifest.hosts = {"", "  "};
    auto texts = ui::texts(manifest_summary_view(look(), manifest));
    for (std::string_view fallback : {"No description", "Any version", "Any host",
                                      "Fully sandboxed \u2014 no special abilities."}) {
        EXPECT_TRUE(shows(texts, fallback)) << fallback;
    }
    // The entry is shown as written, two spaces, with no fallback. The description has three
    // spaces, so the exact comparison cannot mix them up.
    EXPECT_TRUE(shows(texts, "  "));
    // Counted and not just searched for, so that one section losing its "None" is noticed while
    // the others still show it.
    EXPECT_EQ(std::ranges::count(texts, "None"), 7);

    using script_packages::PackageParameter;
    // Covers the type tags: a table names its columns, a list names its element type and not the
    // element's key, and a dropdown gives its number of options. "token" has no type set and reads
    // as text.
    manifest.params = {
        {.key = "token",
         .secret = true,
         .required = true,
         .default_value = tarvex_platform::json::Value(std::string("hidden"))},
        {.key = "rows",
         .type = ParamType::Table,
         .fields = {PackageParameter{.key = "name"}, PackageParameter{.key = "hp"}}},
        {.key = "each",
         .type = ParamType::List,
         .fields = {PackageParameter{.key = "v", .type = ParamType::Bool}}},
        {.key = "pick",
         .type = ParamType::Dropdown,
         .default_value = tarvex_platform::json::Value(std::string("")),
         .options = {{.value = "a"}}},
    };
    texts = ui::texts(manifest_summary_view(look(), manifest));
    for (std::string_view tag : {"text \u00b7 required \u00b7 secret", "table [name, hp]",
                                 "list of boolean", "dropdown (1 options)"}) {
        EXPECT_TRUE(shows(texts, tag)) << tag;
    }
    // The default of a secret parameter must not reach the screen, and an empty default gets no
    // tag at all.
    EXPECT_FALSE(shows(texts, "default hidden"));
    EXPECT_FALSE(shows(texts, "default "));
}

TEST(ManifestCard, TabsCountWhatIsGrantedAndSaveWaitsForAnEdit) {
    State state = make_state({.id = {}, .server_name = "ice"});
    auto& page = state.package_editor;
    // The card draws on the package, the form and the editing flag of the page, so these are set
    // before the first build. `page` refers into `state`, which lets later changes reach the next
    // build.
    page.editing_package = script_packages::LocalPackage{};
    page.editing_package->name = "tools";
    ManifestForm form;
    form.version = "1.2";
    form.net = {"a.example", " "};
    form.import = script_packages::ImportMode::Registries;
    page.manifest_form = form;
    page.manifest_editing = true;

    Element card = package_editor::manifest_card(state);
    EXPECT_TRUE(shows(ui::texts(card), "2"));
    // A tab with nothing to count shows no number instead of a zero.
    EXPECT_FALSE(shows(ui::texts(card), "0"));
    EXPECT_TRUE(shows(ui::texts(card), "Not a valid semver version yet \u2014 required before you "
                                       "can publish (e.g. 1.2.3)."));
    // The button is there but sends nothing while the form has no unsaved edit.
    EXPECT_FALSE(ui::find_by_id(card, "manifest-save").message());
    EXPECT_FALSE(shows(ui::texts(card), "Unsaved changes"));

    // No edit is applied in this test, so the flag is set by hand. The version changes with it:
    // "1.2.0+build" is valid semver with build metadata, so the hint must go, and the card has to
    // be built anew to show both.
    page.manifest_dirty = true;
    page.manifest_form->version = "1.2.0+build";
    card = package_editor::manifest_card(state);
    EXPECT_TRUE(ui::find_by_id(card, "manifest-save").message());
    EXPECT_TRUE(shows(ui::texts(card), "Unsaved changes"));
    EXPECT_FALSE(shows(ui::texts(card), "Not a valid semver version yet \u2014 required before "
                                        "you can publish (e.g. 1.2.3)."));
}

TEST(ManifestCard, SuggestionsLeaveOutTheOwnPackageAndListedOnesAndShowEachOnce) {
    // The listed dependency has spaces and a version range; both are cut before comparing, so
    // "alpha" is not suggested again. "tools" is the package itself, "beta" occurs in both sources
    // but appears once, and "ann/zeta" comes first because the result is sorted.
    const std::vector<std::string> dependencies = {" tarvex://local/alpha@^1.0 "};
    const std::vector<std::string> local = {"tarvex://local/tools", "tarvex://local/alpha",
                                            "tarvex://local/beta"};
    const std::vector<std::string> installed = {"tarvex://local/beta", "tarvex://ann/zeta"};
    EXPECT_EQ(package_editor::dependency_suggestions("tarvex://local/tools", dependencies, local,
                                                     installed),
              (std::vector<std::string>{"tarvex://ann/zeta", "tarvex://local/beta"}));
}

TEST(PackageFiles, TheEditorHighlightsByTheLastDotOfTheFileName) {
    // Just the last part of the path counts: in "a.b/c" the dot belongs to a folder. A leading dot
    // starts no extension, so ".env" falls back to "ts", as do names without a dot and "..".
    // "notes." does have a last dot with nothing after it and gives an empty extension. Case is
    // kept, as "JSON" shows.
    const std::pair<std::string_view, std::string_view> kCases[] = {{"Makefile", "ts"},
                                                                    {".env", "ts"},
                                                                    {"src/main.js", "js"},
                                                                    {"lib\\util.py", "py"},
                                                                    {"notes.", ""},
                                                                    {"a/..", "ts"},
                                                                    {"", "ts"},
                                                                    {"x.d.ts", "ts"},
                                                                    {"a.b/c", "ts"},
                                                                    {"data.JSON", "JSON"}};
    for (const auto& [path, extension] : kCases) {
        EXPECT_EQ(package_editor::highlight_extension(path), extension) << path;
    }
}

} // namespace
} // namespace tarvex_ui::windows::automations::manifest
