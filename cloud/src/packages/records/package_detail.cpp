#include "packages/records/package_detail.hpp"

#include "json/messages.hpp"
#include "json/record.hpp"

#include <span>
#include <string_view>

namespace tarvex_cloud::packages::records {
namespace {

namespace json = tarvex_platform::json;
using tarvex_platform::Error;
using tarvex_platform::Result;

template <typename T> Result<void> read_member(const json::Value& value, T& out) {
    return map::MapCodec<T>::read(value, out);
}

// The detail's own member `name`, read into `out`; false when `name` is none of them.
bool read_detail_member(std::string_view name, const json::Value& value, PackageDetail& out,
                        Result<void>& result) {
    if (name == "latest_version") {
        result = read_member(value, out.latest_version);
    } else if (name == "version_count") {
        result = read_member(value, out.version_count);
    } else if (name == "aligned_hosts") {
        result = read_member(value, out.aligned_hosts);
    } else if (name == "avg_rating") {
        result = read_member(value, out.avg_rating);
    } else if (name == "rating_count") {
        result = read_member(value, out.rating_count);
    } else if (name == "install_count") {
        result = read_member(value, out.install_count);
    } else if (name == "readme") {
        result = read_member(value, out.readme);
    } else if (name == "viewer_can_admin") {
        result = read_member(value, out.viewer_can_admin);
    } else {
        return false;
    }
    return true;
}

} // namespace

Result<PackageDetail> deserialize_package_detail(const json::Value& value) {
    const json::Object* members = value.as_object();
    if (members == nullptr) {
        return std::unexpected(Error(json::invalid_type_message(
            json::found_in(value), json::record_expectation("PackageDetail"))));
    }
    PackageDetail detail;
    for (const json::Member& member : *members) {
        Result<void> read;
        if (!read_detail_member(member.name, member.value, detail, read)) continue;
        if (!read) return std::unexpected(std::move(read.error()));
    }
    // The summary's reader skips the detail's members as names it does not know, which reads
    // the members set aside without copying them out.
    const std::span<const json::Member> all(members->begin(), members->end());
    if (auto read = json::Codec<PackageView>::read_members(all, detail.package); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return detail;
}

} // namespace tarvex_cloud::packages::records

namespace tarvex_platform::json {

Result<void> Codec<tarvex_cloud::packages::records::PackageDetail>::read(
    const Value& value, tarvex_cloud::packages::records::PackageDetail& out) {
    auto detail = tarvex_cloud::packages::records::deserialize_package_detail(value);
    if (!detail) return std::unexpected(std::move(detail.error()));
    out = std::move(*detail);
    return {};
}

} // namespace tarvex_platform::json
