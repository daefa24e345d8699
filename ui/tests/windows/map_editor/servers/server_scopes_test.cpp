#include "windows/map_editor/servers/server_scopes.hpp"

#include "windows/map_editor/editor_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::map_editor::scopes_test {
namespace {

using testing::area_record;
using testing::EditorFixture;
using testing::room_at;
namespace map_keys = tarvex_records::map_keys;
namespace map = tarvex_cloud::map;

const AreaId kLoose = testing::area_id(1);
const AreaId kFiled = testing::area_id(2);
const AreaId kElsewhere = testing::area_id(3);
const AtlasId kFolder = testing::area_id(9);

std::vector<map::AreaWithDetails> maps_and_folder() {
    map::AreaWithDetails filed = area_record(kFiled, "Filed", {room_at(1, 0, 0)});
    filed.area.atlas_id = kFolder;
    return {area_record(kLoose, "Loose", {room_at(1, 0, 0)}), filed,
            area_record(kElsewhere, "Elsewhere", {room_at(1, 0, 0)})};
}

std::vector<map_keys::MapScopeChange> changes_of(const Update& update) {
    if (!update.request) return {};
    return std::get<request::ChangeMapScopes>(*update.request).changes;
}

TEST(MapEditorScopes, ShowingAMapTiesItOrItsFolderToTheWindowsServerOnce) {
    EditorFixture f(maps_and_folder());
    f.state.map_scopes.areas[kElsewhere].entries = {"fire"};
    auto changes = changes_of(f.show(kFiled));
    ASSERT_EQ(changes.size(), 1U);
    const auto& folder = std::get<map_keys::SetAtlasServer>(changes[0]);
    EXPECT_EQ(folder.atlas_id, kFolder) << "the folder, not the map";
    EXPECT_EQ(folder.server, "ice");
    EXPECT_TRUE(folder.included);
    changes = changes_of(f.show(kLoose));
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(std::get<map_keys::SetAreaServer>(changes[0]).area_id, kLoose);
    EXPECT_TRUE(changes_of(f.show(kFiled)).empty()) << "tied already";
    EXPECT_TRUE(changes_of(f.show(kElsewhere)).empty()) << "the user tied it to another server";
}

TEST(MapEditorScopes, AWindowWithoutServerTiesNothingButItsDialogChangesScopes) {
    EditorFixture f(maps_and_folder());
    f.state.server_name.clear();
    EXPECT_TRUE(changes_of(f.show(kLoose)).empty());
    f.state.servers = {{.name = "fire", .dir = {}, .config = {}},
                       {.name = "ice", .dir = {}, .config = {}}};
    (void)f.send(servers::OpenServers{{map_keys::ScopeTarget::Kind::Area, kLoose}});
    ASSERT_TRUE(f.state.dialog.has_value());
    const auto& dialog = std::get<dialogs::ServerScopesDialog>(*f.state.dialog);
    EXPECT_EQ(dialog.name, "Loose");
    EXPECT_EQ(dialog.servers, (std::vector<std::string>{"fire", "ice"}));
    const auto changes = changes_of(f.send(servers::ToggleServer{"fire", true}));
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(
        map_keys::scope_servers(f.state.map_scopes, {map_keys::ScopeTarget::Kind::Area, kLoose}),
        (std::set<std::string>{"fire"}));
    // The application's answer replaces the window's copy and the dialog follows it.
    map_keys::MapScopes scopes;
    scopes.areas[kLoose].entries = {"ice"};
    (void)f.send(servers::MapScopesChanged{scopes});
    EXPECT_EQ(std::get<dialogs::ServerScopesDialog>(*f.state.dialog).shown_on,
              (std::set<std::string>{"ice"}));
    (void)f.send(dialogs::CloseDialog{});
    EXPECT_FALSE(f.send(servers::ToggleServer{"fire", false}).request.has_value())
        << "no dialog, nothing to toggle";
}

TEST(MapEditorScopes, UsingOnlyOneCopyActivatesItAndSwitchesTheOthersOff) {
    std::vector<map::AreaWithDetails> areas = maps_and_folder();
    areas[1].area.copied_from_area_id = kLoose;
    areas[2].area.copied_from_area_id = kFiled;
    EditorFixture f(std::move(areas));
    const Update update = f.send(area_list::UseOnlyArea{kFiled});
    ASSERT_TRUE(update.request.has_value());
    EXPECT_EQ(std::get<request::SetDisabledAreas>(*update.request).areas,
              (std::set<AreaId>{kLoose, kElsewhere}));
    const Update toggled = f.send(area_list::ToggleAreaActive{kLoose});
    EXPECT_EQ(std::get<request::SetDisabledAreas>(*toggled.request).areas,
              (std::set<AreaId>{kElsewhere}));
}

tarvex_cloud::shares::records::ShareGrantRow received(std::optional<AreaId> area,
                                                      std::optional<AtlasId> folder,
                                                      std::vector<std::string> hints) {
    tarvex_cloud::shares::records::ShareGrantRow row;
    row.grant.area_id = area;
    row.grant.atlas_id = folder;
    if (!hints.empty()) row.grant.host_hints = std::move(hints);
    return row;
}

TEST(MapEditorScopes, ReceivedSharesTieTheirFoldersAndMapsToTheServersTheirHintsName) {
    EditorFixture f(maps_and_folder());
    const auto server = [](std::string name, std::string host, std::uint16_t port) {
        tarvex_records::server_config::ServerEntry entry;
        entry.name = std::move(name);
        entry.config.host = std::move(host);
        entry.config.port = port;
        return entry;
    };
    f.state.servers = {server("realm", "game.example.org", 4000),
                       server("realm-tls", "game.example.org", 4443)};
    const AtlasId shared_folder = testing::area_id(0x31);
    const AtlasId tied_folder = testing::area_id(0x32);
    const AtlasId filing_folder = testing::area_id(0x33);
    const AreaId filed_map = testing::area_id(0x34);
    const AreaId loose_map = testing::area_id(0x35);
    f.state.map_scopes.atlases[tied_folder].entries = {"mine"};
    map::Area filed_in_list;
    filed_in_list.id = filed_map;
    filed_in_list.atlas_id = filing_folder;
    const std::vector<map::Area> areas{filed_in_list};
    const std::vector shares{received(std::nullopt, shared_folder, {"GAME.example.org:4000"}),
                             received(std::nullopt, tied_folder, {"game.example.org"}),
                             received(filed_map, std::nullopt, {" game.example.org:+4443 "}),
                             received(loose_map, std::nullopt, {"game.example.org"})};

    const auto changes = changes_of(f.send(area_list::AreaListLoaded{shares, areas}));
    ASSERT_EQ(changes.size(), 6U);
    const auto& folder = std::get<map_keys::SetAtlasScope>(changes[0]);
    EXPECT_EQ(folder.atlas_id, shared_folder);
    EXPECT_EQ(folder.servers, (std::set<std::string>{"realm"}));
    EXPECT_EQ(std::get<map_keys::MarkAtlasSeen>(changes[1]).atlas_id, shared_folder);
    EXPECT_EQ(std::get<map_keys::MarkAtlasSeen>(changes[2]).atlas_id, tied_folder)
        << "the user's own choice stands; the folder is only seen";
    const auto& filing = std::get<map_keys::SetAtlasScope>(changes[3]);
    EXPECT_EQ(filing.atlas_id, filing_folder) << "a map's hints go to the folder it is filed in";
    EXPECT_EQ(filing.servers, (std::set<std::string>{"realm-tls"}));
    EXPECT_EQ(std::get<map_keys::MarkAtlasSeen>(changes[4]).atlas_id, filing_folder);
    const auto& loose = std::get<map_keys::SetAreaScope>(changes[5]);
    EXPECT_EQ(loose.area_id, loose_map);
    EXPECT_EQ(loose.servers, (std::set<std::string>{"realm", "realm-tls"})) << "any port";
    EXPECT_EQ(
        map_keys::scope_servers(f.state.map_scopes, {map_keys::ScopeTarget::Kind::Area, loose_map}),
        loose.servers)
        << "applied to the window's copy";

    EXPECT_TRUE(changes_of(f.send(area_list::AreaListLoaded{shares, areas})).empty())
        << "the folders are seen and the map has servers";
    EXPECT_TRUE(changes_of(f.send(area_list::AreaListLoaded{
                               std::unexpected(tarvex_cloud::cloud_api::CloudError{
                                   tarvex_cloud::cloud_api::CloudError::Internal{"down"}}),
                               areas}))
                    .empty());
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::scopes_test
