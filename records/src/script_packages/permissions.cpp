#include "script_packages/permissions.hpp"

#include "script_packages/package_manifest_reading.hpp"

#include <array>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
using tarvex_platform::Result;

constexpr std::array<std::string_view, 6> kPermissionKeys = {"net", "read",   "write",
                                                             "env", "import", "tarvex"};
constexpr ManifestRecordShape kPermissionsShape{
    .name = "PackagePermissions", .keys = kPermissionKeys, .required = std::nullopt};

template <typename Source>
Result<void> read_permission_member(Source& reader, std::size_t index, PackagePermissions& out) {
    switch (index) {
    case 0:
        return json::read(reader, out.net);
    case 1:
        return json::read(reader, out.read);
    case 2:
        return json::read(reader, out.write);
    case 3:
        return json::read(reader, out.env);
    case 4:
        return json::read(reader, out.import);
    default:
        return json::read(reader, out.tarvex);
    }
}

void write_list(json::Writer& writer, std::string_view key, const std::vector<std::string>& list) {
    if (list.empty()) return;
    writer.write_key(key);
    json::write(writer, list);
}

} // namespace

Result<PackagePermissions> package_permissions_from_json(json::Reader& reader) {
    PackagePermissions permissions;
    auto read =
        read_manifest_record(reader, kPermissionsShape, [&](json::Reader& r, std::size_t index) {
            return read_permission_member(r, index, permissions);
        });
    if (!read) return std::unexpected(std::move(read.error()));
    return permissions;
}

Result<ImportMode> import_mode_from_json(json::Reader& reader) {
    ImportMode mode = ImportMode::None;
    if (auto read = json::read(reader, mode); !read)
        return std::unexpected(std::move(read.error()));
    return mode;
}

void package_permissions_to_json(json::Writer& writer, const PackagePermissions& permissions) {
    writer.begin_object();
    write_list(writer, "net", permissions.net);
    write_list(writer, "read", permissions.read);
    write_list(writer, "write", permissions.write);
    write_list(writer, "env", permissions.env);
    if (permissions.import != ImportMode::None) {
        writer.write_key("import");
        json::write(writer, permissions.import);
    }
    if (any_capability(permissions.tarvex)) {
        writer.write_key("tarvex");
        write_capabilities_block(writer, permissions.tarvex);
    }
    writer.end_object();
}

} // namespace tarvex_records::script_packages

namespace tarvex_platform::json {

using tarvex_records::script_packages::PackagePermissions;

Result<void> Codec<PackagePermissions>::read(Reader& reader, PackagePermissions& out) {
    auto permissions = tarvex_records::script_packages::package_permissions_from_json(reader);
    if (!permissions) return std::unexpected(std::move(permissions.error()));
    out = std::move(*permissions);
    return {};
}

Result<void> Codec<PackagePermissions>::read(const Value& value, PackagePermissions& out) {
    return tarvex_records::script_packages::read_manifest_record(
        value, tarvex_records::script_packages::kPermissionsShape,
        [&](const Value& member, std::size_t index) {
            return tarvex_records::script_packages::read_permission_member(member, index, out);
        });
}

} // namespace tarvex_platform::json
