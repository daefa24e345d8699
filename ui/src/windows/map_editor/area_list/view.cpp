#include "windows/map_editor/area_list/view.hpp"

#include "icons/icon_font.hpp"
#include "mapper/mapper.hpp"
#include "uuid/uuid.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/area_list_groups.hpp"
#include "windows/map_editor/copy_links.hpp"
#include "windows/map_editor/look.hpp"
#include "windows/map_editor/toolbar.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace tarvex_ui::windows::map_editor::area_list {
namespace {

namespace element = tarvex_toolkit::element;
namespace icons = tarvex_theme::icons;
namespace map_keys = tarvex_records::map_keys;
namespace model = tarvex_maps::model;
using element::Element;
using M = Message;

constexpr double kNameSize = 14;
constexpr double kFolderNameSize = 13;
constexpr double kTagSize = 10;
constexpr double kTitleSize = 12;
constexpr double kMenuTextSize = 11;
constexpr double kIconSize = 12;
constexpr double kInactiveAlpha = 0.4;

enum class Placement { ThisServer, Unassigned, OtherServers };

element::Color faded(double alpha) {
    element::Color color = map_editor_look().theme.text;
    color.a = static_cast<float>(alpha);
    return color;
}

element::Text tag(std::string content) {
    return element::text(std::move(content))
        .size(kTagSize)
        .wrapping(element::Wrapping::None)
        .color(map_editor_look().faint);
}

Element<M> section_title(std::string title) {
    return element::text(std::move(title)).size(kTitleSize).color(map_editor_look().muted);
}

Element<M> icon_button(char32_t glyph, std::string id, M press) {
    return element::button<M>(
               element::text(icons::icon_text(glyph))
                   .size(kIconSize)
                   .font(element::Font::with_family(std::string(icons::kIconFontFamily))))
        .id(std::move(id))
        .style(map_editor_look().styles.toolbar)
        .on_press(std::move(press));
}

Element<M> menu_button(std::string label, std::string id, M press) {
    return element::button<M>(element::text(std::move(label))
                                  .size(kMenuTextSize)
                                  .wrapping(element::Wrapping::None))
        .id(std::move(id))
        .style(map_editor_look().styles.toolbar)
        .on_press(std::move(press));
}

std::string id_text(const tarvex_platform::uuid::Uuid& id) {
    return tarvex_platform::uuid::format_uuid(id);
}

map_keys::ScopeTarget scope_target(const ScopeTarget& target) {
    return {.kind = target.kind == ScopeTarget::Kind::Folder ? map_keys::ScopeTarget::Kind::Atlas
                                                             : map_keys::ScopeTarget::Kind::Area,
            .id = target.id};
}

bool in_cloud(const State& state, const AreaId& area) {
    const tarvex_maps::mapper::Mapper* maps = editor_maps(state);
    return maps != nullptr && maps->backend()->cloud_area_ids().contains(area);
}

Element<M> area_row(const State& state, const AreaListEntry& entry,
                    const std::optional<AreaId>& open, bool in_folder) {
    const std::string id = id_text(entry.id);
    const auto& rename = state.area_list.rename;
    if (rename && rename->area == entry.id) {
        return element::text_input<M>("area name", rename->text)
            .id(rename_input_id(entry.id))
            .size(kNameSize)
            .style(map_editor_look().styles.text_input)
            .on_input([](std::string text) { return M(RenameAreaInputChanged{std::move(text)}); })
            .on_submit(CommitRenameArea{});
    }
    const MapEditorLook& look = map_editor_look();
    auto name = element::text(entry.name)
                    .size(kNameSize)
                    .wrapping(element::Wrapping::None)
                    .color(entry.active ? look.theme.text : faded(kInactiveAlpha));
    auto content = element::row<M>({name}).spacing(4).align_y(element::Alignment::Center);
    if (!entry.active) {
        content.push(with_tooltip(element::container<M>(tag("Inactive")).into(),
                                  "Not used to find your location as you play"));
    }
    if (entry.has_secrets) {
        content.push(element::text(icons::icon_text(icons::kLockFill))
                         .size(kTagSize)
                         .font(element::Font::with_family(std::string(icons::kIconFontFamily)))
                         .color(look.faint));
    }
    if (entry.is_copy) {
        content.push(with_tooltip(
            element::container<M>(tag("copy")).into(),
            "One of several copies of the same map \u2014 open it to pick the active copy"));
    }
    if (entry.owner) {
        content.push(with_tooltip(element::container<M>(tag("owned by " + *entry.owner)).into(),
                                  fmt::format("Re-shared: {} shared a map owned by {}",
                                              entry.sharer.value_or("a friend"), *entry.owner)));
    }
    if (!entry.own && (entry.can_admin || entry.can_edit))
        content.push(tag(entry.can_admin ? "admin" : "edit"));
    const bool is_open = open == entry.id;
    Element<M> line = content.into();
    if (is_open) {
        // The open map's actions follow its name, on the next line when the pane is narrow.
        auto actions = element::flow<M>({std::move(line)}).spacing(4).line_spacing(2);
        actions.push(
            with_tooltip(icon_button(entry.active ? icons::kToggleOn : icons::kToggleOff,
                                     "map-editor-areas-active-" + id, ToggleAreaActive{entry.id}),
                         entry.active ? "Active \u2014 click to deactivate"
                                      : "Inactive \u2014 click to activate"));
        if (in_folder && entry.own) {
            actions.push(
                menu_button("Move\u2026", "map-editor-areas-move-" + id, OpenMoveArea{entry.id}));
        }
        if (entry.own || entry.can_admin) {
            actions.push(icon_button(icons::kPencil, "map-editor-areas-rename-" + id,
                                     StartRenameArea{entry.id}));
            actions.push(icon_button(icons::kTrash3, "map-editor-areas-delete-" + id,
                                     RequestDeleteArea{entry.id}));
        }
        // Only the cloud hands a map to someone else: elsewhere the offer could only fail.
        if (entry.own && in_cloud(state, entry.id)) {
            actions.push(menu_button("Transfer\u2026", "map-editor-areas-transfer-" + id,
                                     dialogs::OpenTransferArea{entry.id}));
        }
        if (entry.servers_target) {
            actions.push(menu_button("Servers\u2026", "map-editor-areas-servers-" + id,
                                     servers::OpenServers{scope_target(*entry.servers_target)}));
        }
        line = actions.into();
    }
    return element::button<M>(element::container<M>(std::move(line)).width(element::fill))
        .id("map-editor-areas-row-" + id)
        .width(element::fill)
        .style(is_open ? look.styles.selected : look.styles.list_row)
        .on_press(SelectArea{entry.id});
}

// The menu of a folder row: the user's own folders are made, renamed and deleted here, and
// those the cloud does not keep shared, transferred and tied to servers.
void push_folder_menu(element::Flow<M>& header, const State& state, const AreaListGroup& group,
                      const std::string& key_id) {
    const AtlasId& atlas = group.key.atlas;
    const bool cloud = state.area_list.cloud_atlas_ids.contains(atlas);
    if (group.listed) {
        header.push(
            with_tooltip(icon_button(icons::kPlusLg, "map-editor-areas-folder-new-" + key_id,
                                     OpenNewAreaInAtlas{atlas}),
                         "New map in folder"));
        header.push(
            with_tooltip(icon_button(icons::kPencil, "map-editor-areas-folder-rename-" + key_id,
                                     StartRenameAtlas{atlas}),
                         "Rename folder"));
        header.push(
            with_tooltip(icon_button(icons::kTrash3, "map-editor-areas-folder-delete-" + key_id,
                                     RequestDeleteAtlas{atlas}),
                         "Delete folder"));
        // Sharing and offers are the cloud's: a folder it does not keep could only fail.
        if (cloud) {
            header.push(menu_button("Share\u2026", "map-editor-areas-folder-share-" + key_id,
                                    dialogs::OpenShareAtlas{atlas}));
            header.push(menu_button("Transfer\u2026", "map-editor-areas-folder-transfer-" + key_id,
                                    dialogs::OpenTransferAtlas{atlas}));
        }
    }
    if (!cloud) {
        header.push(menu_button(
            "Servers\u2026", "map-editor-areas-folder-servers-" + key_id,
            servers::OpenServers{{.kind = map_keys::ScopeTarget::Kind::Atlas, .id = atlas}}));
    }
}

void push_folder(element::Column<M>& column, const State& state, const AreaListGroup& group,
                 const std::optional<AreaId>& open) {
    const MapEditorLook& look = map_editor_look();
    const bool is_folder = group.key.kind == AreaListSectionKey::Kind::Folder;
    const std::string key_id = is_folder ? id_text(group.key.atlas) : "loose";
    const auto& rename = state.area_list.folder_rename;
    if (is_folder && rename && rename->atlas == group.key.atlas) {
        column.push(element::text_input<M>("folder name", rename->text)
                        .id(folder_rename_input_id(group.key.atlas))
                        .size(kFolderNameSize)
                        .style(look.styles.text_input)
                        .on_input([](std::string text) {
                            return M(RenameAtlasInputChanged{std::move(text)});
                        })
                        .on_submit(CommitRenameAtlas{}));
    } else {
        const bool collapsed = state.area_list.collapsed.contains(group.key);
        const std::string count =
            group.entries.empty() ? "empty" : std::to_string(group.entries.size());
        // The folder menu follows the name, on the next line when the pane is narrow.
        auto header =
            element::flow<M>({element::row<M>({element::text(collapsed ? "\u25b8" : "\u25be")
                                                   .size(kTagSize)
                                                   .color(look.muted),
                                               element::text(group.name)
                                                   .size(kFolderNameSize)
                                                   .wrapping(element::Wrapping::None),
                                               tag(count)})
                                  .spacing(6)
                                  .align_y(element::Alignment::Center)
                                  .into()})
                .spacing(4)
                .line_spacing(2);
        if (is_folder) push_folder_menu(header, state, group, key_id);
        column.push(
            element::button<M>(element::container<M>(std::move(header)).width(element::fill))
                .id("map-editor-areas-folder-" + key_id)
                .width(element::fill)
                .style(look.styles.list_row)
                .on_press(ToggleGroup{group.key}));
    }
    if (state.area_list.collapsed.contains(group.key)) return;
    for (const AreaListEntry& entry : group.entries)
        column.push(area_row(state, entry, open, true));
}

// A shared group or a part of one: its title, its folders, its loose maps.
void push_shared(element::Column<M>& column, const State& state, const SharedAreaGroup& group,
                 const std::optional<AreaId>& open) {
    column.push(section_title(group.name));
    for (const AreaListGroup& folder : group.folders)
        push_folder(column, state, folder, open);
    for (const AreaListEntry& entry : group.loose)
        column.push(area_row(state, entry, open, false));
}

Placement placement_of(const State& state, const map_keys::ScopeTarget& target) {
    switch (map_keys::scope_status(state.map_scopes, target, state.server_name)) {
    case map_keys::ScopeStatus::AssociatedHere:
        return Placement::ThisServer;
    case map_keys::ScopeStatus::Unscoped:
        return Placement::Unassigned;
    case map_keys::ScopeStatus::OtherServersOnly:
        return Placement::OtherServers;
    }
    return Placement::Unassigned;
}

Placement folder_placement(const State& state, const AreaListGroup& group) {
    if (group.key.kind != AreaListSectionKey::Kind::Folder) return Placement::ThisServer;
    if (state.area_list.cloud_atlas_ids.contains(group.key.atlas)) return Placement::ThisServer;
    return placement_of(state, {.kind = map_keys::ScopeTarget::Kind::Atlas, .id = group.key.atlas});
}

struct Lists {
    std::vector<AreaListGroup> own;
    std::vector<SharedAreaGroup> shared;
    std::vector<AreaListEntry> session;
};

Lists collect(const State& state, const tarvex_maps::mapper::Mapper& maps) {
    const auto snapshot = maps.snapshot();
    const auto backend = maps.backend();
    const std::set<AreaId> session_ids = backend->session_area_ids();
    const std::set<AreaId> cloud_ids = backend->cloud_area_ids();
    const model::AreaSet* disabled = snapshot->disabled_areas.get();
    const CopyLinks links =
        area_copy_links(snapshot_copy_sources(*snapshot), state.area_family_tokens);
    const auto is_copy = [&](const AreaId& id) {
        const auto found = links.find(id);
        return found != links.end() && !found->second.empty();
    };
    std::map<AtlasId, std::vector<AreaListEntry>> in_folders;
    for (const auto& folder : state.area_list.folders)
        in_folders[folder.id];
    std::vector<AreaListEntry> loose;
    std::map<Uuid, SharedOwner> owners;
    for (const auto& [id, area] : snapshot->areas) {
        const auto& access = area->access;
        const bool own = !access || access->is_owner;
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
            if (folder != in_folders.end()) {
                folder->second.push_back(std::move(entry));
                continue;
            }
            if (!cloud_ids.contains(id))
                entry.servers_target = ScopeTarget{.kind = ScopeTarget::Kind::Map, .id = id};
            loose.push_back(std::move(entry));
            continue;
        }
        SharedBy by = shared_by(state.received_shares ? &*state.received_shares : nullptr, *area);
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
        if (first) folder->second.name = area->atlas_name.value_or("Shared folder");
        folder->second.entries.push_back(std::move(entry));
    }
    Lists lists;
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
    while (auto entry = next_session_area_entry(walk))
        lists.session.push_back(std::move(*entry));
    sort_entries_by_name(lists.session);
    return lists;
}

// The part of a shared group placed `where`; none when nothing of it is.
std::optional<SharedAreaGroup> shared_part(const State& state, const SharedAreaGroup& group,
                                           Placement where) {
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

void push_placed(element::Column<M>& column, const State& state, const Placed& part,
                 const std::optional<AreaId>& open) {
    for (const AreaListGroup* group : part.own)
        push_folder(column, state, *group, open);
    for (const SharedAreaGroup& group : part.shared)
        push_shared(column, state, group, open);
}

void push_without_server(element::Column<M>& column, const State& state, const Lists& lists,
                         const std::optional<AreaId>& open) {
    const bool any_shared = !lists.shared.empty();
    if (!state.area_list.folders.empty()) {
        if (any_shared) column.push(section_title("My maps"));
        for (const AreaListGroup& group : lists.own)
            push_folder(column, state, group, open);
    } else if (!lists.own.empty()) {
        // Without folders the loose maps are the list itself.
        if (any_shared) column.push(section_title("My maps"));
        for (const AreaListEntry& entry : lists.own.front().entries)
            column.push(area_row(state, entry, open, false));
    }
    for (const SharedAreaGroup& group : lists.shared)
        push_shared(column, state, group, open);
}

void push_all_atlases(element::Column<M>& column, const State& state, const Lists& lists,
                      const std::optional<AreaId>& open) {
    const std::pair<Placement, std::string> sections[] = {
        {Placement::ThisServer, "On " + state.server_name},
        {Placement::Unassigned, "Unassigned"},
        {Placement::OtherServers, "Other servers"}};
    for (const auto& [where, title] : sections) {
        const Placed part = placed(state, lists, where);
        if (part.own.empty() && part.shared.empty()) continue;
        column.push(element::text(title).size(kFolderNameSize));
        push_placed(column, state, part, open);
    }
}

void push_this_server(element::Column<M>& column, const State& state, const Lists& lists,
                      const std::optional<AreaId>& open) {
    const MapEditorLook& look = map_editor_look();
    const Placed here = placed(state, lists, Placement::ThisServer);
    if (!lists.shared.empty() && !here.own.empty()) column.push(section_title("My maps"));
    push_placed(column, state, here, open);
    const Placed unassigned = placed(state, lists, Placement::Unassigned);
    std::size_t count = unassigned.own.size();
    for (const SharedAreaGroup& part : unassigned.shared)
        count += part.folders.size() + part.loose.size();
    if (count == 0) return;
    const AreaListSectionKey key{.kind = AreaListSectionKey::Kind::Unassigned, .atlas = {}};
    const bool collapsed = state.area_list.collapsed.contains(key);
    constexpr double kChevronAlpha = 0.6;
    constexpr double kCountAlpha = 0.45;
    column.push(
        element::button<M>(
            element::row<M>(
                {element::text(collapsed ? "\u25b8" : "\u25be")
                     .size(kTagSize)
                     .color(faded(kChevronAlpha)),
                 element::text("Unassigned").size(kFolderNameSize), element::horizontal_space(),
                 element::text(std::to_string(count)).size(kTagSize).color(faded(kCountAlpha))})
                .spacing(6)
                .align_y(element::Alignment::Center)
                .width(element::fill))
            .id("map-editor-areas-unassigned")
            .width(element::fill)
            .padding(element::Padding::axes(5, 10))
            .style(look.styles.list_row)
            .on_press(ToggleGroup{key}));
    if (!collapsed) push_placed(column, state, unassigned, open);
}

Element<M> header() {
    return element::row<M>(
               {element::text("Areas").size(kNameSize), element::horizontal_space(),
                with_tooltip(icon_button(icons::kPlusLg, "map-editor-areas-new-map", OpenNewArea{}),
                             "New map"),
                with_tooltip(
                    icon_button(icons::kFolderPlus, "map-editor-areas-new-folder", OpenNewAtlas{}),
                    "New folder")})
        .spacing(4)
        .padding(8)
        .align_y(element::Alignment::Center);
}

Element<M> scope_toggle(const State& state) {
    const MapEditorLook& look = map_editor_look();
    const bool all = state.area_list.show_all_atlases;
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

Element<Message> area_list_view(const State& state) {
    const MapEditorLook& look = map_editor_look();
    auto list = element::column<M>().spacing(2).padding(4);
    if (const tarvex_maps::mapper::Mapper* maps = editor_maps(state)) {
        const Lists lists = collect(state, *maps);
        const std::optional<AreaId> open = state.view ? state.view->area : std::nullopt;
        if (state.server_name.empty()) {
            push_without_server(list, state, lists, open);
        } else if (state.area_list.show_all_atlases) {
            push_all_atlases(list, state, lists, open);
        } else {
            push_this_server(list, state, lists, open);
        }
        if (!lists.session.empty()) {
            list.push(section_title("Session maps"));
            for (const AreaListEntry& entry : lists.session)
                list.push(area_row(state, entry, open, false));
        }
    }
    auto pane = element::column<M>({header()});
    if (!state.server_name.empty()) pane.push(scope_toggle(state));
    pane.push(element::scrollable<M>(std::move(list.width(element::fill)))
                  .style(look.styles.scrollable)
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

std::string folder_rename_input_id(const AtlasId& atlas) {
    return "map-editor-areas-folder-rename-input-" + id_text(atlas);
}

} // namespace tarvex_ui::windows::map_editor::area_list
