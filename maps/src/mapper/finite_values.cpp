/*
 * Keeps NaN and infinity out of map writes. Updates go through `drop_fields`, which empties the
 * bad optionals so the rest of the write can go ahead; new items go through `error_unless_finite`,
 * which refuses the whole item. The overloads just list the float fields of their type, so a float
 * field added to one of these types is checked only once it is listed here too.
 */
#include "mapper/finite_values.hpp"

#include "logging/log.hpp"

#include <cmath>
#include <initializer_list>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_maps::mapper"};

// Takes pointers so the caller's own update is changed in place; the flag gathers several bad
// fields into a single warning.
void drop_fields(const map::AreaId& area, std::initializer_list<std::optional<float>*> fields) {
    bool dropped = false;
    for (std::optional<float>* field : fields) {
        // An empty field is passed over. With x = NaN and y = 4, x becomes empty and y keeps its
        // value.
        if (*field && !std::isfinite(**field)) {
            field->reset();
            dropped = true;
        }
    }
    if (dropped) {
        logging::warn(kLog, "a map write to area {} dropped a value that is not a finite number",
                      tarvex_platform::uuid::format_uuid(area));
    }
}

std::optional<tarvex_cloud::cloud_api::CloudError>
error_unless_finite(std::initializer_list<float> values) {
    for (float value : values) {
        if (!std::isfinite(value)) {
            return tarvex_cloud::cloud_api::CloudError{
                tarvex_cloud::cloud_api::CloudError::InvalidInput{
                    "map coordinates, sizes and weights must be finite numbers"}};
        }
    }
    return std::nullopt;
}

} // namespace

void drop_non_finite(const map::AreaId& area, tarvex_cloud::map::RoomUpdate& update) {
    drop_fields(area, {&update.x, &update.y});
}

void drop_non_finite(const map::AreaId& area, tarvex_cloud::map::ExitChanges& changes) {
    drop_fields(area, {&changes.weight});
}

void drop_non_finite(const map::AreaId& area, tarvex_cloud::map::LabelUpdate& update) {
    drop_fields(area, {&update.x, &update.y, &update.width, &update.height});
}

void drop_non_finite(const map::AreaId& area, tarvex_cloud::map::ShapeUpdate& update) {
    drop_fields(area, {&update.x, &update.y, &update.width, &update.height, &update.border_radius,
                       &update.stroke_width});
}

std::optional<tarvex_cloud::cloud_api::CloudError>
non_finite_error(const tarvex_cloud::map::NewExit& exit) {
    return error_unless_finite({exit.weight});
}

std::optional<tarvex_cloud::cloud_api::CloudError>
non_finite_error(const tarvex_cloud::map::NewLabel& label) {
    return error_unless_finite({label.x, label.y, label.width, label.height});
}

std::optional<tarvex_cloud::cloud_api::CloudError>
non_finite_error(const tarvex_cloud::map::NewShape& shape) {
    // An absent stroke width counts as 0, which is finite, so it never causes a refusal.
    return error_unless_finite({shape.x, shape.y, shape.width, shape.height, shape.border_radius,
                                shape.stroke_width.value_or(0.0F)});
}

} // namespace tarvex_maps::mapper
