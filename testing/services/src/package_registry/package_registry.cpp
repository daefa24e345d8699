/*
 * Turns HTTP requests into JSON replies from a package registry held in memory, and gives tests
 * direct calls that fill and read the same state. A request enters through the handler set up in
 * the constructor, has its bearer turned into a Viewer, and is then routed by answer_locked, first
 * to answer_publishing and after that through the routes below. Requests and test calls meet in
 * packages_ and module_bodies_ under mutex_. Helpers such as find, package_of and next_time take
 * no lock themselves and expect the caller to hold it. The gate's mutex is taken before mutex_, in
 * that order.
 */
#include "package_registry/package_registry.hpp"

#include "cloud_api/account_records.hpp"
#include "crypto/sha256.hpp"
#include "json/value.hpp"
#include "map/map_json.hpp"
#include "semver/requirement.hpp"
#include "semver/version.hpp"
#include "text/ascii.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>
#include <ranges>

namespace tarvex_testing::services {
namespace {

namespace json = tarvex_platform::json;
namespace semver = tarvex_platform::semver;

// The message goes into the JSON text unescaped, so it must hold no quotes, backslashes or control
// characters.
HttpReply error_reply(std::uint16_t status, std::string_view message) {
    return json_reply(status, "{\"error\":\"" + std::string(message) + "\"}");
}

// data_json is placed as it stands and must already be one complete JSON value, such as the text
// the *_json helpers return.
HttpReply data_reply(std::uint16_t status, const std::string& data_json) {
    return json_reply(status, "{\"data\":" + data_json + "}");
}

std::string text_of(const json::Value& value) {
    // Compact layout matters beyond size: resolved_json looks for "manifest":null in this output
    // with no space after the colon.
    json::Writer writer({.layout = json::Layout::Compact});
    json::write_value(writer, value);
    return std::move(writer).finish().value();
}

json::Value text_array(const std::vector<std::string>& texts) {
    json::Array elements;
    for (const std::string& text : texts)
        elements.emplace_back(text);
    return json::Value(std::move(elements));
}

// The path's segments after "/packages/".
std::vector<std::string_view> segments_after(std::string_view path, std::string_view prefix) {
    std::vector<std::string_view> segments;
    // A path without the prefix gives no segments, and neither does the bare prefix.
    // "/packages/abc/versions" gives "abc" and "versions", and a trailing slash adds nothing:
    // "/packages/abc/" gives just "abc". The views point into the caller's path, so they must not
    // outlive the request.
    if (!path.starts_with(prefix)) return segments;
    path.remove_prefix(prefix.size());
    while (!path.empty()) {
        const auto slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        // On the last segment slash is npos, and npos + 1 wraps to 0: without this break nothing
        // would be removed and the loop would not end.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

// An empty part is found in any text, so an empty search term filters nothing out. Case is folded
// for ASCII letters.
bool contains_ignoring_case(std::string_view text, std::string_view part) {
    using tarvex_platform::text::to_ascii_lowercase;
    return to_ascii_lowercase(text).find(to_ascii_lowercase(part)) != std::string::npos;
}

// A member of a small JSON body, none when the body or the member does not read.
std::optional<json::Value> body_member(const RecordedRequest& request, std::string_view name) {
    auto parsed = json::parse(request.body);
    if (!parsed || parsed->as_object() == nullptr) return std::nullopt;
    const json::Value* member = parsed->as_object()->find(name);
    if (member == nullptr) return std::nullopt;
    // Handed out as a copy, because member points into parsed, which is destroyed on return.
    return *member;
}

} // namespace

PackageRegistry::PackageRegistry(HttpServer& server)
    : server_(server), gate_(std::make_shared<Gate>()) {
    // Set before the handlers are registered, so the first request already finds the registry and
    // a null pointer can mean just one thing: the registry is gone.
    gate_->registry = this;
    // The handler owns a share of the gate rather than a bare this, so it can still be called
    // after the registry is destroyed. The gate's mutex is held for the whole answer, which means
    // registry requests run one at a time and the account handler called from viewer_of must not
    // call back into the registry.
    auto serve = [gate = gate_](const RecordedRequest& request) {
        const std::lock_guard lock(gate->mutex);
        if (gate->registry == nullptr) return error_reply(503, "package registry gone");
        return gate->registry->answer(request);
    };
    server.fallback("/packages", serve);
    server.fallback("/modules", serve);
    server.fallback("/uploads", serve);
}

PackageRegistry::~PackageRegistry() {
    // Waits for a request that is being answered to finish. Once the pointer is cleared, no
    // handler reaches this object again.
    const std::lock_guard lock(gate_->mutex);
    gate_->registry = nullptr;
}

std::string PackageRegistry::add(RegistryPackage package) {
    const std::lock_guard lock(mutex_);
    // The owner and name are read here, before package is moved from on the next line. Replacing
    // the listing leaves the id, versions, comments, ratings and shares of an existing package as
    // they were.
    Package& held = package_of(package.owner, package.name);
    held.listing = std::move(package);
    return held.id;
}

std::string PackageRegistry::publish(const std::string& owner, const std::string& name,
                                     RegistryVersion version) {
    const std::lock_guard lock(mutex_);
    Package& held = package_of(owner, name);
    // Bodies are stored under their URL path before version is moved into the list. The version
    // keeps its own copy of each body, and resolved_json hashes that copy.
    for (const RegistryModule& module : version.modules) {
        module_bodies_[module_path(owner, name, version.version, module.subpath)] = module.body;
    }
    held.versions.push_back(std::move(version));
    return held.id;
}

std::string PackageRegistry::id_of(const std::string& owner, const std::string& name) const {
    const std::lock_guard lock(mutex_);
    const Package* held = find(owner, name);
    // A package that is not held gives an empty string rather than an error.
    return held == nullptr ? std::string() : held->id;
}

void PackageRegistry::share(const std::string& owner, const std::string& name,
                            std::string nickname) {
    const std::lock_guard lock(mutex_);
    // Makes a package with default settings when owner/name is not held yet. Sharing twice with
    // the same nickname just repeats it in the list, which is searched for membership alone.
    package_of(owner, name).shared_with.push_back(std::move(nickname));
}

void PackageRegistry::tamper(const std::string& owner, const std::string& name,
                             const std::string& version, const std::string& subpath,
                             std::string body) {
    const std::lock_guard lock(mutex_);
    // Changes the served copy and leaves the one inside the version untouched. Resolve answers
    // therefore go on announcing the hash of the published body while the URL serves different
    // bytes.
    module_bodies_[module_path(owner, name, version, subpath)] = std::move(body);
}

void PackageRegistry::fail_version_lists(bool fail) {
    const std::lock_guard lock(mutex_);
    fail_lists_ = fail;
}

void PackageRegistry::set_latency(std::chrono::milliseconds latency) {
    const std::lock_guard lock(mutex_);
    latency_ = latency;
}

void PackageRegistry::stop_answering(bool silent) {
    const std::lock_guard lock(mutex_);
    silent_ = silent;
}

std::vector<RegistryComment> PackageRegistry::comments(const std::string& owner,
                                                       const std::string& name) const {
    const std::lock_guard lock(mutex_);
    std::vector<RegistryComment> listed;
    if (const Package* held = find(owner, name)) {
        for (const Comment& comment : held->comments)
            listed.push_back({comment.author, comment.body});
    }
    return listed;
}

std::map<std::string, int> PackageRegistry::ratings(const std::string& owner,
                                                    const std::string& name) const {
    const std::lock_guard lock(mutex_);
    const Package* held = find(owner, name);
    return held == nullptr ? std::map<std::string, int>() : held->ratings;
}

std::string PackageRegistry::module_path(const std::string& owner, const std::string& name,
                                         const std::string& version, const std::string& subpath) {
    // The same text is the key in module_bodies_ and the path of the content_url in resolve
    // answers, and module_body looks it up by the request's path unchanged. A change of form has
    // to reach all of these at once, which is why they share this method.
    return "/modules/" + owner + "/" + name + "/" + version + "/" + subpath;
}

PackageRegistry::Package& PackageRegistry::package_of(const std::string& owner,
                                                      const std::string& name) {
    // The reference returned points into the packages_ vector, so it is good until the next
    // package is made, which may move the elements. Callers use it while they still hold mutex_.
    if (Package* held = find(owner, name)) return *held;
    auto [owner_id, added] = owner_ids_.try_emplace(owner);
    // An owner's id is minted once and shared by all their packages. The new entry is already
    // counted in size(), so the first owner's id ends in 000000000001 and the tenth's in
    // 00000000000a.
    if (added) owner_id->second = fmt::format("5e000000-0000-4000-8000-{:012x}", owner_ids_.size());
    Package& made = packages_.emplace_back();
    // The size includes the package just added, so numbering starts at 1. Ids stay unique this way
    // as long as packages are not removed from the vector.
    made.id = fmt::format("67e55044-10b1-426f-9247-{:012x}", packages_.size());
    made.owner_id = owner_id->second;
    made.listing.owner = owner;
    made.listing.name = name;
    made.created_at = next_time();
    return made;
}

PackageRegistry::Package* PackageRegistry::find(const std::string& owner, const std::string& name) {
    const auto found = std::ranges::find_if(packages_, [&](const Package& p) {
        return p.listing.owner == owner && p.listing.name == name;
    });
    return found == packages_.end() ? nullptr : &*found;
}

const PackageRegistry::Package* PackageRegistry::find(const std::string& owner,
                                                      const std::string& name) const {
    // Casting const away is sound here because the other overload only reads packages_, and the
    // result is const again on return.
    return const_cast<PackageRegistry*>(this)->find(owner, name);
}

bool PackageRegistry::visible(const Package& package, const std::optional<Viewer>& viewer) {
    if (package.listing.is_public) return true;
    if (!viewer) return false;
    // The owner and the shared nicknames are matched by exact text, including case.
    return package.listing.owner == viewer->nickname ||
           std::ranges::find(package.shared_with, viewer->nickname) != package.shared_with.end();
}

PackageRegistry::Package* PackageRegistry::find_visible(std::string_view id,
                                                        const std::optional<Viewer>& viewer) {
    const auto found =
        std::ranges::find_if(packages_, [&](const Package& p) { return p.id == id; });
    // Missing and hidden packages give the same null, so the routes answer both with the same 404
    // and do not reveal that a private package exists.
    if (found == packages_.end() || !visible(*found, viewer)) return nullptr;
    return &*found;
}

std::string PackageRegistry::next_time() {
    // Made-up time that moves one second per call, so results are repeatable and do not depend on
    // the clock. A counter of 1 gives 00:00:01 and 3661 gives 01:01:01; after 86400 steps the time
    // of day starts over on the same date.
    ++counter_;
    return fmt::format("2026-01-01T{:02}:{:02}:{:02}Z", counter_ / 3600 % 24, counter_ / 60 % 60,
                       counter_ % 60);
}

std::optional<PackageRegistry::Viewer>
PackageRegistry::viewer_of(const RecordedRequest& request) const {
    // Every failure on the way, from a missing header to a profile that does not map, ends in
    // none. The caller tells a missing bearer from a rejected one by checking the header itself.
    const auto authorization = request.header("authorization");
    if (!authorization) return std::nullopt;
    const HttpServer::Handler accounts = server_.fallback_for("/");
    if (!accounts) return std::nullopt;
    // The account handler is called directly with a request built here, which carries just the
    // bearer and not the rest of the original request.
    RecordedRequest me{.method = "GET", .target = "/me", .path = "/me", .headers = {}, .body = {}};
    me.headers.push_back({"authorization", std::string(*authorization)});
    const HttpReply reply = accounts(me);
    if (reply.status != 200) return std::nullopt;
    auto parsed = tarvex_cloud::map::parse_answer(reply.body);
    if (!parsed || parsed->as_object() == nullptr) return std::nullopt;
    const json::Value* data = parsed->as_object()->find("data");
    if (data == nullptr) return std::nullopt;
    auto profile = tarvex_cloud::map::map_from_value<tarvex_cloud::cloud_api::UserProfile>(*data);
    if (!profile) return std::nullopt;
    return Viewer{.id = tarvex_platform::uuid::format_uuid(profile->id),
                  .nickname = profile->nickname.value_or("")};
}

HttpReply PackageRegistry::answer(const RecordedRequest& request) {
    // Asked before the registry's own lock: the account stand-in answers under its own.
    const std::optional<Viewer> viewer = viewer_of(request);
    const std::lock_guard lock(mutex_);
    HttpReply reply = answer_locked(request, viewer, request.header("authorization").has_value());
    // Delay and silence are marked on the finished reply, whatever its status, so no lock is held
    // while the wait runs. The request has been carried out by then: a comment posted while
    // silent_ is set is stored even though its sender hears nothing.
    reply.delay = latency_;
    reply.never_answer = silent_;
    return reply;
}

HttpReply PackageRegistry::answer_locked(const RecordedRequest& request,
                                         const std::optional<Viewer>& viewer, bool bearer_sent) {
    const std::string route = request.method + " " + request.path;
    // Publishing routes get the first look, and a none from there means the request goes on to the
    // routes below. The fixed names resolve, search, mine and shared-with-me must also be matched
    // before the path is split, or they would be taken for package ids.
    if (auto published = answer_publishing(request, viewer, bearer_sent)) return *published;
    if (request.path.starts_with("/modules/")) return module_body(request);
    if (route == "GET /packages/resolve") return resolve(request, viewer);
    if (route == "GET /packages/search") return search(request, viewer);
    const bool signed_in = viewer.has_value();
    if (route == "GET /packages/mine" || route == "GET /packages/shared-with-me") {
        // A sign-in is required before viewer is dereferenced in the loop. The message tells a
        // bearer that led to no account from a request that sent none.
        if (!signed_in) return error_reply(401, bearer_sent ? "invalid session" : "no session");
        const bool mine = route == "GET /packages/mine";
        std::string items;
        for (const Package& package : packages_) {
            const bool listed = mine ? package.listing.owner == viewer->nickname
                                     : std::ranges::find(package.shared_with, viewer->nickname) !=
                                           package.shared_with.end();
            if (!listed) continue;
            items += (items.empty() ? "" : ",") + detail_json(package, viewer);
        }
        return data_reply(200, "[" + items + "]");
    }

    const auto segments = segments_after(request.path, "/packages/");
    if (segments.empty()) return error_reply(404, "no route");
    Package* package = find_visible(segments[0], viewer);
    if (package == nullptr) return error_reply(404, "package not found");
    const auto needs_sign_in = [&] {
        return error_reply(401, bearer_sent ? "invalid session" : "no session");
    };
    // signed_in is tested first, since viewer may be empty. Sharing a package gives sight of it
    // but not admin rights.
    const bool admin = signed_in && package->listing.owner == viewer->nickname;

    if (segments.size() == 1) {
        if (request.method == "GET") return data_reply(200, detail_json(*package, viewer));
        if (request.method == "PATCH") {
            if (!signed_in) return needs_sign_in();
            if (!admin) return error_reply(403, "not the owner");
            // Members are optional: an absent one leaves its field as it was, while one of the
            // wrong type answers 400.
            if (auto description = body_member(request, "description")) {
                if (description->as_string() == nullptr) return error_reply(400, "bad body");
                package->listing.description = *description->as_string();
            }
            if (auto is_public = body_member(request, "is_public")) {
                if (!is_public->as_bool()) return error_reply(400, "bad body");
                package->listing.is_public = *is_public->as_bool();
            }
            return data_reply(200, detail_json(*package, viewer));
        }
    }
    const std::string_view what = segments.size() >= 2 ? segments[1] : std::string_view();
    if (segments.size() == 2 && what == "versions" && request.method == "GET") {
        // Affects this list route alone; resolve and the answers to a yank still work.
        if (fail_lists_) return error_reply(500, "list failed");
        return data_reply(200, versions_json(*package));
    }
    if (segments.size() == 3 && what == "versions") {
        if (!signed_in) return needs_sign_in();
        if (!admin) return error_reply(403, "not the owner");
        // Deleted entries are skipped, so a deleted version answers 404 here although it remains
        // in the list.
        const auto version = std::ranges::find_if(package->versions, [&](const auto& v) {
            return v.version == segments[2] && !v.deleted;
        });
        if (version == package->versions.end()) return error_reply(404, "no such version");
        if (request.method == "PATCH") {
            auto yanked = body_member(request, "yanked");
            if (!yanked || !yanked->as_bool()) return error_reply(400, "bad body");
            version->yanked = *yanked->as_bool();
            return data_reply(200, versions_json(*package));
        }
        if (request.method == "DELETE") {
            // Removal takes two steps: a version has to be yanked first, and yanking can be undone
            // while deleting cannot through this route. The entry is then flagged rather than
            // erased, so version lists still show it.
            if (!version->yanked) return error_reply(409, "version_not_yanked");
            version->deleted = true;
            return json_reply(200, R"({"data":null})");
        }
    }
    if (segments.size() == 2 && what == "comments") {
        if (request.method == "GET") {
            std::string items;
            for (const Comment& comment : package->comments)
                items += (items.empty() ? "" : ",") + comment_json(comment);
            return data_reply(200, "[" + items + "]");
        }
        if (request.method == "POST") {
            if (!signed_in) return needs_sign_in();
            auto body = body_member(request, "body");
            // Checked before anything is added, so a rejected request leaves no half-filled
            // comment behind.
            if (!body || body->as_string() == nullptr || body->as_string()->empty()) {
                return error_reply(400, "comment body required");
            }
            Comment& comment = package->comments.emplace_back();
            // Ids and times draw on the same counter, so a comment uses two steps. If making one
            // package is all that has used it, the first comment's id ends in 000000000002 and its
            // time is 00:00:03.
            comment.id = fmt::format("c0000000-0000-4000-8000-{:012x}", ++counter_);
            comment.user_id = viewer->id;
            comment.author = viewer->nickname;
            comment.body = *body->as_string();
            comment.created_at = next_time();
            return data_reply(201, comment_json(comment));
        }
    }
    if (segments.size() == 2 && what == "rating" && request.method == "PUT") {
        if (!signed_in) return needs_sign_in();
        auto stars = body_member(request, "stars");
        const auto count = stars ? stars->as_i64() : std::nullopt;
        // Missing, non-integer and out-of-range stars all end here. Ratings are keyed by nickname,
        // so rating again replaces the earlier stars instead of adding a second vote.
        if (!count || *count < 1 || *count > 5) return error_reply(400, "stars must be 1 to 5");
        package->ratings[viewer->nickname] = static_cast<int>(*count);
        return data_reply(200, detail_json(*package, viewer));
    }
    // Also reached by known paths with a method they do not take, such as DELETE on comments.
    return error_reply(404, "no route");
}

HttpReply PackageRegistry::module_body(const RecordedRequest& request) {
    const auto found = module_bodies_.find(request.path);
    if (found == module_bodies_.end()) return error_reply(404, "no such module");
    return HttpReply{.status = 200, .body = found->second};
}

HttpReply PackageRegistry::resolve(const RecordedRequest& request,
                                   const std::optional<Viewer>& viewer) {
    const auto owner = request.query("owner");
    const auto name = request.query("name");
    const std::string wanted = request.query("version").value_or("latest");
    Package* package = owner && name ? find(*owner, *name) : nullptr;
    if (package == nullptr || !visible(*package, viewer)) {
        return error_reply(404, "package not found");
    }
    std::optional<semver::Requirement> requirement;
    // Three kinds of request leave here: "latest" and a plain version both have no requirement,
    // and anything else must parse as a range or answers 400.
    if (wanted != "latest" && !semver::parse(wanted)) {
        auto parsed = semver::parse_requirement(wanted);
        if (!parsed) return error_reply(400, "invalid version requirement");
        requirement = std::move(*parsed);
    }
    // "latest" falls back to the highest yanked version while nothing else is left.
    const RegistryVersion* best = nullptr;
    const RegistryVersion* best_yanked = nullptr;
    std::optional<semver::Version> best_version;
    std::optional<semver::Version> best_yanked_version;
    for (const RegistryVersion& candidate : package->versions) {
        if (candidate.deleted) continue;
        // An exact text match wins at once, even when yanked, and overrides a best found earlier.
        if (candidate.version == wanted) {
            best = &candidate;
            break;
        }
        // A plain version accepts nothing but the exact match above, so the other candidates are
        // skipped.
        if (wanted != "latest" && !requirement) continue;
        auto version = semver::parse(candidate.version);
        if (!version || (requirement && !semver::matches(*requirement, *version))) continue;
        if (candidate.yanked) {
            // Ranges pass over yanked versions; "latest" remembers the highest one as a fallback.
            // With 1.0.0, 1.1.0 and a yanked 1.2.0, "latest" and a range covering all three both
            // give 1.1.0, while "1.2.0" gives 1.2.0. With all three yanked, "latest" gives 1.2.0
            // and the range answers 404.
            if (requirement || (best_yanked_version && *version <= *best_yanked_version)) continue;
            best_yanked = &candidate;
            best_yanked_version = std::move(*version);
        } else if (!best_version || *version > *best_version) {
            best = &candidate;
            best_version = std::move(*version);
        }
    }
    if (best == nullptr) best = best_yanked;
    if (best == nullptr) return error_reply(404, "no such version");
    return data_reply(200, resolved_json(*package, *best));
}

HttpReply PackageRegistry::search(const RecordedRequest& request,
                                  const std::optional<Viewer>& viewer) {
    const std::string category = request.query("category").value_or("both");
    const auto host = request.query("host");
    const auto text = request.query("q");
    if (category != "both" && category != "mud" && category != "universal") {
        return error_reply(400, "unknown category");
    }
    json::Array hits;
    for (const Package& package : packages_) {
        if (!visible(package, viewer)) continue;
        const RegistryPackage& listing = package.listing;
        // A package with no aligned hosts counts as agnostic and can never be aligned. With a host
        // in the query, a package aligned only to other hosts fits no category; without one, any
        // listed host is enough.
        const bool agnostic = listing.aligned_hosts.empty();
        const bool aligned =
            !agnostic && (!host || std::ranges::find(listing.aligned_hosts, *host) !=
                                       listing.aligned_hosts.end());
        const bool fits = category == "universal" ? agnostic
                          : category == "mud"     ? aligned
                                                  : agnostic || aligned;
        if (!fits) continue;
        if (text && !contains_ignoring_case(listing.name, *text) &&
            !contains_ignoring_case(listing.description, *text)) {
            continue;
        }
        // Reads the computed members back from the detail text, so search and detail cannot
        // disagree on them. The result is used unchecked, which holds as long as detail_json
        // writes all the members named in the loop below.
        auto detail = tarvex_cloud::map::parse_answer(detail_json(package, viewer));
        json::Object hit;
        hit.insert_or_assign("package_id", package.id);
        hit.insert_or_assign("owner_nickname", listing.owner);
        hit.insert_or_assign("name", listing.name);
        hit.insert_or_assign("description", listing.description);
        for (const char* member :
             {"latest_version", "avg_rating", "rating_count", "install_count", "aligned_hosts"}) {
            hit.insert_or_assign(member, *detail->as_object()->find(member));
        }
        hit.insert_or_assign("host_agnostic", agnostic);
        hits.emplace_back(std::move(hit));
    }
    return data_reply(200, text_of(json::Value(std::move(hits))));
}

std::string PackageRegistry::detail_json(const Package& package,
                                         const std::optional<Viewer>& viewer) const {
    const RegistryPackage& listing = package.listing;
    json::Object detail;
    detail.insert_or_assign("id", package.id);
    detail.insert_or_assign("owner_id", package.owner_id);
    detail.insert_or_assign("owner_nickname", listing.owner);
    detail.insert_or_assign("name", listing.name);
    detail.insert_or_assign("description", listing.description);
    detail.insert_or_assign("is_public", listing.is_public);
    detail.insert_or_assign("created_at", package.created_at);
    detail.insert_or_assign("updated_at", package.created_at);
    std::optional<semver::Version> latest;
    std::string latest_text;
    std::int64_t count = 0;
    for (const RegistryVersion& version : package.versions) {
        if (version.deleted) continue;
        // Yanked versions count but cannot be latest; deleted ones do neither. With 1.0.0, a
        // yanked 2.0.0 and a deleted 3.0.0, the count is 2 and the latest version is 1.0.0.
        ++count;
        auto parsed = semver::parse(version.version);
        if (version.yanked || !parsed) continue;
        if (!latest || *parsed > *latest) {
            latest = std::move(*parsed);
            latest_text = version.version;
        }
    }
    detail.insert_or_assign("latest_version",
                            latest ? json::Value(latest_text) : json::Value(nullptr));
    detail.insert_or_assign("version_count", count);
    detail.insert_or_assign("aligned_hosts", text_array(listing.aligned_hosts));
    // Null stands for no ratings, which also keeps the division below away from zero. Ratings of 4
    // and 5 average 4.5, which is why both sides are cast to double.
    if (package.ratings.empty()) {
        detail.insert_or_assign("avg_rating", nullptr);
    } else {
        const int sum =
            std::accumulate(package.ratings.begin(), package.ratings.end(), 0,
                            [](int total, const auto& rating) { return total + rating.second; });
        detail.insert_or_assign("avg_rating", static_cast<double>(sum) /
                                                  static_cast<double>(package.ratings.size()));
    }
    detail.insert_or_assign("rating_count", package.ratings.size());
    detail.insert_or_assign("install_count", listing.install_count);
    detail.insert_or_assign("readme",
                            listing.readme ? json::Value(*listing.readme) : json::Value(nullptr));
    detail.insert_or_assign("viewer_can_admin", viewer && viewer->nickname == listing.owner);
    return text_of(json::Value(std::move(detail)));
}

std::string PackageRegistry::comment_json(const Comment& comment) {
    json::Object member;
    member.insert_or_assign("id", comment.id);
    member.insert_or_assign("user_id", comment.user_id);
    member.insert_or_assign("user_nickname", comment.author);
    member.insert_or_assign("body", comment.body);
    member.insert_or_assign("created_at", comment.created_at);
    return text_of(json::Value(std::move(member)));
}

std::string PackageRegistry::versions_json(const Package& package) const {
    // Newest first, as the registry lists them: pages take the first usable entry as latest.
    json::Array items;
    // The order is that of publishing, reversed, not that of version numbers: 1.0.1 published
    // after 2.0.0 comes first.
    for (const RegistryVersion& version : std::views::reverse(package.versions)) {
        json::Object item;
        item.insert_or_assign("version", version.version);
        item.insert_or_assign("yanked", version.yanked);
        item.insert_or_assign("deleted", version.deleted);
        // Versions keep no time of their own, so all of them carry the package's creation time.
        item.insert_or_assign("published_at", package.created_at);
        items.emplace_back(std::move(item));
    }
    return text_of(json::Value(std::move(items)));
}

std::string PackageRegistry::resolved_json(const Package& package,
                                           const RegistryVersion& version) const {
    const RegistryPackage& listing = package.listing;
    std::string manifest = "{\"version\":" + text_of(json::Value(version.version));
    if (!version.required_packages.empty()) {
        manifest += ",\"requires\":" + text_of(text_array(version.required_packages));
    }
    // manifest_extra is appended unparsed and brings its own leading comma: version 1.0.0 with the
    // extra ,"x":1 gives {"version":"1.0.0","x":1}.
    manifest += version.manifest_extra + "}";
    json::Array modules;
    for (const RegistryModule& module : version.modules) {
        json::Object item;
        item.insert_or_assign("subpath", module.subpath);
        // The real digest is taken from the version's own body, not from module_bodies_, so it
        // does not follow a tampered copy.
        item.insert_or_assign("content_hash",
                              module.announced_hash.empty()
                                  ? "sha256-" + tarvex_platform::crypto::sha256_hex(module.body)
                                  : module.announced_hash);
        item.insert_or_assign(
            "content_url",
            server_.url(module_path(listing.owner, listing.name, version.version, module.subpath)));
        modules.emplace_back(std::move(item));
    }
    json::Array dependencies;
    for (const RegistryDependency& dependency : version.dependencies) {
        json::Object item;
        item.insert_or_assign("owner_nickname", dependency.owner);
        item.insert_or_assign("name", dependency.name);
        item.insert_or_assign("range", dependency.range);
        item.insert_or_assign("resolved_version", dependency.resolved_version);
        dependencies.emplace_back(std::move(item));
    }
    // The manifest is spliced in as written, so a test may send one the client must refuse.
    json::Object answer;
    answer.insert_or_assign("package_id", package.id);
    answer.insert_or_assign("owner_nickname", listing.owner);
    answer.insert_or_assign("name", listing.name);
    answer.insert_or_assign("version", version.version);
    // Holds the place that is replaced by the manifest text once the answer has been written out.
    answer.insert_or_assign("manifest", nullptr);
    answer.insert_or_assign("is_public", listing.is_public);
    answer.insert_or_assign("aligned_hosts", text_array(listing.aligned_hosts));
    answer.insert_or_assign("readme",
                            listing.readme ? json::Value(*listing.readme) : json::Value(nullptr));
    answer.insert_or_assign("modules", json::Value(std::move(modules)));
    answer.insert_or_assign("dependencies", json::Value(std::move(dependencies)));
    std::string text = text_of(json::Value(std::move(answer)));
    const std::string hole = "\"manifest\":null";
    // The placeholder cannot be confused with text inside a string value such as the readme, since
    // quotes there are written with a backslash before them. The manifest is not checked, so the
    // whole answer is valid JSON only if manifest_extra is well formed.
    text.replace(text.find(hole), hole.size(), "\"manifest\":" + manifest);
    return text;
}

} // namespace tarvex_testing::services
