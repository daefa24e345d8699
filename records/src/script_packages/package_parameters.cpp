#include "script_packages/package_parameters.hpp"

#include "script_packages/package_manifest_reading.hpp"

#include <array>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
using tarvex_platform::Result;

constexpr std::array<std::string_view, 8> kParameterKeys = {
    "key", "label", "secret", "required", "type", "default", "options", "fields"};
constexpr ManifestRecordShape kParameterShape{
    .name = "PackageParameter", .keys = kParameterKeys, .required = 0};

template <typename Source>
Result<void> read_parameter_member(Source& reader, std::size_t index, PackageParameter& out) {
    switch (index) {
    case 0:
        return json::read(reader, out.key);
    case 1:
        return json::read(reader, out.label);
    case 2:
        return json::read(reader, out.secret);
    case 3:
        return json::read(reader, out.required);
    case 4:
        return json::read(reader, out.type);
    case 5:
        return json::read(reader, out.default_value);
    case 6:
        return json::read(reader, out.options);
    default:
        return json::read(reader, out.fields);
    }
}

} // namespace

Result<std::vector<PackageParameter>> package_parameters_from_json(json::Reader& reader) {
    std::vector<PackageParameter> parameters;
    if (auto read = json::read(reader, parameters); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return parameters;
}

Result<ParamType> param_type_from_json(json::Reader& reader) {
    ParamType type = ParamType::String;
    if (auto read = json::read(reader, type); !read)
        return std::unexpected(std::move(read.error()));
    return type;
}

Result<std::vector<ParamOption>> param_options_from_json(json::Reader& reader) {
    std::vector<ParamOption> options;
    if (auto read = json::read(reader, options); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return options;
}

void package_parameter_to_json(json::Writer& writer, const PackageParameter& parameter) {
    writer.begin_object();
    writer.write_key("key");
    writer.write_string(parameter.key);
    if (parameter.label) {
        writer.write_key("label");
        writer.write_string(*parameter.label);
    }
    writer.write_key("secret");
    writer.write_bool(parameter.secret);
    writer.write_key("required");
    writer.write_bool(parameter.required);
    writer.write_key("type");
    json::write(writer, parameter.type);
    if (parameter.default_value) {
        writer.write_key("default");
        json::write_value(writer, *parameter.default_value);
    }
    if (!parameter.options.empty()) {
        writer.write_key("options");
        json::write(writer, parameter.options);
    }
    if (!parameter.fields.empty()) {
        writer.write_key("fields");
        package_params_to_json(writer, parameter.fields);
    }
    writer.end_object();
}

void package_params_to_json(json::Writer& writer, std::span<const PackageParameter> parameters) {
    writer.begin_array();
    for (const PackageParameter& parameter : parameters)
        package_parameter_to_json(writer, parameter);
    writer.end_array();
}

} // namespace tarvex_records::script_packages

namespace tarvex_platform::json {

using tarvex_records::script_packages::PackageParameter;

Result<void> Codec<PackageParameter>::read(Reader& reader, PackageParameter& out) {
    return tarvex_records::script_packages::read_manifest_record(
        reader, tarvex_records::script_packages::kParameterShape,
        [&](Reader& r, std::size_t index) {
            return tarvex_records::script_packages::read_parameter_member(r, index, out);
        });
}

Result<void> Codec<PackageParameter>::read(const Value& value, PackageParameter& out) {
    return tarvex_records::script_packages::read_manifest_record(
        value, tarvex_records::script_packages::kParameterShape,
        [&](const Value& member, std::size_t index) {
            return tarvex_records::script_packages::read_parameter_member(member, index, out);
        });
}

} // namespace tarvex_platform::json
