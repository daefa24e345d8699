/*
 * Builds the element tree of the area list pane from the editor state and changes nothing itself:
 * presses, typed text and scrolling leave as messages. The row data comes from `area_list_rows`,
 * and a fitted row list asks for single lines by index. `list_row` picks the builder for a line by
 * the row's kind, and the builders share the small button and text helpers at the top. The rows
 * and a copy of the look are held by shared pointers, because the list calls back after the view
 * function has returned.
 */
#include "windows/map_editor/area_list/view.hpp"

#include "icons/icon_font.hpp"
#include "lists/fitted_row_list.hpp"
#include "looks/map_editor_look.hpp"
#include "uuid/uuid.hpp"
#include "windows/map_editor/area_list/rows.hpp"
#include "windows/map_editor/toolbar.hpp"

#include <memory>

namespace tarvex_ui::windows::map_editor::area_list {
namespace {

namespace element = tarvex_toolkit::element;
namespace icons = tarvex_theme::icons;
using element::Element;
using M = Message;

// Opacity of the name of a map whose entry is not active; an active one gets the full theme text
// colour.
constexpr double kInactiveAlpha = 0.4;

// Replaces the alpha of the theme's text colour instead of multiplying it, so a text colour with
// alpha 0.8 faded to 0.4 ends at 0.4, not 0.32.
element::Color faded(double alpha, const looks::MapEditorLook& look) {
    element::Color color = look.theme.text;
    color.a = static_cast<float>(alpha);
    return color;
}

// Wrapping is off so that a short tag keeps to one line beside a name in a narrow pane.
element::Text tag(std::string content, const looks::MapEditorLook& look) {
    return element::text(std::move(content))
        .size(kTagSize)
        .wrapping(element::Wrapping::None)
        .color(look.faint);
}

Element<M> section_title(std::string title, const looks::MapEditorLook& look) {
    return element::text(std::move(title)).size(kTitleSize).color(look.muted);
}

// The glyph is a code point of the icon font, so the text has to name that family; another font
// would have no such picture for it.
Element<M> icon_button(char32_t glyph, std::string id, M press, const looks::MapEditorLook& look) {
    return element::button<M>(
               element::text(icons::icon_text(glyph))
                   .size(kIconSize)
                   .font(element::Font::with_family(std::string(icons::kIconFontFamily))))
        .id(std::move(id))
        .style(look.styles.toolbar)
        .on_press(std::move(press));
}

// The label never breaks, so inside a flow the button moves to the next line as a whole.
Element<M> menu_button(std::string label, std::string id, M press,
                       const looks::MapEditorLook& look) {
    return element::button<M>(element::text(std::move(label))
                                  .size(kMenuTextSize)
                                  .wrapping(element::Wrapping::None))
        .id(std::move(id))
        .style(look.styles.toolbar)
        .on_press(std::move(press));
}

std::string id_text(const tarvex_platform::uuid::Uuid& id) {
    return tarvex_platform::uuid::format_uuid(id);
}

// An action with a label becomes a text button and its glyph is not used; one without a label
// becomes an icon button. The action is only read and its message copied, because the same row can
// be built many times.
Element<M> action_button(const RowAction& action, const looks::MapEditorLook& look) {
    Element<M> button = action.label.empty()
                            ? icon_button(action.glyph, action.id, action.press, look)
                            : menu_button(action.label, action.id, action.press, look);
    // Without a tip the bare button is returned, so no empty tooltip is attached.
    if (action.tip.empty()) return button;
    return with_tooltip(std::move(button), action.tip, look);
}

// Draws a map in one of three forms: a text input while it is being renamed, a plain line, or, for
// the open map, a line with its actions.
Element<M> area_row(const AreaListRow& row, const looks::MapEditorLook& look) {
    const AreaListEntry& entry = row.entry;
    const std::string id = id_text(entry.id);
    // While renaming, the input takes the place of the whole row, so the map can't be selected by
    // a press here. The field shows `row.text`; each change goes out as a message and appears once
    // the state behind the rows has taken it.
    if (row.kind == AreaListRow::Kind::AreaRename) {
        return element::text_input<M>("area name", row.text)
            .id(rename_input_id(entry.id))
            .size(kNameSize)
            .style(look.styles.text_input)
            .on_input([](std::string text) { return M(RenameAreaInputChanged{std::move(text)}); })
            .on_submit(CommitRenameArea{});
    }
    // The name stays on one line, and its colour alone tells an active map from one that is
    // switched off.
    auto name = element::text(entry.name)
                    .size(kNameSize)
                    .wrapping(element::Wrapping::None)
                    .color(entry.active ? look.theme.text : faded(kInactiveAlpha, look));
    auto content =
        element::row<M>({name}).spacing(kNameSpacing).align_y(element::Alignment::Center);
    // The tags follow the name in the order `name_tags` gives. A lock takes precedence: when it is
    // set, the tag's text and tip are not looked at.
    for (const NameTag& each : name_tags(entry)) {
        if (each.lock) {
            content.push(element::text(icons::icon_text(icons::kLockFill))
                             .size(kTagSize)
                             .font(element::Font::with_family(std::string(icons::kIconFontFamily)))
                             .color(look.faint));
        } else if (each.tip.empty()) {
            content.push(tag(each.text, look));
        } else {
            content.push(
                with_tooltip(element::container<M>(tag(each.text, look)).into(), each.tip, look));
        }
    }
    // Only an open row draws `row.actions`; a plain `Area` row leaves them out even if it has
    // some.
    const bool is_open = row.kind == AreaListRow::Kind::OpenArea;
    Element<M> line = content.into();
    if (is_open) {
        // The open map's actions follow its name, on the next line when the pane is narrow.
        auto actions = element::flow<M>({std::move(line)})
                           .spacing(kActionSpacing)
                           .line_spacing(kActionLineSpacing);
        // Pushed after the name, so the flow keeps the name first and breaks between buttons when
        // the width runs out.
        for (const RowAction& action : row.actions)
            actions.push(action_button(action, look));
        line = actions.into();
    }
    // The whole line is one button of full width, so a press beside the name selects the map too.
    // The open map's action buttons lie inside it.
    return element::button<M>(element::container<M>(std::move(line)).width(element::fill))
        .id("map-editor-areas-row-" + id)
        .width(element::fill)
        .style(is_open ? look.styles.selected : look.styles.list_row)
        .on_press(SelectArea{entry.id});
}

// Draws a folder or group header, or the input for its new name. Unlike a map row, the header
// shows its actions whenever the row has them.
Element<M> folder_row(const AreaListRow& row, const looks::MapEditorLook& look) {
    if (row.kind == AreaListRow::Kind::FolderRename) {
        return element::text_input<M>("folder name", row.text)
            .id(folder_rename_input_id(row.key.atlas))
            .size(kFolderNameSize)
            .style(look.styles.text_input)
            .on_input([](std::string text) { return M(RenameAtlasInputChanged{std::move(text)}); })
            .on_submit(CommitRenameAtlas{});
    }
    // Only a `Folder` key is identified by its atlas id. Other kinds take the fixed suffix
    // "loose", so their element id does not depend on `row.key.atlas`.
    const bool is_folder = row.key.kind == AreaListSectionKey::Kind::Folder;
    const std::string key_id = is_folder ? id_text(row.key.atlas) : "loose";
    // A count of 0 reads "empty", a count of 3 reads "3".
    const std::string count = row.count == 0 ? "empty" : std::to_string(row.count);
    // The folder menu follows the name, on the next line when the pane is narrow.
    auto header =
        element::flow<M>(
            {element::row<M>(
                 {element::text(row.collapsed ? "\u25b8" : "\u25be")
                      .size(kTagSize)
                      .color(look.muted),
                  element::text(row.text).size(kFolderNameSize).wrapping(element::Wrapping::None),
                  tag(count, look)})
                 .spacing(kFolderNameSpacing)
                 .align_y(element::Alignment::Center)
                 .into()})
            .spacing(kActionSpacing)
            .line_spacing(kActionLineSpacing);
    for (const RowAction& action : row.actions)
        header.push(action_button(action, look));
    // The press carries the row's section key, which is what `toggle_group` needs to find the
    // section to collapse or open.
    return element::button<M>(element::container<M>(std::move(header)).width(element::fill))
        .id("map-editor-areas-folder-" + key_id)
        .width(element::fill)
        .style(look.styles.list_row)
        .on_press(ToggleGroup{row.key});
}

// The header of the maps without a folder. Its title is fixed here, so `row.text` and
// `row.actions` are not used, and a count of 0 shows as "0" rather than "empty". The space between
// title and count takes up the spare width, which puts the count at the right edge; that works
// only because the row fills its button.
Element<M> unassigned_row(const AreaListRow& row, const looks::MapEditorLook& look) {
    constexpr double kChevronAlpha = 0.6;
    constexpr double kCountAlpha = 0.45;
    return element::button<M>(element::row<M>({element::text(row.collapsed ? "\u25b8" : "\u25be")
                                                   .size(kTagSize)
                                                   .color(faded(kChevronAlpha, look)),
                                               element::text("Unassigned").size(kFolderNameSize),
                                               element::horizontal_space(),
                                               element::text(std::to_string(row.count))
                                                   .size(kTagSize)
                                                   .color(faded(kCountAlpha, look))})
                                  .spacing(kFolderNameSpacing)
                                  .align_y(element::Alignment::Center)
                                  .width(element::fill))
        .id("map-editor-areas-unassigned")
        .width(element::fill)
        .padding(element::Padding::axes(5, 10))
        .style(look.styles.list_row)
        .on_press(ToggleGroup{row.key});
}

// One line of the list, built only while it is in view.
Element<M> list_row(const AreaListRow& row, const looks::MapEditorLook& look) {
    // There is no default arm, so a compiler that checks enum switches can report a row kind that
    // has no builder yet.
    switch (row.kind) {
    case AreaListRow::Kind::Title:
        return section_title(row.text, look);
    case AreaListRow::Kind::Heading:
        return element::text(row.text).size(kFolderNameSize);
    case AreaListRow::Kind::Folder:
    case AreaListRow::Kind::FolderRename:
        return folder_row(row, look);
    case AreaListRow::Kind::Unassigned:
        return unassigned_row(row, look);
    case AreaListRow::Kind::Area:
    case AreaListRow::Kind::OpenArea:
    case AreaListRow::Kind::AreaRename:
        return area_row(row, look);
    }
    // Reached only by a value outside the enumerators; the line is then an empty element.
    return Element<M>();
}

// The space after the title takes the spare width and holds the two buttons at the right. Both
// only ask for a dialog by message.
Element<M> header(const looks::MapEditorLook& look) {
    return element::row<M>(
               {element::text("Areas").size(kNameSize), element::horizontal_space(),
                with_tooltip(
                    icon_button(icons::kPlusLg, "map-editor-areas-new-map", OpenNewArea{}, look),
                    "New map", look),
                with_tooltip(icon_button(icons::kFolderPlus, "map-editor-areas-new-folder",
                                         OpenNewAtlas{}, look),
                             "New folder", look)})
        .spacing(4)
        .padding(8)
        .align_y(element::Alignment::Center);
}

// Two buttons that act as one choice: `all` and `!all` are passed as the chosen flags, so exactly
// one looks selected. Each message names the scope it wants instead of flipping the current one,
// so pressing the chosen button again asks for the same scope.
Element<M> scope_toggle(const State& state, const looks::MapEditorLook& look) {
    const bool all = state.area_list.show_all_atlases;
    // Captures by reference, which is fine because it is called only before this function returns.
    const auto choice = [&](std::string label, std::string id, bool chosen,
                            SetShowAllAtlases::Shown shown) {
        return element::button<M>(element::text(std::move(label))
                                      .size(kMenuTextSize)
                                      .wrapping(element::Wrapping::None))
            .id(std::move(id))
            .padding(element::Padding::axes(5, 10))
            .style(chosen ? look.styles.selected : look.styles.toolbar)
            .on_press(SetShowAllAtlases{shown});
    };
    // Each choice keeps its width; in a narrow pane the second goes under the first.
    return element::container<M>(
               element::flow<M>({choice("This server (" + state.server_name + ")",
                                        "map-editor-areas-this-server", !all,
                                        SetShowAllAtlases::Shown::ThisServer),
                                 choice("All atlases", "map-editor-areas-all-atlases", all,
                                        SetShowAllAtlases::Shown::All)})
                   .spacing(4)
                   .line_spacing(4))
        .padding(element::Padding::axes(0, 8))
        .width(element::fill);
}

} // namespace

Element<Message> area_list_view(const State& state, const looks::MapEditorLook& look) {
    auto pane = element::column<M>({header(look)});
    // Without a server name there is no "This server" to choose, so the toggle is left out and the
    // list moves up.
    if (!state.server_name.empty()) pane.push(scope_toggle(state, look));
    // Shared ownership is needed here: the closures below copy this pointer and keep the rows
    // alive even if the state moves on to a newer set. A reference into the state would dangle.
    const std::shared_ptr<const AreaListRows> rows = area_list_rows(state);
    const AreaListState& shown = state.area_list;
    // The list builds its rows again when it is laid out, after this view has returned.
    auto kept = std::make_shared<const looks::MapEditorLook>(look);
    // The ready layout is handed over with the width and room held in the state, and the first
    // closure can lay out the same rows for another size. Layout and row builder must use the same
    // `rows`, because the index the list passes is a position in that vector.
    auto list = tarvex_toolkit::lists::fitted_row_list<M>(
        rows->layout, {shown.width, shown.scroll.room},
        [rows](element::Size room) { return area_list_layout(rows->rows, room); }, shown.scroll,
        [rows, kept](std::size_t index) { return list_row(rows->rows[index], *kept); },
        [](tarvex_toolkit::lists::ListEvent event) {
            // The view has the state as const, so a scroll position can't be stored here; it goes
            // through the update as a message.
            return M(AreaListScrolled{std::move(event)});
        },
        look.area_list);
    // The header and toggle take their own height, and this container fills what is left, which
    // gives the list a bounded room to scroll in.
    pane.push(element::container<M>(std::move(list))
                  .padding(kListPadding)
                  .width(element::fill)
                  .height(element::fill));
    return element::container<M>(std::move(pane.width(element::fill).height(element::fill)))
        .width(element::fill)
        .height(element::fill)
        .style(look.panel)
        .id("map-editor-areas");
}

std::string rename_input_id(const AreaId& area) {
    // The row's pencil has the same id; only one of them shows at a time.
    return "map-editor-areas-rename-" + id_text(area);
}

// The prefix differs from the one `folder_row` gives a folder's header, so the input and the
// header never share an id.
std::string folder_rename_input_id(const AtlasId& atlas) {
    return "map-editor-areas-folder-rename-input-" + id_text(atlas);
}

} // namespace tarvex_ui::windows::map_editor::area_list
