#pragma once

#include "app/app.hpp"
#include "support/app_fixture.hpp"
#include "windows/map_editor/ids.hpp"

#include <gmock/gmock.h>

#include <set>
#include <utility>
#include <vector>

// What the application update's tests share, each test file testing the routing to one kind of
// window so that none compiles every window's messages.
namespace tarvex_ui::testing {

namespace update_support {
using app::AppMessage;
using app::AppState;
using app::AppTask;
using sessions::AreaId;
using sessions::SharedText;
namespace message = app::message;
namespace map_editor = windows::map_editor;

template <typename T> inline const T* as(const AppMessage& message) {
    return std::get_if<T>(&message);
}

class RecordingMapper : public map_editor::MapperHandle {
public:
    void set_disabled_areas(std::set<AreaId> areas) override { disabled.push_back(areas); }
    void set_hidden_maps(std::set<AreaId> areas, std::set<map_editor::AtlasId>) override {
        hidden_areas = std::move(areas);
    }
    std::vector<std::set<AreaId>> disabled;
    std::set<AreaId> hidden_areas;
};

inline AreaId area(std::uint8_t last) {
    AreaId id;
    id.bytes[15] = last;
    return id;
}

inline void add_map_editor(AppState& state, std::uint64_t id,
                           map_editor::SharedMapperHandle mapper = {}) {
    const AppTask opened = app_update(
        state, message::WindowOpened{window_id(id),
                                     map_editor::Open{std::move(mapper), SharedText("ice")}});
    tarvex_toolkit::task::run_sends(opened.actions());
}
} // namespace update_support

using update_support::add_map_editor;
using update_support::area;
using update_support::as;
using update_support::RecordingMapper;

} // namespace tarvex_ui::testing

// The names every test of the application's update uses, brought in whole by each.
namespace tarvex_ui::app::update_tests {
using testing::add_main_window;
using testing::add_map_editor;
using testing::add_session;
using testing::app_state;
using testing::area;
using testing::as;
using ::testing::ElementsAre;
using testing::leaves;
using testing::RecordingMapper;
using testing::window_id;
namespace automations = windows::automations;
namespace main_window = windows::main_window;
namespace map_editor = windows::map_editor;
namespace settings_window = windows::settings;
namespace runtime_event = tarvex_core::session::runtime::event;
} // namespace tarvex_ui::app::update_tests
