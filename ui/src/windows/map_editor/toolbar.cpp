/*
 * Builds the toolbar over the map from the editor's State and look, and keeps nothing between
 * calls. Each pressable control carries the message its press sends; changing the state is left to
 * the update code. map_editor_toolbar_view joins the parts: tools, level stepper and cloud actions
 * on the left, the inactive badge, sync chip, undo and redo on the right. Small builders give
 * these parts one glyph font, line height and tooltip style. A control that may not be used now
 * stays in place but gets no press message.
 */
#include "windows/map_editor/toolbar.hpp"

#include "icons/icon_font.hpp"
#include "looks/map_editor_look.hpp"
#include "mapper/mapper.hpp"
#include "view/editor_state.hpp"

#include <fmt/format.h>

#include <array>
#include <string>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace element = tarvex_toolkit::element;
namespace icons = tarvex_theme::icons;
using element::Element;

constexpr double kGlyphSize = 16;
constexpr double kChipGlyphSize = 13;
constexpr double kChipTextSize = 12;
constexpr double kLevelTextSize = 14;
constexpr double kTextSize = 13;
constexpr double kToolbarLineHeight = 1.3;
constexpr double kTooltipGap = 5;
constexpr double kToolbarPadding = 4;
constexpr double kGroupGap = 16;
constexpr double kBadgeGap = 12;
constexpr double kActionGap = 8;
// Strength of the text color in the sync chip: stronger while operations wait than at rest. A
// failure uses the theme's danger color at full strength instead.
constexpr double kPendingAlpha = 0.7;
constexpr double kIdleAlpha = 0.4;
constexpr double kBadgeAlpha = 0.5;

// Icons are text in the icon font, so a glyph is sized and colored like a label. It shares
// toolbar_text's relative line height: at size 16 a line is 16 * 1.3 = 20.8 high, which keeps
// glyphs and words in one row in proportion.
element::Text toolbar_glyph(char32_t code_point, double size) {
    return element::text(icons::icon_text(code_point))
        .size(size)
        .font(element::Font::with_family(std::string(icons::kIconFontFamily)))
        .line_height(element::LineHeight::relative(kToolbarLineHeight));
}

element::Text toolbar_text(std::string content, double size) {
    return element::text(std::move(content))
        .size(size)
        .line_height(element::LineHeight::relative(kToolbarLineHeight));
}

} // namespace

// Has external linkage, unlike the helpers around it, because the header offers it to the editor's
// other views. The tip's text is size 16, larger than the toolbar's own labels.
Element<Message> with_tooltip(Element<Message> control, std::string tip,
                              const looks::MapEditorLook& look) {
    return element::tooltip<Message>(std::move(control), toolbar_text(std::move(tip), 16))
        .gap(kTooltipGap)
        .style(look.styles.transparent);
}

namespace {

// One entry of kTools; tool_button turns it into a button. Plain pointers to literals let the
// table be constexpr.
struct ToolButton {
    char32_t glyph;
    // Shown only as the tooltip; the button itself has just the glyph.
    const char* label;
    const char* id;
    // Sent in SetTool on a press, and compared with the current tool to mark the selected button.
    MapTool tool;
};

// The toolbar shows the tools in this order, so a new tool needs only a new entry here, as long as
// it follows the rule in tool_button: every tool but Select needs an editable area.
constexpr std::array kTools{
    ToolButton{icons::kCursor, "Select", "map-editor-toolbar-select", MapTool::Select},
    ToolButton{icons::kPlusSquare, "Add room", "map-editor-toolbar-add-room", MapTool::AddRoom},
    ToolButton{icons::kFonts, "Add label", "map-editor-toolbar-add-label", MapTool::AddLabel},
    ToolButton{icons::kBoundingBox, "Add shape", "map-editor-toolbar-add-shape", MapTool::AddShape},
};

Element<Message> tool_button(const ToolButton& tool, MapTool current, bool editable,
                             const looks::MapEditorLook& look) {
    auto button = element::button<Message>(toolbar_glyph(tool.glyph, kGlyphSize))
                      .id(tool.id)
                      .style(tool.tool == current ? look.styles.selected : look.styles.toolbar);
    // Select works on an area that can't be edited too. The adding tools then get no press
    // message, though one that is still current keeps its selected style.
    if (tool.tool == MapTool::Select || editable) button.on_press(canvas::SetTool{tool.tool});
    return with_tooltip(button, tool.label, look);
}

// An empty press leaves the button without a message, which is how undo and redo are shown when
// they don't apply. The level buttons pass a message every time.
Element<Message> plain_button(char32_t code_point, std::string id, std::optional<Message> press,
                              std::string tip, const looks::MapEditorLook& look) {
    return with_tooltip(element::button<Message>(toolbar_glyph(code_point, kGlyphSize))
                            .id(std::move(id))
                            .style(look.styles.toolbar)
                            .on_press_maybe(std::move(press)),
                        std::move(tip), look);
}

} // namespace

// Waiting operations win over failed ones: with 3 pending and 2 failed the chip reads "syncing 3",
// and "2 failed" appears once pending reaches 0. With both at 0 it reads "Sync".
Element<Message> sync_chip_view(const SyncCounts& counts, const looks::MapEditorLook& look) {
    const std::uint64_t pending = counts.pending;
    const std::uint64_t failed = counts.failed;
    char32_t code_point = icons::kCloudCheck;
    std::string label = "Sync";
    element::Color color = look.theme.text.scale_alpha(kIdleAlpha);
    if (pending > 0) {
        code_point = icons::kCloudUpload;
        label = fmt::format("syncing {}", pending);
        color = look.theme.text.scale_alpha(kPendingAlpha);
    } else if (failed > 0) {
        code_point = icons::kExclamationTriangle;
        label = fmt::format("{} failed", failed);
        color = look.theme.danger;
    }
    auto content = element::row<Message>({toolbar_glyph(code_point, kChipGlyphSize).color(color),
                                          toolbar_text(label, kChipTextSize).color(color)})
                       .spacing(4)
                       .align_y(element::Alignment::Center);
    const auto padding = element::Padding::axes(2, 6);
    // While something waits the chip is a plain container with no press and no tooltip, so SyncNow
    // can't be sent from it. It keeps the id the button has, so the chip is found under one id in
    // both forms.
    if (pending > 0) {
        return element::container<Message>(content).padding(padding).id("map-editor-toolbar-sync");
    }
    return with_tooltip(element::button<Message>(content)
                            .id("map-editor-toolbar-sync")
                            .padding(padding)
                            .style(look.styles.subtle)
                            .on_press(servers::SyncNow{}),
                        "Sync with the cloud now", look);
}

namespace {

// Has no press of its own; the tooltip points to the area list, where an area is activated.
Element<Message> inactive_badge(const looks::MapEditorLook& look) {
    const element::Color color = look.theme.text.scale_alpha(kBadgeAlpha);
    auto badge =
        element::row<Message>({toolbar_glyph(icons::kToggleOff, kChipGlyphSize).color(color),
                               toolbar_text("Inactive", kChipTextSize).color(color)})
            .spacing(4)
            .align_y(element::Alignment::Center)
            .id("map-editor-toolbar-inactive");
    return with_tooltip(badge, "Not used to find your location \u2014 activate it in the area list",
                        look);
}

} // namespace

// An owner gets own and share, but not copy, since Duplicate serves for that. Someone else with
// can_copy and can_reshare gets share and copy; with neither, nothing. A missing access or a map
// outside the cloud gives all three false.
MapActions map_actions(const std::optional<tarvex_cloud::map::AreaAccess>& access, bool in_cloud) {
    if (!access || !in_cloud) return {};
    return {.own = access->is_owner,
            .share = access->is_owner || access->can_reshare,
            .copy = access->can_copy && !access->is_owner};
}

Element<Message> map_editor_toolbar_view(const State& state, const looks::MapEditorLook& look) {
    const bool editable = shown_area_editable(state);
    // Without a view the toolbar is still built, with Select marked and level 0.
    const MapTool current = state.view ? state.view->tool : MapTool::Select;
    auto tools = element::row<Message>().spacing(2);
    for (const ToolButton& tool : kTools) {
        tools.push(tool_button(tool, current, editable, look));
    }
    const std::int32_t level = state.view ? state.view->level : 0;
    auto stepper =
        element::row<Message>({plain_button(icons::kChevronDown, "map-editor-toolbar-level-down",
                                            canvas::LevelDown{}, "Level down", look),
                               toolbar_text(fmt::format("Level {}", level), kLevelTextSize),
                               plain_button(icons::kChevronUp, "map-editor-toolbar-level-up",
                                            canvas::LevelUp{}, "Level up", look)})
            .spacing(2)
            .align_y(element::Alignment::Center);
    // The map's actions follow the stepper on its line while they fit and wrap below it in a
    // narrow pane, where a row would squeeze the sync chip and push undo and redo out of view.
    auto action_row =
        element::row<Message>().spacing(kToolbarPadding).align_y(element::Alignment::Center);
    // Set once action_row holds something. It decides whether the next text button needs a gap
    // before it and whether the row is shown at all.
    bool any_action = false;
    const auto access = active_area_access(state);
    // The area is read only after access is known to be present, so the order of the two operands
    // matters.
    const MapActions actions =
        map_actions(access, access && editor_stores(state).cloud_areas.contains(*state.view->area));
    if (actions.own) {
        any_action = true;
        action_row.push(plain_button(icons::kLockFill, "map-editor-toolbar-secrets",
                                     secrets::OpenSecrets{}, "Secrets in this area", look));
    }
    // Adds one labelled action, with a gap before it unless it is the first. An owner gets
    // secrets, gap, Share, gap, Duplicate, gap, Transfer; a user who may only copy gets "Copy to
    // my maps" with no gap in front.
    const auto text_button = [&](std::string label, std::string id, Message press,
                                 std::string tip) {
        if (any_action) {
            action_row.push(element::space(element::Length::fixed(kActionGap), element::shrink));
        }
        any_action = true;
        action_row.push(
            with_tooltip(element::button<Message>(toolbar_text(std::move(label), kTextSize))
                             .id(std::move(id))
                             .style(look.styles.toolbar)
                             .on_press(std::move(press)),
                         std::move(tip), look));
    };
    if (actions.share) {
        text_button("Share", "map-editor-toolbar-share", dialogs::OpenAreaShare{},
                    "Share this area with friends");
    }
    if (actions.copy) {
        text_button("Copy to my maps", "map-editor-toolbar-copy", dialogs::OpenCopyToMyMaps{},
                    "Make your own editable copy of this shared map");
    }
    if (actions.own) {
        text_button("Duplicate", "map-editor-toolbar-duplicate", dialogs::OpenDuplicate{},
                    "Make a copy of this map \u2014 useful for sharing a version with some "
                    "secrets unmarked");
        // Dereferencing the area rests on own, which is true only when an access was found for the
        // shown area.
        text_button("Transfer\u2026", "map-editor-toolbar-transfer",
                    dialogs::OpenTransferArea{*state.view->area},
                    "Give this map to a friend (they become the owner once they accept)");
    }
    auto left =
        element::flow<Message>({tools, stepper}).spacing(kGroupGap).line_spacing(kToolbarPadding);
    // With no action the flow gets no third child, rather than an empty row that could still take
    // up spacing.
    if (any_action) left.push(action_row);
    auto right =
        element::row<Message>().spacing(kToolbarPadding).align_y(element::Alignment::Center);
    const bool has_maps = editor_maps(state) != nullptr;
    // The badge brings its own gap, so nothing is left between it and the chip when the area is
    // active.
    if (has_maps && state.view->area && !editor_area_active(state, *state.view->area)) {
        right.push(inactive_badge(look));
        right.push(element::space(element::Length::fixed(kBadgeGap), element::shrink));
    }
    if (has_maps) right.push(sync_chip_view(state.sync, look));
    right.push(element::space(element::Length::fixed(kGroupGap), element::shrink));
    // Builds only the Undo message, so redo below repeats the same test with its own message: the
    // area must be editable and the history must have a step to take.
    const auto ready = [&](bool can) -> std::optional<Message> {
        if (!editable || !can) return std::nullopt;
        return Message(canvas::Undo{});
    };
    right.push(
        element::row<Message>(
            {plain_button(icons::kArrowCounterclockwise, "map-editor-toolbar-undo",
                          ready(commands::edit_history_can_undo(state.history)), "Undo", look),
             plain_button(icons::kArrowClockwise, "map-editor-toolbar-redo",
                          editable && commands::edit_history_can_redo(state.history)
                              ? std::optional<Message>(canvas::Redo{})
                              : std::nullopt,
                          "Redo", look)})
            .spacing(2));
    // The left part fills the spare width, which holds the right part at the edge and gives the
    // flow its limit for wrapping.
    return element::container<Message>(element::row<Message>({left.width(element::fill), right})
                                           .padding(kToolbarPadding)
                                           .spacing(kToolbarPadding)
                                           .align_y(element::Alignment::Center))
        .width(element::fill)
        .style(look.toolbar);
}

} // namespace tarvex_ui::windows::map_editor
