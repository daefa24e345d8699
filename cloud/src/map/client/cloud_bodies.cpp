#include "map/client/cloud_bodies.hpp"

#include "json/enum_text.hpp"
#include "json/writer.hpp"
#include "uuid/uuid.hpp"

#include <utility>

namespace tarvex_cloud::map::client {

using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

namespace json = tarvex_platform::json;

// One compact object, member by member: `value` writes null for none, `omitted` leaves the
// member out.
class Body {
public:
    Body() { writer_.begin_object(); }

    void value(std::string_view name, std::string_view text) {
        writer_.write_key(name);
        writer_.write_string(text);
    }
    void value(std::string_view name, bool flag) {
        writer_.write_key(name);
        writer_.write_bool(flag);
    }
    void value(std::string_view name, std::int32_t number) {
        writer_.write_key(name);
        writer_.write_signed(number);
    }
    void value(std::string_view name, float number) {
        writer_.write_key(name);
        writer_.write_float(number);
    }
    void value(std::string_view name, const tarvex_platform::uuid::Uuid& id) {
        value(name, tarvex_platform::uuid::format_uuid(id));
    }
    template <json::DescribedEnum E> void value(std::string_view name, E variant) {
        value(name, json::variant_name(variant));
    }
    template <typename T> void value(std::string_view name, const std::optional<T>& given) {
        if (given) return value(name, *given);
        writer_.write_key(name);
        writer_.write_null();
    }
    template <typename T> void omitted(std::string_view name, const std::optional<T>& given) {
        if (given) value(name, *given);
    }

    [[nodiscard]] CloudResult<std::string> finish() && {
        writer_.end_object();
        auto text = std::move(writer_).finish();
        if (!text) {
            return std::unexpected(CloudError{CloudError::InvalidInput{
                "map coordinates, sizes and weights must be finite numbers"}});
        }
        return std::move(*text);
    }

    // For bodies without floats, which cannot fail.
    [[nodiscard]] std::string text() && { return std::move(*this).finish().value(); }

private:
    json::Writer writer_{
        {.layout = json::Layout::Compact, .non_finite_floats = json::NonFiniteFloats::Refuse}};
};

} // namespace

std::string new_area_body(std::string_view name, const std::optional<AtlasId>& atlas) {
    Body body;
    body.value("name", name);
    body.value("atlas_id", atlas);
    return std::move(body).text();
}

std::string area_update_body(const std::optional<std::string>& name, const AtlasChange& atlas) {
    Body body;
    body.omitted("name", name);
    if (const auto* into = std::get_if<AtlasChange::FileInto>(&atlas.change)) {
        body.value("atlas_id", into->atlas_id);
    } else if (std::holds_alternative<AtlasChange::TakeOut>(atlas.change)) {
        body.value("atlas_id", std::optional<AtlasId>());
    }
    return std::move(body).text();
}

CloudResult<std::string> room_update_body(const RoomUpdate& update) {
    Body body;
    body.value("title", update.title);
    body.value("description", update.description);
    body.value("level", update.level);
    body.value("x", update.x);
    body.value("y", update.y);
    body.value("color", update.color);
    body.omitted("is_secret", update.is_secret);
    if (const auto* set = std::get_if<ExternalIdChange::Set>(&update.external_id.change)) {
        body.value("external_id", std::string_view(set->external_id));
    } else if (std::holds_alternative<ExternalIdChange::Clear>(update.external_id.change)) {
        body.value("external_id", std::optional<std::string>());
    }
    return std::move(body).finish();
}

CloudResult<std::string> new_exit_body(const NewExit& exit) {
    Body body;
    body.value("from_direction", exit.from_direction);
    body.value("to_area_id", exit.to_area_id);
    body.value("to_room_number", exit.to_room_number);
    body.value("to_direction", exit.to_direction);
    body.value("path", exit.path);
    body.value("is_hidden", exit.is_hidden);
    body.value("is_closed", exit.is_closed);
    body.value("is_locked", exit.is_locked);
    body.value("weight", exit.weight);
    body.value("command", exit.command);
    body.omitted("style", exit.style);
    body.omitted("is_secret", exit.is_secret);
    return std::move(body).finish();
}

CloudResult<std::string> exit_changes_body(const ExitChanges& changes) {
    Body body;
    body.value("from_direction", changes.from_direction);
    body.value("to_area_id", changes.to_area_id);
    body.value("to_room_number", changes.to_room_number);
    body.value("to_direction", changes.to_direction);
    body.value("path", changes.path);
    body.value("is_hidden", changes.is_hidden);
    body.value("is_closed", changes.is_closed);
    body.value("is_locked", changes.is_locked);
    body.value("weight", changes.weight);
    body.value("command", changes.command);
    body.omitted("style", changes.style);
    body.value("color", changes.color);
    body.omitted("is_secret", changes.is_secret);
    body.omitted("clear_to", changes.clear_to);
    return std::move(body).finish();
}

std::string property_body(std::string_view value) {
    Body body;
    body.value("value", value);
    return std::move(body).text();
}

std::string name_body(std::string_view name) {
    Body body;
    body.value("name", name);
    return std::move(body).text();
}

CloudResult<std::string> new_label_body(const NewLabel& label) {
    Body body;
    body.value("level", label.level);
    body.value("x", label.x);
    body.value("y", label.y);
    body.value("width", label.width);
    body.value("height", label.height);
    body.value("horizontal_alignment", label.horizontal_alignment);
    body.value("vertical_alignment", label.vertical_alignment);
    body.value("text", std::string_view(label.text));
    body.value("color", std::string_view(label.color));
    body.value("background_color", label.background_color);
    body.value("font_size", label.font_size);
    body.value("font_weight", label.font_weight);
    body.omitted("is_secret", label.is_secret);
    return std::move(body).finish();
}

CloudResult<std::string> label_update_body(const LabelUpdate& update) {
    Body body;
    body.value("level", update.level);
    body.value("x", update.x);
    body.value("y", update.y);
    body.value("width", update.width);
    body.value("height", update.height);
    body.value("horizontal_alignment", update.horizontal_alignment);
    body.value("vertical_alignment", update.vertical_alignment);
    body.value("text", update.text);
    body.value("color", update.color);
    body.value("background_color", update.background_color);
    body.value("font_size", update.font_size);
    body.value("font_weight", update.font_weight);
    body.omitted("is_secret", update.is_secret);
    return std::move(body).finish();
}

CloudResult<std::string> new_shape_body(const NewShape& shape) {
    Body body;
    body.value("level", shape.level);
    body.value("x", shape.x);
    body.value("y", shape.y);
    body.value("width", shape.width);
    body.value("height", shape.height);
    body.value("background_color", shape.background_color);
    body.value("stroke_color", shape.stroke_color);
    body.value("shape_type", shape.shape_type);
    body.value("border_radius", shape.border_radius);
    body.value("stroke_width", shape.stroke_width);
    body.omitted("is_secret", shape.is_secret);
    return std::move(body).finish();
}

CloudResult<std::string> shape_update_body(const ShapeUpdate& update) {
    Body body;
    body.value("level", update.level);
    body.value("x", update.x);
    body.value("y", update.y);
    body.value("width", update.width);
    body.value("height", update.height);
    body.value("background_color", update.background_color);
    body.value("stroke_color", update.stroke_color);
    body.value("shape_type", update.shape_type);
    body.omitted("radius", update.border_radius);
    body.value("stroke_width", update.stroke_width);
    body.omitted("is_secret", update.is_secret);
    return std::move(body).finish();
}

} // namespace tarvex_cloud::map::client
