#include "script_packages/package_manifest.hpp"

#include "script_packages/package_manifest_reading.hpp"
#include "script_packages/permission_rules.hpp"

#include <array>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
using tarvex_platform::Result;

constexpr std::array<std::string_view, 10> kManifestKeys = {
    "version",  "description", "entry",  "min_tarvex_version", "dependencies",
    "requires", "hosts",       "params", "permissions",        "importable"};
constexpr std::size_t kParamsMember = 7;
// Early manifests called the parameter list "options".
constexpr std::array<MemberAlias, 1> kManifestAliases = {{{"options", kParamsMember}}};
constexpr ManifestRecordShape kManifestShape{
    .name = "PackageManifest", .keys = kManifestKeys, .required = 0, .aliases = kManifestAliases};

// `source` is a reader at the member's value or the parsed value itself.
template <typename Source>
Result<void> read_manifest_member(Source& reader, std::size_t index, PackageManifest& out) {
    switch (index) {
    case 0:
        return json::read(reader, out.version);
    case 1:
        return json::read(reader, out.description);
    case 2:
        return json::read(reader, out.entry);
    case 3:
        return json::read(reader, out.min_tarvex_version);
    case 4:
        return json::read(reader, out.dependencies);
    case 5:
        return json::read(reader, out.requires_packages);
    case 6:
        return json::read(reader, out.hosts);
    case kParamsMember:
        return json::read(reader, out.params);
    case 8:
        return json::read(reader, out.permissions);
    default:
        return json::read(reader, out.importable);
    }
}

template <typename Source> Result<void> read_manifest(Source& source, PackageManifest& out) {
    return read_manifest_record(source, kManifestShape, [&](auto& member, std::size_t index) {
        return read_manifest_member(member, index, out);
    });
}

void write_text(json::Writer& writer, std::string_view key,
                const std::optional<std::string>& text) {
    if (!text) return;
    writer.write_key(key);
    writer.write_string(*text);
}

void write_list(json::Writer& writer, std::string_view key, const std::vector<std::string>& list) {
    if (list.empty()) return;
    writer.write_key(key);
    json::write(writer, list);
}

template <typename... Parts> std::string joined(const Parts&... parts) {
    std::string text;
    (text.append(parts), ...);
    return text;
}

} // namespace

Result<PackageManifest> package_manifest_from_json(std::string_view text) {
    json::Reader reader(text);
    PackageManifest manifest;
    if (auto read = read_manifest(reader, manifest); !read) {
        return std::unexpected(std::move(read.error()));
    }
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return manifest;
}

Result<PackageManifest> package_manifest_from_value(const json::Value& value) {
    PackageManifest manifest;
    if (auto read = read_manifest(value, manifest); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return manifest;
}

void package_manifest_to_json(json::Writer& writer, const PackageManifest& manifest) {
    writer.begin_object();
    writer.write_key("version");
    writer.write_string(manifest.version);
    if (!manifest.description.empty()) {
        writer.write_key("description");
        writer.write_string(manifest.description);
    }
    write_text(writer, "entry", manifest.entry);
    write_text(writer, "min_tarvex_version", manifest.min_tarvex_version);
    write_list(writer, "dependencies", manifest.dependencies);
    write_list(writer, "requires", manifest.requires_packages);
    write_list(writer, "hosts", manifest.hosts);
    if (!manifest.params.empty()) {
        writer.write_key("params");
        package_params_to_json(writer, manifest.params);
    }
    if (!permissions_is_empty(manifest.permissions)) {
        writer.write_key("permissions");
        package_permissions_to_json(writer, manifest.permissions);
    }
    if (!manifest.importable) {
        writer.write_key("importable");
        writer.write_bool(false);
    }
    writer.end_object();
}

std::string PackageError::display_text() const {
    struct Describe {
        std::string operator()(const Network& e) const {
            return joined("package network error: ", e.text);
        }
        std::string operator()(const NotFound& e) const {
            return joined("package not found: ", e.text);
        }
        std::string operator()(const IntegrityMismatch& e) const {
            return joined("integrity mismatch for ", e.specifier, ": expected ", e.expected,
                          ", got ", e.got);
        }
        std::string operator()(const InvalidManifest& e) const {
            return joined("invalid package manifest: ", e.text);
        }
        std::string operator()(const Offline& e) const {
            return joined("offline and no cached package: ", e.text);
        }
        std::string operator()(const Other& e) const { return joined("package error: ", e.text); }
    };
    return std::visit(Describe{}, kind);
}

} // namespace tarvex_records::script_packages

namespace tarvex_platform::json {

using tarvex_records::script_packages::PackageManifest;

Result<void> Codec<PackageManifest>::read(Reader& reader, PackageManifest& out) {
    return tarvex_records::script_packages::read_manifest(reader, out);
}

Result<void> Codec<PackageManifest>::read(const Value& value, PackageManifest& out) {
    return tarvex_records::script_packages::read_manifest(value, out);
}

} // namespace tarvex_platform::json
