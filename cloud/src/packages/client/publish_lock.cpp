/*
 * Turns the dependency texts of a manifest into exact versions, one dependency after another. A
 * spec goes through two requests: resolving owner and name gives the package id, and the id gives
 * the version list. The highest version in range is then picked from that list, and a second pick
 * without a range shows whether the range holds something newer back. A failure returns at once
 * and drops the locks gathered so far, so the caller sees a full lock or none.
 */
#include "packages/client/publish_lock.hpp"

#include "packages/client/registry_calls.hpp"
#include "script_packages/dependency_spec.hpp"
#include "semver/latest_matching.hpp"
#include "text/utf8.hpp"
#include "uuid/uuid.hpp"

#include <span>
#include <utility>

namespace tarvex_cloud::packages::client {
namespace {

using tarvex_platform::Error;
using tarvex_records::script_packages::VersionListItem;

std::string advice_line(const ResolvedDependency& locked, const std::string& latest) {
    std::string line = "dependency " + locked.owner_nickname + "/" + locked.name + ": locked v" +
                       locked.resolved_version + ", but v" + latest +
                       " is published and your range \"" + locked.range + "\" excludes it";
    // A trimmed view used for the test below; the message quotes the range as it was written.
    std::string_view range = tarvex_platform::text::trim_white_space(locked.range);
    if (range.starts_with('^')) range.remove_prefix(1);
    if (range.starts_with("0.0.") && locked.resolved_version.starts_with("0.0.")) {
        return line + " \u2014 a caret/bare requirement on a 0.0.x version pins to that exact "
                      "patch and never advances; widen it (e.g. \"*\" or \">=0.0.x\")";
    }
    return line + " \u2014 widen the range or re-publish to pick it up";
}

} // namespace

boost::asio::awaitable<tarvex_platform::Result<DependencyLock>>
lock_dependencies(PackageApiClient client, std::vector<std::string> dependencies) {
    DependencyLock lock;
    for (auto& spec : tarvex_records::script_packages::parse_dependency_list(dependencies)) {
        const std::string label = spec.owner + "/" + spec.name;
        const std::string range = spec.range.value_or("*");
        // Stays empty, and of the answer just `package_id` is used: the version comes from the
        // list below.
        std::optional<std::string> latest_tag;
        auto resolved = co_await packages_resolve(client, spec.owner, spec.name, latest_tag);
        if (!resolved) {
            co_return std::unexpected(Error("lock dependency " + label + ": " +
                                            cloud_api::cloud_error_text(resolved.error())));
        }
        std::string id = tarvex_platform::uuid::format_uuid(resolved->package_id);
        auto listed = co_await packages_list_versions_request(client, std::move(id));
        if (!listed) {
            co_return std::unexpected(Error("lock dependency " + label + ": " +
                                            cloud_api::cloud_error_text(listed.error())));
        }
        const std::span<const VersionListItem> versions(*listed);
        auto best =
            tarvex_platform::semver::latest_matching_version(versions, std::string_view(range));
        // Two layers: an error means the range could not be used, while an empty value further
        // down means it was fine but no version fits.
        if (!best) {
            co_return std::unexpected(Error("dependency " + label + " has an invalid range " +
                                            range + ": " + best.error().short_text()));
        }
        if (!*best) {
            co_return std::unexpected(
                Error("no published version of " + label + " satisfies " + range));
        }
        ResolvedDependency locked{.owner_nickname = spec.owner,
                                  .name = spec.name,
                                  .range = range,
                                  .resolved_version = std::move(**best)};
        // The same list without a range, so no further request. A failure here costs just the
        // advice, not the lock.
        auto latest = tarvex_platform::semver::latest_matching_version(
            versions, std::optional<std::string_view>());
        if (latest && *latest && **latest != locked.resolved_version) {
            lock.range_advice.push_back(advice_line(locked, **latest));
        }
        // Comes after the advice, which still reads `locked` before it is moved away.
        lock.dependencies.push_back(std::move(locked));
    }
    co_return lock;
}

std::string dependency_reference(const ResolvedDependency& dependency) {
    return "tarvex://" + dependency.owner_nickname + "/" + dependency.name;
}

} // namespace tarvex_cloud::packages::client
