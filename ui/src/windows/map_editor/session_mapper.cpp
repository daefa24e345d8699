#include "windows/map_editor/session_mapper.hpp"

#include "mapper/mapper.hpp"
#include "sessions/session_maps.hpp"

#include <memory>
#include <utility>

namespace tarvex_ui::windows::map_editor {
namespace {

class SessionEditorMapper final : public Mapper {
public:
    explicit SessionEditorMapper(tarvex_core::session::runtime::SharedMapper mapper)
        : mapper_(std::move(mapper)) {}

    void set_disabled_areas(std::set<AreaId> areas) override {
        sessions::set_session_disabled_areas(*mapper_, areas);
    }
    void set_hidden_maps(std::set<AreaId> areas, std::set<AtlasId> atlases) override {
        tarvex_cloud::mapper::mapper_set_map_scopes(*mapper_, {atlases.begin(), atlases.end()},
                                                    {areas.begin(), areas.end()});
    }
    // The session's maps already follow the account (they are woken on sign-in and out).

private:
    tarvex_core::session::runtime::SharedMapper mapper_;
};

} // namespace

SharedMapper session_editor_mapper(tarvex_core::session::runtime::SharedMapper mapper) {
    if (!mapper) return nullptr;
    return std::make_shared<SessionEditorMapper>(std::move(mapper));
}

} // namespace tarvex_ui::windows::map_editor
