/*
 * Answers the publishing and grant requests of an in-memory package registry. answer_publishing
 * picks the route, checks session and ownership, and hands over to a handler. A version goes
 * through fixed steps: begin_version announces the modules and hands out upload slots, upload
 * fills them, and finalize_version turns the announcement into a published version. The steps are
 * tied together by pending_versions_ (by package id), upload_slots_ (by path) and uploaded_ (by
 * content hash). One counter_ feeds upload tokens, version ids and grant ids, so its values are
 * not consecutive within one kind.
 */
#include "cloud_api/account_records.hpp"
#include "crypto/sha256.hpp"
#include "json/value.hpp"
#include "map/map_json.hpp"
#include "package_registry/package_registry.hpp"
#include "script_packages/package_names.hpp"
#include "semver/version.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

// The registry stand-in's publishing and grant routes.

namespace tarvex_testing::services {
namespace {

namespace json = tarvex_platform::json;

// A refusal has the form {"error":"bad body"}, while a success wraps its content in "data".
HttpReply publishing_error(std::uint16_t status, std::string_view message) {
    json::Object body;
    body.insert_or_assign("error", std::string(message));
    json::Writer writer({.layout = json::Layout::Compact});
    json::write_value(writer, json::Value(std::move(body)));
    return json_reply(status, std::move(writer).finish().value());
}

std::string compact_text(const json::Value& value) {
    json::Writer writer({.layout = json::Layout::Compact});
    json::write_value(writer, value);
    return std::move(writer).finish().value();
}

// data_json is spliced in as it stands, so it must already be valid JSON text: [] becomes
// {"data":[]}.
HttpReply publishing_data(std::uint16_t status, const std::string& data_json) {
    return json_reply(status, "{\"data\":" + data_json + "}");
}

// The pointer refers into value, so value must outlive it. A value that is not an object gives
// null, which lets callers skip that check.
const json::Value* member_of(const json::Value& value, std::string_view name) {
    const json::Object* object = value.as_object();
    return object == nullptr ? nullptr : object->find(name);
}

// A missing member and one that is not text both read as empty, so a caller that requires the text
// has to refuse the empty string itself.
std::string text_member(const json::Value& value, std::string_view name) {
    const json::Value* member = member_of(value, name);
    return member != nullptr && member->as_string() != nullptr ? *member->as_string()
                                                               : std::string();
}

// media_type and is_entry are merely echoed in the finalize reply; the stored module gets just its
// subpath and body.
struct AnnouncedModule {
    std::string subpath;
    std::string content_hash;
    std::uint64_t byte_size = 0;
    std::string media_type;
    bool is_entry = false;
};

// The modules a version body announces; none when one does not read.
std::optional<std::vector<AnnouncedModule>> announced_modules(const json::Value& body) {
    const json::Value* modules = member_of(body, "modules");
    // An empty array is a valid list of no modules; a missing or differently typed member is a
    // refusal.
    if (modules == nullptr || modules->as_array() == nullptr) return std::nullopt;
    std::vector<AnnouncedModule> announced;
    for (const json::Value& module : *modules->as_array()) {
        const json::Value* size = member_of(module, "byte_size");
        const json::Value* entry = member_of(module, "is_entry");
        // Unreadable members get defaults here so that the check below can judge the whole entry
        // at once.
        AnnouncedModule read{.subpath = text_member(module, "subpath"),
                             .content_hash = text_member(module, "content_hash"),
                             .byte_size = size != nullptr ? size->as_u64().value_or(0) : 0,
                             .media_type = text_member(module, "media_type"),
                             .is_entry = entry != nullptr && entry->as_bool().value_or(false)};
        // One bad entry refuses the whole list. 64 is the length of a SHA-256 in hex. A byte_size
        // of 0 is accepted, but a missing or unreadable one is not; a missing media_type or
        // is_entry does not refuse the entry.
        if (read.subpath.empty() || read.content_hash.size() != 64 || size == nullptr ||
            !size->as_u64()) {
            return std::nullopt;
        }
        announced.push_back(std::move(read));
    }
    return announced;
}

} // namespace

// begin_version compares this with the summed sizes. A version already begun is not measured again
// when it is finalized.
void PackageRegistry::set_size_limit(std::uint64_t bytes) {
    const std::lock_guard lock(mutex_);
    size_limit_ = bytes;
}

// Counts down over the uploads that reach the check in upload: 1 fails the next one, 2 lets one
// pass and fails the second, 0 fails none. Once it has fired the counter rests at 0, so a retry
// gets through.
void PackageRegistry::fail_upload(std::size_t nth) {
    const std::lock_guard lock(mutex_);
    failing_upload_ = nth;
}

// Returns a copy taken under the lock, keyed by content hash, so later uploads do not change what
// the caller holds.
std::map<std::string, std::string> PackageRegistry::uploaded_bodies() const {
    const std::lock_guard lock(mutex_);
    return uploaded_;
}

// An empty result means that the request is not one of these routes and is left to the caller.
// bearer_sent affects just the wording of the 401.
std::optional<HttpReply> PackageRegistry::answer_publishing(const RecordedRequest& request,
                                                            const std::optional<Viewer>& viewer,
                                                            bool bearer_sent) {
    // Uploads are routed before the session checks because they are authorised by the slot's
    // signature header instead of a viewer.
    if (request.path.starts_with("/uploads/")) return upload(request);
    const auto no_session = [&] {
        return publishing_error(401, bearer_sent ? "invalid session" : "no session");
    };
    if (request.method == "POST" && request.path == "/packages") {
        if (!viewer) return no_session();
        return create_package(request, *viewer);
    }
    constexpr std::string_view kPrefix = "/packages/";
    if (!request.path.starts_with(kPrefix)) return std::nullopt;
    const std::string_view rest = std::string_view(request.path).substr(kPrefix.size());
    // For "/packages/ab/versions/begin" rest is "ab/versions/begin", the package part is "ab" and
    // tail is "/versions/begin". A path without this second slash names a package itself and is
    // not answered here.
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view tail = rest.substr(slash);
    const bool versions = tail == "/versions/begin" || tail == "/versions/finalize";
    const bool grants = tail == "/grants" || tail.starts_with("/grants/");
    // The version routes count for POST alone, so another method falls back to the caller. A
    // grants path is claimed for every method, and grant answers 404 to those it does not know.
    if (!(versions && request.method == "POST") && !grants) return std::nullopt;
    if (!viewer) return no_session();
    Package* package = find_visible(rest.substr(0, slash), viewer);
    // Visibility comes before ownership: a package that find_visible does not return gives 404,
    // and one it returns that belongs to somebody else gives 403.
    if (package == nullptr) return publishing_error(404, "package not found");
    if (package->listing.owner != viewer->nickname) return publishing_error(403, "not the owner");
    if (tail == "/versions/begin") return begin_version(request, *package);
    if (tail == "/versions/finalize") return finalize_version(request, *package);
    return grant(request, *package);
}

// Creating a package twice is no error: the first call answers 201, a repeat answers 200 with the
// package as it is and ignores the new description.
HttpReply PackageRegistry::create_package(const RecordedRequest& request, const Viewer& viewer) {
    if (viewer.nickname.empty()) return publishing_error(403, "choose a nickname first");
    auto body = json::parse(request.body);
    if (!body) return publishing_error(400, "bad body");
    const std::string name = text_member(*body, "name");
    // The validator returns the reason for a refusal, or nothing when the name is acceptable.
    if (auto refused = tarvex_records::script_packages::validate_package_name(name)) {
        return publishing_error(400, *refused);
    }
    if (Package* owned = find(viewer.nickname, name)) {
        return publishing_data(200, detail_json(*owned, viewer));
    }
    // try_emplace keeps the id recorded first for this nickname; later packages of the same owner
    // do not overwrite it.
    owner_ids_.try_emplace(viewer.nickname, viewer.id);
    Package& made = package_of(viewer.nickname, name);
    made.listing.description = text_member(*body, "description");
    made.listing.is_public = false;
    return publishing_data(201, detail_json(made, viewer));
}

// Records the announcement and answers with the uploads still needed. package.versions stays
// untouched until finalize_version, so an abandoned begin publishes nothing.
HttpReply PackageRegistry::begin_version(const RecordedRequest& request, Package& package) {
    auto body = json::parse(request.body);
    if (!body) return publishing_error(400, "bad body");
    const std::string version = text_member(*body, "version");
    if (!tarvex_platform::semver::parse(version)) return publishing_error(400, "invalid version");
    // Compares the version text exactly as sent. A version that is begun but not finalized is not
    // in this list, so it can be begun again.
    const bool taken = std::ranges::any_of(
        package.versions, [&](const RegistryVersion& held) { return held.version == version; });
    if (taken) return publishing_error(409, "version_unavailable: " + version);
    auto modules = announced_modules(*body);
    if (!modules) return publishing_error(400, "bad module list");
    // Keyed by hash, so equal contents count once and get one slot: two modules sharing a 100-byte
    // body add 100 to the total, not 200. The first announced size for a hash is kept, and the
    // uploads are listed in hash order instead of module order.
    std::map<std::string, std::uint64_t> sizes;
    for (const AnnouncedModule& module : *modules)
        sizes.emplace(module.content_hash, module.byte_size);
    std::uint64_t total = 0;
    for (const auto& [hash, size] : sizes)
        total += size;
    // A total equal to the limit passes, and bodies already held count too. All refusals come
    // before the state changes below, so a refused begin leaves an earlier pending version and its
    // slots in place.
    if (total > size_limit_) return publishing_error(413, "package_too_large");

    // A new begin replaces an unfinished one.
    std::erase_if(upload_slots_,
                  [&](const auto& slot) { return slot.second.package_id == package.id; });
    // The raw text is kept because finalize_version demands the same bytes again.
    pending_versions_[package.id] = {.version = version, .body = request.body};
    json::Array uploads;
    for (const auto& [hash, size] : sizes) {
        // A body already stored, even for another package, needs no new upload. If that holds for
        // every hash, the list is empty and the client can finalize at once.
        if (uploaded_.contains(hash)) continue;
        // The token is the counter as sixteen hex digits: 26 gives 000000000000001a, the path
        // /uploads/000000000000001a and the signature sig-000000000000001a.
        const std::string token = fmt::format("{:016x}", ++counter_);
        const std::string path = "/uploads/" + token;
        const std::string signature = "sig-" + token;
        upload_slots_[path] = {
            .package_id = package.id, .content_hash = hash, .header_value = signature};
        json::Object headers;
        headers.insert_or_assign("x-upload-signature", signature);
        json::Object slot;
        slot.insert_or_assign("content_hash", hash);
        slot.insert_or_assign("url", server_.url(path));
        slot.insert_or_assign("headers", json::Value(std::move(headers)));
        uploads.emplace_back(std::move(slot));
    }
    json::Object data;
    data.insert_or_assign("uploads", json::Value(std::move(uploads)));
    return publishing_data(200, compact_text(json::Value(std::move(data))));
}

// Accepts one body for one slot. The slot survives every refusal, so the client can retry at the
// same address after a 503 or a wrong body; after a success it is gone and a second PUT gets 404.
HttpReply PackageRegistry::upload(const RecordedRequest& request) {
    if (request.method != "PUT") return publishing_error(405, "uploads take PUT");
    const auto slot = upload_slots_.find(request.path);
    if (slot == upload_slots_.end()) return publishing_error(404, "no such upload");
    // A presigned address carries its own right; a credential has no business here.
    if (request.header("authorization")) {
        return publishing_error(400, "credential sent to an upload address");
    }
    // A missing header compares unequal to the expected text and is refused in the same way.
    if (request.header("x-upload-signature") != slot->second.header_value) {
        return publishing_error(403, "bad upload signature");
    }
    // Placed after the address and signature checks, so requests refused there do not use up the
    // countdown, but before the hash check, so a wrong body does. Testing for greater than 0 first
    // keeps an unset counter from wrapping around.
    if (failing_upload_ > 0 && --failing_upload_ == 0) {
        return publishing_error(503, "upload store unavailable");
    }
    if (tarvex_platform::crypto::sha256_hex(request.body) != slot->second.content_hash) {
        return publishing_error(400, "body does not match its hash");
    }
    // Stored by hash, which is how finalize_version finds it. The slot is erased afterwards
    // because it still supplies the key here.
    uploaded_[slot->second.content_hash] = request.body;
    upload_slots_.erase(slot);
    return HttpReply{.status = 200};
}

// Publishes the pending version. Every refusal comes before the package is changed, and the
// pending entry stays, so a client can upload a missing body and send the same request again.
HttpReply PackageRegistry::finalize_version(const RecordedRequest& request, Package& package) {
    const auto pending = pending_versions_.find(package.id);
    if (pending == pending_versions_.end()) return publishing_error(409, "no version begun");
    // A comparison of bytes, not of meaning: the same members in another order or with other
    // spacing are refused.
    if (pending->second.body != request.body) {
        return publishing_error(400, "finalize differs from begin");
    }
    // Both value() calls rely on the comparison above: begin_version stored this exact text after
    // it had parsed and its module list had been read.
    const json::Value body = json::parse(request.body).value();
    const std::vector<AnnouncedModule> modules = announced_modules(body).value();
    RegistryVersion made{.version = pending->second.version, .modules = {}};
    json::Array module_views;
    for (const AnnouncedModule& module : modules) {
        const auto stored = uploaded_.find(module.content_hash);
        // upload checks the hash but not the announced size, so a wrong byte_size comes to light
        // here and gets the same answer as a body that was never sent.
        if (stored == uploaded_.end() || stored->second.size() != module.byte_size) {
            return publishing_error(400, "missing body for " + module.subpath);
        }
        made.modules.push_back({.subpath = module.subpath, .body = stored->second});
        json::Object view;
        view.insert_or_assign("subpath", module.subpath);
        view.insert_or_assign("content_hash", module.content_hash);
        view.insert_or_assign("media_type", module.media_type);
        view.insert_or_assign("byte_size", module.byte_size);
        view.insert_or_assign("is_entry", module.is_entry);
        module_views.emplace_back(std::move(view));
    }
    // Dependencies are optional: a missing member or one that is not an array leaves the list
    // empty. Their texts are taken as sent, with an empty string for what cannot be read.
    const json::Value* dependencies = member_of(body, "dependencies");
    if (dependencies != nullptr && dependencies->as_array() != nullptr) {
        for (const json::Value& dependency : *dependencies->as_array()) {
            made.dependencies.push_back(
                {.owner = text_member(dependency, "owner_nickname"),
                 .name = text_member(dependency, "name"),
                 .range = text_member(dependency, "range"),
                 .resolved_version = text_member(dependency, "resolved_version")});
        }
    }
    // Kept whole for the reply, including the members that the loop below leaves out of
    // manifest_extra.
    const json::Value manifest =
        member_of(body, "manifest") != nullptr ? *member_of(body, "manifest") : json::Value();
    if (const json::Object* members = manifest.as_object()) {
        for (const json::Member& member : *members) {
            // The version is already held in made.version, so repeating it in manifest_extra would
            // give the member twice.
            if (member.name == "version") continue;
            // A list goes to required_packages, dropping entries that are not text. If the member
            // is not an array it is treated like any other extra member.
            if (member.name == "requires" && member.value.as_array() != nullptr) {
                for (const json::Value& required : *member.value.as_array()) {
                    if (required.as_string() != nullptr)
                        made.required_packages.push_back(*required.as_string());
                }
                continue;
            }
            // Each extra member begins with a comma, so the text can follow members already
            // written: {"version":"1.0.0","a":1,"b":"x"} yields ,"a":1,"b":"x".
            made.manifest_extra +=
                "," + compact_text(json::Value(member.name)) + ":" + compact_text(member.value);
        }
    }
    // The readme belongs to the package and not to the version: the latest one sent replaces it,
    // and a version without one leaves it as it was.
    const json::Value* readme = member_of(body, "readme");
    if (readme != nullptr && readme->as_string() != nullptr) {
        package.listing.readme = *readme->as_string();
    }
    // Makes each body available under its module path. This has to run before made is moved into
    // package.versions below.
    for (const RegistryModule& module : made.modules) {
        module_bodies_[module_path(package.listing.owner, package.listing.name, made.version,
                                   module.subpath)] = module.body;
    }
    json::Object view;
    // The counter fills the last twelve hex digits: 26 gives 7e000000-0000-4000-8000-00000000001a.
    view.insert_or_assign("id", fmt::format("7e000000-0000-4000-8000-{:012x}", ++counter_));
    view.insert_or_assign("package_id", package.id);
    view.insert_or_assign("version", made.version);
    view.insert_or_assign("manifest", manifest);
    view.insert_or_assign("modules", json::Value(std::move(module_views)));
    view.insert_or_assign("published_at", next_time());
    package.versions.push_back(std::move(made));
    // With the entry gone, repeating the request gets 409 until another version is begun.
    pending_versions_.erase(pending);
    return publishing_data(200, compact_text(json::Value(std::move(view))));
}

// Lists, adds or removes grants. Each success answers with the complete list as it then stands, so
// a client need not ask again.
HttpReply PackageRegistry::grant(const RecordedRequest& request, Package& package) {
    // 7 is the length of "/grants": a path ending there leaves an empty tail, and "/grants/9a"
    // leaves "/9a".
    const std::string_view tail =
        std::string_view(request.path).substr(request.path.find("/grants") + 7);
    if (tail.empty() && request.method == "GET") {
        return publishing_data(200, grants_json(package));
    }
    if (tail.empty() && request.method == "POST") {
        auto body = json::parse(request.body);
        if (!body) return publishing_error(400, "bad body");
        const std::string grantee = text_member(*body, "grantee_id");
        // Friendships are not kept in the registry, so the server's handler for "/" is asked
        // directly, without a network request.
        const HttpServer::Handler accounts = server_.fallback_for("/");
        if (grantee.empty() || !accounts) return publishing_error(400, "grantee_id required");
        RecordedRequest asked{
            .method = "GET", .target = "/friends", .path = "/friends", .headers = {}, .body = {}};
        // Passes on the caller's own credential, so the friends listed are those of the package
        // owner.
        asked.headers.push_back({"authorization", std::string(*request.header("authorization"))});
        const HttpReply answer = accounts(asked);
        auto parsed = tarvex_cloud::map::parse_answer(answer.body);
        const json::Value* data = parsed ? member_of(*parsed, "data") : nullptr;
        auto friends =
            data != nullptr
                ? tarvex_cloud::map::map_from_value<
                      std::vector<tarvex_cloud::cloud_api::FriendView>>(*data)
                : tarvex_platform::Result<std::vector<tarvex_cloud::cloud_api::FriendView>>();
        // The id must read as a UUID, because friends are compared by their parsed user_id and not
        // by text.
        const auto grantee_id = tarvex_platform::uuid::parse_uuid(grantee);
        const auto found = friends && grantee_id
                               ? std::ranges::find(*friends, *grantee_id,
                                                   &tarvex_cloud::cloud_api::FriendView::user_id)
                               : std::vector<tarvex_cloud::cloud_api::FriendView>::iterator();
        // The order matters: if the friends or the id did not read, found is a placeholder
        // iterator that must not be compared with end().
        if (!friends || !grantee_id || found == friends->end()) {
            return publishing_error(400, "grantee is not a friend");
        }
        // Formatting the parsed id again gives it one spelling, so the same friend sent with
        // upper-case digits still matches an existing grant.
        const std::string id = tarvex_platform::uuid::format_uuid(*grantee_id);
        const bool held = std::ranges::any_of(
            package.grants, [&](const Grant& given) { return given.grantee_id == id; });
        // Granting to the same friend again adds nothing and still answers 200 with the list.
        if (!held) {
            const std::string nickname = found->nickname.value_or("");
            package.grants.push_back(
                {.id = fmt::format("9a000000-0000-4000-8000-{:012x}", ++counter_),
                 .grantee_id = id,
                 .grantee_nickname = nickname,
                 .created_at = next_time()});
            package.shared_with.push_back(nickname);
        }
        return publishing_data(200, grants_json(package));
    }
    if (tail.starts_with('/') && request.method == "DELETE") {
        const std::string_view grant_id = tail.substr(1);
        const auto found = std::ranges::find(package.grants, grant_id, &Grant::id);
        if (found == package.grants.end()) return publishing_error(404, "no such grant");
        // Drops one matching nickname from shared_with, the counterpart of the entry added with
        // the grant. It comes before the erase because found still supplies the nickname.
        const auto shared = std::ranges::find(package.shared_with, found->grantee_nickname);
        if (shared != package.shared_with.end()) package.shared_with.erase(shared);
        package.grants.erase(found);
        return publishing_data(200, grants_json(package));
    }
    return publishing_error(404, "no route");
}

// An empty grantee_id is what marks a grant to all friends. shared_with is left alone, as there is
// no single nickname to add.
void PackageRegistry::grant_all_friends(const std::string& owner, const std::string& name) {
    const std::lock_guard lock(mutex_);
    package_of(owner, name)
        .grants.push_back({.id = fmt::format("9a000000-0000-4000-8000-{:012x}", ++counter_),
                           .grantee_id = {},
                           .grantee_nickname = {},
                           .created_at = next_time()});
}

// A grant without a grantee_id is shown as all_friends true with a null grantee_id; a package
// without grants gives [].
std::string PackageRegistry::grants_json(const Package& package) {
    json::Array items;
    for (const Grant& given : package.grants) {
        json::Object item;
        item.insert_or_assign("id", given.id);
        item.insert_or_assign("all_friends", given.grantee_id.empty());
        item.insert_or_assign("grantee_id", given.grantee_id.empty()
                                                ? json::Value(nullptr)
                                                : json::Value(given.grantee_id));
        item.insert_or_assign("grantee_nickname", given.grantee_nickname);
        item.insert_or_assign("created_at", given.created_at);
        items.emplace_back(std::move(item));
    }
    return compact_text(json::Value(std::move(items)));
}

} // namespace tarvex_testing::services
