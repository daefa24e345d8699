#include "sessions/session_mapper_handle.hpp"

#include "mapper/mapper.hpp"
#include "sessions/session_maps.hpp"

#include <memory>
#include <utility>

namespace tarvex_ui::sessions {
namespace {

namespace maps = tarvex_maps;
using tarvex_records::map_keys::AtlasId;
using tarvex_records::settings::AreaId;

class SessionMapperHandle final : public components::MapperHandle {
public:
    explicit SessionMapperHandle(tarvex_core::session::runtime::SharedMapper mapper)
        : mapper_(std::move(mapper)) {}

    void set_disabled_areas(std::set<AreaId> areas) override {
        set_session_disabled_areas(*mapper_, areas);
    }
    void set_hidden_maps(std::set<AreaId> areas, std::set<AtlasId> atlases) override {
        maps::mapper::mapper_set_map_scopes(*mapper_, {atlases.begin(), atlases.end()},
                                            {areas.begin(), areas.end()});
    }
    // The session's maps already follow the account (they are woken on sign-in and out).

    std::shared_ptr<maps::mapper::Mapper> maps() const override { return mapper_; }

private:
    tarvex_core::session::runtime::SharedMapper mapper_;
};

} // namespace

components::SharedMapperHandle
session_mapper_handle(tarvex_core::session::runtime::SharedMapper mapper) {
    if (!mapper) return nullptr;
    return std::make_shared<SessionMapperHandle>(std::move(mapper));
}

} // namespace tarvex_ui::sessions
