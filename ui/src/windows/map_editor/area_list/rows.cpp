// The map editor's area list as rows: areas placed in their folders and atlases, the row
// actions, and the row heights measured for laying the list out.
#include "windows/map_editor/area_list/rows.hpp"

#include "controls/painting.hpp"
#include "controls/text_lines.hpp"
#include "icons/icon_font.hpp"
#include "mapper/mapper.hpp"
#include "uuid/uuid.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/area_list_groups.hpp"
#include "windows/map_editor/area_list/copy_links.hpp"
#include "windows/map_editor/area_list/received_shares.hpp"

#include <QGuiApplication>
#include <QTextLayout>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace tarvex_ui::windows::map_editor::area_list {
namespace {

namespace element = tarvex_toolkit::element;
namespace icons = tarvex_theme::icons;
namespace row_list = tarvex_toolkit::lists;
namespace map_keys = tarvex_records::map_keys;
namespace model = tarvex_maps::model;
using Kind = AreaListRow::Kind;

// Where a folder, or a shared map outside folders, stands towards the current server. The list is
// split by it into sections.
enum class Placement { ThisServer, Unassigned, OtherServers };

std::string id_text(const tarvex_platform::uuid::Uuid& id) {
    return tarvex_platform::uuid::format_uuid(id);
}

// The list and the scope records each have their own target type; a folder here is an atlas there.
map_keys::ScopeTarget scope_target(const ScopeTarget& target) {
    return {.kind = target.kind == ScopeTarget::Kind::Folder ? map_keys::ScopeTarget::Kind::Atlas
                                                             : map_keys::ScopeTarget::Kind::Area,
            .id = target.id};
}

bool in_cloud(const State& state, const AreaId& area) {
    return editor_stores(state).cloud_areas.contains(area);
}

// ---- The lines -------------------------------------------------------------------------------

struct Lists {
    // The user's folders by name, then the loose maps as a last group.
    std::vector<AreaListGroup> own;
    // One group for each sharer, by name.
    std::vector<SharedAreaGroup> shared;
    std::vector<AreaListEntry> session;
};

// Goes once over the snapshot and puts each map in one place: its own folder, the loose maps, or
// its sharer's group. The user's session maps are passed over and gathered at the end by a
// separate walk. Names are sorted after everything is in place, and the result holds copies, so it
// does not depend on the snapshot afterwards.
Lists collect(const State& state) {
    const auto& snapshot = editor_snapshot(state);
    const std::set<AreaId>& session_ids = editor_stores(state).session_areas;
    const std::set<AreaId>& cloud_ids = editor_stores(state).cloud_areas;
    const model::AreaSet* disabled = snapshot->disabled_areas.get();
    const CopyLinks links =
        area_copy_links(snapshot_copy_sources(*snapshot), state.area_family_tokens);
    // A map may be in the links with an empty list, which does not make it a copy.
    const auto is_copy = [&](const AreaId& id) {
        const auto found = links.find(id);
        return found != links.end() && !found->second.empty();
    };
    std::map<AtlasId, std::vector<AreaListEntry>> in_folders;
    // Every listed folder gets its entry beforehand, so a folder without maps still has a row.
    for (const auto& folder : state.area_list.folders)
        in_folders[folder.id];
    std::vector<AreaListEntry> loose;
    std::map<Uuid, SharedOwner> owners;
    for (const auto& [id, area] : snapshot->areas) {
        const auto& access = area->access;
        const bool own = !access || access->is_owner;
        // Left to the walk over session maps below. Someone else's map is not passed over here,
        // even when its id is in the session set.
        if (own && session_ids.contains(id)) continue;
        AreaListEntry entry{.name = area->name,
                            .owner = std::nullopt,
                            .sharer = std::nullopt,
                            .id = id,
                            .has_secrets = area->has_secrets,
                            .own = own,
                            .can_edit = !access || access->can_edit,
                            .can_admin = !access || access->can_admin,
                            .active = disabled == nullptr || !disabled->contains(id),
                            .is_copy = is_copy(id),
                            .servers_target = std::nullopt};
        if (own) {
            const auto folder =
                area->atlas_id ? in_folders.find(*area->atlas_id) : in_folders.end();
            // A map whose folder is not listed has no folder to go under and is shown among the
            // loose maps instead of vanishing.
            if (folder != in_folders.end()) {
                folder->second.push_back(std::move(entry));
                continue;
            }
            // Servers are picked map by map only outside folders; a map in a folder gets no
            // target, as the button is on the folder's header. A map the cloud keeps gets none
            // either.
            if (!cloud_ids.contains(id))
                entry.servers_target = ScopeTarget{.kind = ScopeTarget::Kind::Map, .id = id};
            loose.push_back(std::move(entry));
            continue;
        }
        SharedBy by = shared_by(state.received_shares ? &*state.received_shares : nullptr, *area);
        // Grouped by the sharer's id and not by the label, so two people with the same nickname
        // stay apart.
        auto [owner, made] = owners.try_emplace(by.key);
        // The first map of a sharer names the group.
        if (made) owner->second.nickname = by.label;
        entry.sharer = std::move(by.label);
        entry.owner = std::move(by.owner);
        if (!area->atlas_id) {
            entry.servers_target = ScopeTarget{.kind = ScopeTarget::Kind::Map, .id = id};
            owner->second.loose.push_back(std::move(entry));
            continue;
        }
        auto [folder, first] = owner->second.folders.try_emplace(*area->atlas_id);
        // The folder's name is known only through its maps: the first one met gives it, or the
        // fixed text when it has none.
        if (first) folder->second.name = area->atlas_name.value_or("Shared folder");
        folder->second.entries.push_back(std::move(entry));
    }
    Lists lists;
    // A copy to sort, as the state is read only here. The stable sort leaves folders with equal
    // names in their listed order.
    std::vector<tarvex_cloud::map::AtlasListItem> folders = state.area_list.folders;
    std::ranges::stable_sort(
        folders, [](const auto& a, const auto& b) { return name_less(a.name, b.name); });
    for (const auto& folder : folders) {
        auto found = in_folders.find(folder.id);
        if (found == in_folders.end()) continue;
        sort_entries_by_name(found->second);
        lists.own.push_back({.name = folder.name,
                             .entries = std::move(found->second),
                             .listed = true,
                             .key = AreaListSectionKey::folder(folder.id)});
        // A folder listed twice gets one row.
        in_folders.erase(found);
    }
    // Added after the folders are sorted, so the loose maps come last and not between, say, "Keep"
    // and "Moor". No group is made when there are none.
    if (!loose.empty()) {
        sort_entries_by_name(loose);
        lists.own.push_back({.name = "Loose maps",
                             .entries = std::move(loose),
                             .listed = true,
                             .key = {.kind = AreaListSectionKey::Kind::Loose, .atlas = {}}});
    }
    lists.shared = build_area_list_groups(std::move(owners));
    std::ranges::stable_sort(
        lists.shared, [](const auto& a, const auto& b) { return name_less(a.name, b.name); });
    SessionAreaWalk walk = walk_session_areas(snapshot->areas, session_ids, disabled);
    // The walk keeps its own position and gives one entry a call until it has no more.
    while (auto entry = next_session_area_entry(walk))
        lists.session.push_back(std::move(*entry));
    sort_entries_by_name(lists.session);
    return lists;
}

// Turns the scope records' answer for the current server into a section of the list.
Placement placement_of(const State& state, const map_keys::ScopeTarget& target) {
    switch (map_keys::scope_status(state.map_scopes, target, state.server_name)) {
    case map_keys::ScopeStatus::AssociatedHere:
        return Placement::ThisServer;
    case map_keys::ScopeStatus::Unscoped:
        return Placement::Unassigned;
    case map_keys::ScopeStatus::OtherServersOnly:
        return Placement::OtherServers;
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a status is added.
    return Placement::Unassigned;
}

Placement folder_placement(const State& state, const AreaListGroup& group) {
    // The loose maps stay together as one group and count as this server's, whatever the scopes of
    // the single maps are.
    if (group.key.kind != AreaListSectionKey::Kind::Folder) return Placement::ThisServer;
    // Cloud folders are not asked about their scopes: they belong on every server, and
    // folder_actions gives them no Servers button to match.
    if (state.area_list.cloud_atlas_ids.contains(group.key.atlas)) return Placement::ThisServer;
    return placement_of(state, {.kind = map_keys::ScopeTarget::Kind::Atlas, .id = group.key.atlas});
}

// The part of a shared group placed `where`; none when nothing of it is.
std::optional<SharedAreaGroup> shared_part(const State& state, const SharedAreaGroup& group,
                                           Placement where) {
    // One sharer's group can be cut into several parts. With one folder for this server and one
    // loose map unassigned, the group shows in both sections, each time under the sharer's name.
    SharedAreaGroup part{.name = group.name, .folders = {}, .loose = {}};
    for (const AreaListGroup& folder : group.folders) {
        if (folder_placement(state, folder) == where) part.folders.push_back(folder);
    }
    for (const AreaListEntry& entry : group.loose) {
        if (placement_of(state, {.kind = map_keys::ScopeTarget::Kind::Area, .id = entry.id}) ==
            where)
            part.loose.push_back(entry);
    }
    if (part.folders.empty() && part.loose.empty()) return std::nullopt;
    return part;
}

struct Placed {
    // Pointers into the Lists the parts were made from, which must stay alive and unchanged while
    // these are in use. The shared parts are copies, since they may hold less than the whole
    // group.
    std::vector<const AreaListGroup*> own;
    std::vector<SharedAreaGroup> shared;
};

Placed placed(const State& state, const Lists& lists, Placement where) {
    Placed result;
    for (const AreaListGroup& group : lists.own) {
        if (folder_placement(state, group) == where) result.own.push_back(&group);
    }
    for (const SharedAreaGroup& group : lists.shared) {
        if (auto part = shared_part(state, group, where)) result.shared.push_back(std::move(*part));
    }
    return result;
}

// The buttons of a folder header and of the open map's row, in their order: the view draws
// them and the heights count the lines they take.
std::vector<RowAction> folder_actions(const State& state, const AreaListRow& row) {
    std::vector<RowAction> actions;
    // The header of the loose maps stands for no folder, so it has no buttons.
    if (row.key.kind != AreaListSectionKey::Kind::Folder) return actions;
    const AtlasId& atlas = row.key.atlas;
    // The folder's id goes into every button's id, which keeps the buttons of different rows
    // apart.
    const std::string key_id = id_text(atlas);
    const bool cloud = state.area_list.cloud_atlas_ids.contains(atlas);
    // Set on the groups made from the user's own folder list, whose folders can be filled, renamed
    // and deleted.
    if (row.listed) {
        actions.push_back({.glyph = icons::kPlusLg,
                           .id = "map-editor-areas-folder-new-" + key_id,
                           .press = OpenNewAreaInAtlas{atlas},
                           .tip = "New map in folder"});
        actions.push_back({.glyph = icons::kPencil,
                           .id = "map-editor-areas-folder-rename-" + key_id,
                           .press = StartRenameAtlas{atlas},
                           .tip = "Rename folder"});
        actions.push_back({.glyph = icons::kTrash3,
                           .id = "map-editor-areas-folder-delete-" + key_id,
                           .press = RequestDeleteAtlas{atlas},
                           .tip = "Delete folder"});
        // Sharing and offers are the cloud's: a folder it does not keep could only fail.
        if (cloud) {
            actions.push_back({.label = "Share\u2026",
                               .id = "map-editor-areas-folder-share-" + key_id,
                               .press = dialogs::OpenShareAtlas{atlas}});
            actions.push_back({.label = "Transfer\u2026",
                               .id = "map-editor-areas-folder-transfer-" + key_id,
                               .press = dialogs::OpenTransferAtlas{atlas}});
        }
    }
    // Outside the check for listed folders on purpose: any folder that is not in the cloud set can
    // be tied to servers, a shared one included.
    if (!cloud) {
        actions.push_back({.label = "Servers\u2026",
                           .id = "map-editor-areas-folder-servers-" + key_id,
                           .press = servers::OpenServers{
                               {.kind = map_keys::ScopeTarget::Kind::Atlas, .id = atlas}}});
    }
    return actions;
}

// The buttons depend on the rights in the entry, so row.entry and row.in_folder must be filled in
// before this is called.
std::vector<RowAction> open_area_actions(const State& state, const AreaListRow& row) {
    const AreaListEntry& entry = row.entry;
    const std::string id = id_text(entry.id);
    std::vector<RowAction> actions;
    actions.push_back({.glyph = entry.active ? icons::kToggleOn : icons::kToggleOff,
                       .id = "map-editor-areas-active-" + id,
                       .press = ToggleAreaActive{entry.id},
                       .tip = entry.active ? "Active \u2014 click to deactivate"
                                           : "Inactive \u2014 click to activate"});
    // Moving takes ownership; an admin of someone else's map gets rename and delete but not this.
    if (row.in_folder && entry.own) {
        actions.push_back({.label = "Move\u2026",
                           .id = "map-editor-areas-move-" + id,
                           .press = OpenMoveArea{entry.id}});
    }
    // The same rule as managed_area, asked of the entry instead of the snapshot.
    if (entry.own || entry.can_admin) {
        actions.push_back({.glyph = icons::kPencil,
                           .id = "map-editor-areas-rename-" + id,
                           .press = StartRenameArea{entry.id}});
        actions.push_back({.glyph = icons::kTrash3,
                           .id = "map-editor-areas-delete-" + id,
                           .press = RequestDeleteArea{entry.id}});
    }
    // Only the cloud hands a map to someone else: elsewhere the offer could only fail.
    if (entry.own && in_cloud(state, entry.id)) {
        actions.push_back({.label = "Transfer\u2026",
                           .id = "map-editor-areas-transfer-" + id,
                           .press = dialogs::OpenTransferArea{entry.id}});
    }
    // Set by collect for loose maps alone, so a map inside a folder shows no such button.
    if (entry.servers_target) {
        actions.push_back({.label = "Servers\u2026",
                           .id = "map-editor-areas-servers-" + id,
                           .press = servers::OpenServers{scope_target(*entry.servers_target)}});
    }
    return actions;
}

// Lays the lines out in list order.
class Lines {
public:
    // Keeps a reference to the state, which must outlive this object. `open` is the map in the
    // view, if there is one.
    Lines(const State& state, std::optional<AreaId> open) : state_(state), open_(std::move(open)) {}

    void title(std::string text, Kind kind = Kind::Title) {
        rows_.push_back({.kind = kind, .text = std::move(text)});
    }

    void area(const AreaListEntry& entry, bool in_folder) {
        const auto& rename = state_.area_list.rename;
        AreaListRow& row = rows_.emplace_back(
            AreaListRow{.kind = Kind::Area, .entry = entry, .in_folder = in_folder});
        // A rename goes before being open: the row then shows its text field and carries no
        // buttons.
        if (rename && rename->area == entry.id) {
            row.kind = Kind::AreaRename;
            row.text = rename->text;
        } else if (open_ == entry.id) {
            row.kind = Kind::OpenArea;
            row.actions = open_area_actions(state_, row);
        }
    }

    void folder(const AreaListGroup& group) {
        const bool is_folder = group.key.kind == AreaListSectionKey::Kind::Folder;
        const auto& rename = state_.area_list.folder_rename;
        const bool collapsed = state_.area_list.collapsed.contains(group.key);
        // The kind is checked first because only a folder's key names an atlas that can be
        // compared.
        const bool renaming = is_folder && rename && rename->atlas == group.key.atlas;
        // This reference is good only until the next row is added, which may move the rows in
        // memory. All that is set on the header must be set before its maps are appended below.
        AreaListRow& row = rows_.emplace_back(AreaListRow{.kind = Kind::Folder,
                                                          .text = group.name,
                                                          .key = group.key,
                                                          .count = group.entries.size(),
                                                          .listed = group.listed,
                                                          .collapsed = collapsed});
        if (renaming) {
            row.kind = Kind::FolderRename;
            row.text = rename->text;
        } else {
            row.actions = folder_actions(state_, row);
        }
        if (collapsed) return;
        // Loose maps under their header are passed as in a folder too, which gives the user's own
        // open one its Move button. When no folders are listed, own() passes false and the button
        // is gone, as there is no folder to pick.
        for (const AreaListEntry& entry : group.entries)
            area(entry, true);
    }

    // The user's own groups. Without folders (none made, or their list not here yet) the only
    // group is the loose maps, and they are the list itself: a "Loose maps" header would file
    // under it maps that are in folders.
    void own(const std::vector<const AreaListGroup*>& groups) {
        for (const AreaListGroup* group : groups) {
            if (!state_.area_list.folders.empty()) {
                folder(*group);
                continue;
            }
            for (const AreaListEntry& entry : group->entries)
                area(entry, false);
        }
    }

    // A shared group or a part of one: its title, its folders, its loose maps.
    void shared(const SharedAreaGroup& group) {
        title(group.name);
        for (const AreaListGroup& each : group.folders)
            folder(each);
        for (const AreaListEntry& entry : group.loose)
            area(entry, false);
    }

    void placed(const Placed& part) {
        own(part.own);
        for (const SharedAreaGroup& group : part.shared)
            shared(group);
    }

    // The header for what has no server yet. It says only how many there are; the caller adds the
    // rows under it when it is open.
    void unassigned(std::size_t count) {
        const AreaListSectionKey key{.kind = AreaListSectionKey::Kind::Unassigned, .atlas = {}};
        rows_.push_back({.kind = Kind::Unassigned,
                         .key = key,
                         .count = count,
                         .collapsed = state_.area_list.collapsed.contains(key)});
    }

    // Can be called only on an object being given up, since it moves the rows out.
    std::vector<AreaListRow> take() && { return std::move(rows_); }

private:
    const State& state_;
    std::optional<AreaId> open_;
    std::vector<AreaListRow> rows_;
};

// Points into `lists`, as Placed does, and is valid just as long.
std::vector<const AreaListGroup*> all_own(const Lists& lists) {
    std::vector<const AreaListGroup*> groups;
    for (const AreaListGroup& group : lists.own)
        groups.push_back(&group);
    return groups;
}

// With no server there is nothing to sort by, so scopes are not looked at. The "My maps" title is
// there to tell the user's maps from the shared ones and is left out when either is missing.
void without_server(Lines& lines, const Lists& lists) {
    if (!lists.shared.empty() && !lists.own.empty()) lines.title("My maps");
    lines.own(all_own(lists));
    for (const SharedAreaGroup& group : lists.shared)
        lines.shared(group);
}

void all_atlases(Lines& lines, const State& state, const Lists& lists) {
    // The order here is the order on screen. For a server named Alpha the headings are "On Alpha",
    // "Unassigned" and "Other servers".
    const std::pair<Placement, std::string> sections[] = {
        {Placement::ThisServer, "On " + state.server_name},
        {Placement::Unassigned, "Unassigned"},
        {Placement::OtherServers, "Other servers"}};
    for (const auto& [where, title] : sections) {
        const Placed part = placed(state, lists, where);
        // A section with nothing in it gets no heading.
        if (part.own.empty() && part.shared.empty()) continue;
        lines.title(title, Kind::Heading);
        lines.placed(part);
    }
}

// What belongs to other servers alone is left out entirely. What has no server is announced by a
// header with a count, so it can still be found.
void this_server(Lines& lines, const State& state, const Lists& lists) {
    const Placed here = placed(state, lists, Placement::ThisServer);
    if (!lists.shared.empty() && !here.own.empty()) lines.title("My maps");
    lines.placed(here);
    const Placed unassigned = placed(state, lists, Placement::Unassigned);
    // Counts what stands directly under the header, not the maps inside folders: two own folders
    // and a sharer's part with one folder and three loose maps make 2 + 1 + 3 = 6.
    std::size_t count = unassigned.own.size();
    for (const SharedAreaGroup& part : unassigned.shared)
        count += part.folders.size() + part.loose.size();
    if (count == 0) return;
    lines.unassigned(count);
    const AreaListSectionKey key{.kind = AreaListSectionKey::Kind::Unassigned, .atlas = {}};
    // The same key as in the header's row, so toggling that row shows or hides these.
    if (!state.area_list.collapsed.contains(key)) lines.placed(unassigned);
}

// Picks the arrangement by server and setting. It gives no rows at all without a snapshot or while
// the first listings are still awaited, so take_message must clear that wait before the list can
// show.
std::vector<AreaListRow> list_rows(const State& state) {
    if (!editor_snapshot(state) || state.area_list.first_listings) return {};
    const Lists lists = collect(state);
    Lines lines(state, state.view ? state.view->area : std::nullopt);
    if (state.server_name.empty()) {
        without_server(lines, lists);
    } else if (state.area_list.show_all_atlases) {
        all_atlases(lines, state, lists);
    } else {
        this_server(lines, state, lists);
    }
    // Session maps have no folder or scope here, so they close the list in every arrangement.
    if (!lists.session.empty()) {
        lines.title("Session maps");
        for (const AreaListEntry& entry : lists.session)
            lines.area(entry, false);
    }
    return std::move(lines).take();
}

// ---- Heights ---------------------------------------------------------------------------------

// A button's padding, the toolkit's default, above and below and either side.
constexpr double kButtonPadY = 5;
// Kept in step with the buttons as drawn: a different padding would make the rows' reckoned
// heights disagree with the real ones.
constexpr double kButtonPadX = 10;
constexpr double kInputPad = 5;

// The height of one line of text at the toolkit's default line height, rounded up to a whole
// pixel.
double line_of(double size) {
    return std::ceil(element::LineHeight{}.to_pixels(static_cast<float>(size)));
}

// The width a one-line text takes, as its widget lays it out.
double text_width(const std::string& text, double size, bool icon) {
    if (QGuiApplication::instance() == nullptr) {
        // No fonts without the application: a fair guess that errs wide.
        return std::ceil(static_cast<double>(text.size()) * size * 0.6);
    }
    std::optional<element::Font> font;
    // Glyphs must be measured in the icon font; the application's font would give another width.
    if (icon) font = element::Font::with_family(std::string(icons::kIconFontFamily));
    QTextLayout layout;
    layout.setText(tarvex_toolkit::controls::displayed_text(text));
    layout.setFont(tarvex_toolkit::controls::font_for(QGuiApplication::font(), font,
                                                      static_cast<float>(size)));
    const auto lines = tarvex_toolkit::controls::lay_out_lines(
        layout, -1,
        {.wrapping = element::Wrapping::None, .line_height = line_of(size), .grow_to_fit = false});
    return tarvex_toolkit::controls::natural_size(lines).width();
}

// Buttons' labels and glyphs come from a small set: each is measured once.
double cached_width(const std::string& text, double size, bool icon) {
    // Entries are never dropped, so names, which can be anything, go through text_width directly.
    // Size and font are part of the key because the same text is measured at several sizes.
    static std::map<std::tuple<std::string, double, bool>, double> widths;
    const auto key = std::make_tuple(text, size, icon);
    if (const auto found = widths.find(key); found != widths.end()) return found->second;
    const double width = text_width(text, size, icon);
    // A guess made without the application is not kept, or it would stand in the way of the true
    // width later.
    if (QGuiApplication::instance() != nullptr) widths.emplace(key, width);
    return width;
}

// The box a piece of a row takes up, in pixels.
struct Item {
    double width = 0;
    double height = 0;
};

Item action_item(const RowAction& action) {
    // An empty label marks a button that shows a glyph. Its padding counts on both sides: a glyph
    // 16 wide makes a button of 16 + 2 * 10 = 36.
    if (action.label.empty()) {
        return {cached_width(icons::icon_text(action.glyph), kIconSize, true) + 2 * kButtonPadX,
                line_of(kIconSize) + 2 * kButtonPadY};
    }
    return {cached_width(action.label, kMenuTextSize, false) + 2 * kButtonPadX,
            line_of(kMenuTextSize) + 2 * kButtonPadY};
}

// The height of a flow of `items` in `width`, as the toolkit's flow breaks its lines.
double flow_height(const std::vector<Item>& items, double width) {
    double x = 0;
    double top = 0;
    double line = 0;
    bool line_empty = true;
    for (const Item& item : items) {
        // The first item never breaks, however wide, or an empty line would be counted above it.
        // An item that fits exactly stays, since the spacing after it is not part of the test.
        if (!line_empty && x + item.width > width) {
            x = 0;
            top += line + kActionLineSpacing;
            line = 0;
        }
        x += item.width + kActionSpacing;
        // A line is as high as its highest item.
        line = std::max(line, item.height);
        line_empty = false;
    }
    return top + line;
}

// Puts parts side by side as one box that is not broken over lines. Widths of 30, 10 and 20 with a
// spacing of 6 make 60 + 2 * 6 = 72.
Item row_of(const std::vector<Item>& parts, double spacing) {
    Item row;
    for (const Item& part : parts) {
        row.width += part.width;
        row.height = std::max(row.height, part.height);
    }
    // Spacing lies between parts only. The check also keeps the unsigned size() - 1 from wrapping
    // round when there are no parts.
    if (parts.size() > 1) row.width += spacing * static_cast<double>(parts.size() - 1);
    return row;
}

Item name_item(const AreaListEntry& entry) {
    std::vector<Item> parts{{text_width(entry.name, kNameSize, false), line_of(kNameSize)}};
    // Takes the tags from the same name_tags the header offers for drawing, so a new tag is
    // counted in the width as well.
    for (const NameTag& tag : name_tags(entry)) {
        parts.push_back({tag.lock ? cached_width(icons::icon_text(icons::kLockFill), kTagSize, true)
                                  : text_width(tag.text, kTagSize, false),
                         line_of(kTagSize)});
    }
    return row_of(parts, kNameSpacing);
}

// The triangle, the folder's name and the count, which reads "empty" for zero. The texts and sizes
// have to match what the row draws, or its buttons would break at another place than reckoned.
Item folder_name_item(const AreaListRow& row) {
    return row_of(
        {{cached_width(row.collapsed ? "\u25b8" : "\u25be", kTagSize, false), line_of(kTagSize)},
         {text_width(row.text, kFolderNameSize, false), line_of(kFolderNameSize)},
         {cached_width(row.count == 0 ? "empty" : std::to_string(row.count), kTagSize, false),
          line_of(kTagSize)}},
        kFolderNameSpacing);
}

// A header or a map followed by its buttons, on as many lines as the row's width needs.
double with_actions(Item first, const std::vector<RowAction>& actions, double width) {
    // The header or name is the first item of the flow, so buttons share its line as long as they
    // fit.
    std::vector<Item> items{first};
    for (const RowAction& action : actions)
        items.push_back(action_item(action));
    // The row's own padding narrows the room for the flow and is added to its height again.
    return flow_height(items, width - 2 * kButtonPadX) + 2 * kButtonPadY;
}

// Only rows with buttons depend on the width; the other kinds take one line whatever their text
// is.
float row_height(const AreaListRow& row, double width) {
    double height = 0;
    switch (row.kind) {
    case Kind::Title:
        height = line_of(kTitleSize);
        break;
    case Kind::Heading:
        height = line_of(kFolderNameSize);
        break;
    case Kind::Folder:
        height = with_actions(folder_name_item(row), row.actions, width);
        break;
    case Kind::FolderRename:
        // A text field is at least as high as its font size, even if the line height were smaller.
        height = std::max(line_of(kFolderNameSize), kFolderNameSize) + 2 * kInputPad;
        break;
    case Kind::Unassigned:
        height = line_of(kFolderNameSize) + 2 * kButtonPadY;
        break;
    case Kind::Area:
        // A closed map is one line high, tags or not; opening it switches to the measured flow
        // below.
        height = line_of(kNameSize) + 2 * kButtonPadY;
        break;
    case Kind::OpenArea:
        height = with_actions(name_item(row.entry), row.actions, width);
        break;
    case Kind::AreaRename:
        height = std::max(line_of(kNameSize), kNameSize) + 2 * kInputPad;
        break;
    }
    return static_cast<float>(height);
}

// One height for each row, in the rows' order, so an index means the same in both.
std::shared_ptr<const row_list::RowLayout> measured(const std::vector<AreaListRow>& rows,
                                                    double width) {
    std::vector<float> heights;
    heights.reserve(rows.size());
    for (const AreaListRow& row : rows)
        heights.push_back(row_height(row, width));
    return std::make_shared<const row_list::RowLayout>(std::move(heights), kListSpacing);
}

} // namespace

// The tags follow the name in the order they are added here. name_item measures the same list, so
// a change to a tag's text changes the open row's height too.
std::vector<NameTag> name_tags(const AreaListEntry& entry) {
    std::vector<NameTag> tags;
    if (!entry.active)
        tags.push_back({.text = "Inactive", .tip = "Not used to find your location as you play"});
    // Drawn as a lock glyph and not as text, which is why the tag has no text.
    if (entry.has_secrets) tags.push_back({.lock = true});
    if (entry.is_copy) {
        tags.push_back(
            {.text = "copy",
             .tip =
                 "One of several copies of the same map \u2014 open it to pick the active copy"});
    }
    // Set only when the sharer is not the owner, so a map shared by its owner has no such tag.
    if (entry.owner) {
        tags.push_back({.text = "owned by " + *entry.owner,
                        .tip = fmt::format("Re-shared: {} shared a map owned by {}",
                                           entry.sharer.value_or("a friend"), *entry.owner)});
    }
    // Admin is the greater right and hides "edit" when both are given. The user's own maps get
    // neither.
    if (!entry.own && (entry.can_admin || entry.can_edit))
        tags.push_back({.text = entry.can_admin ? "admin" : "edit"});
    return tags;
}

// Builds the rows and their layout together, from one state. The layout fits these rows alone, so
// the two must be replaced together.
std::shared_ptr<const AreaListRows> area_list_rows(const State& state) {
    auto built = std::make_shared<AreaListRows>();
    built->rows = list_rows(state);
    const AreaListState& list = state.area_list;
    // The width and the room's height are kept apart in the state and joined to one size here.
    built->layout = area_list_layout(built->rows, {list.width, list.scroll.room});
    return built;
}

std::shared_ptr<const row_list::RowLayout> area_list_layout(const std::vector<AreaListRow>& rows,
                                                            element::Size room) {
    // Before the list has been given a size, its width and height are zero and fixed ones are
    // used, so there is a layout from the start.
    const double width = room.width > 0 ? room.width : kUnsizedListWidth;
    const double height = room.height > 0 ? room.height : row_list::kUnsizedRoom;
    std::shared_ptr<const row_list::RowLayout> layout = measured(rows, width);
    // A list taller than its room shows a scroll bar beside the rows, which they make way for.
    // Only the bar's colours come from the look; its width is the list's own.
    static const float kBarWidth = row_list::ListLook{}.bar_width;
    // Rows are measured again because in less width their buttons may break differently. A list
    // exactly as high as its room needs no bar and keeps the full width. The second result is
    // final: it is not compared with the room again.
    if (layout->total() > height) layout = measured(rows, width - kBarWidth);
    return layout;
}

} // namespace tarvex_ui::windows::map_editor::area_list
