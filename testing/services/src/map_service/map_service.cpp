/*
 * Serves a map API over HTTP from areas held in memory. A request passes the gate into `answer`,
 * then `answer_locked` counts it, finds the user by bearer token and picks the route; copies,
 * previews, drawings, edits and secret marks have helpers of their own. The areas, users, counters
 * and share records are guarded by `mutex_`, which the helpers expect to be held already, while
 * the public methods lock it themselves. Successful edits raise the area's revision.
 */
#include "map_service/map_service.hpp"

#include "json/codec.hpp"
#include "json/value.hpp"
#include "map/atlas.hpp"
#include "map/map_json.hpp"
#include "map/sync_row.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace tarvex_testing::services {
namespace {

// `json` must be JSON text already, as nothing is quoted here: "null" becomes {"data":null}.
std::string envelope(const std::string& json) { return "{\"data\":" + json + "}"; }

template <typename T> std::string json_list(const std::vector<T>& items) {
    std::string text = "[";
    for (const T& item : items) {
        // More than the opening bracket means an item came before, so a comma is due. An empty
        // list gives [].
        if (text.size() > 1) text += ",";
        text += map::map_to_text(item, map::MapTextForm::Compact);
    }
    return text + "]";
}

// The answer to a change that has no record to send back.
const HttpReply kAccepted = json_reply(200, envelope("null"));

// The whole text must be one number that fits: "12" gives 12, while "", "12a" and "2147483648"
// give none.
std::optional<std::int32_t> number_at(std::string_view text) {
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// The area as someone who may not see its secrets gets it: secret rooms, exits, labels, shapes
// and properties left out.
map::AreaWithDetails without_secrets(map::AreaWithDetails area) {
    // Each item is judged by its own flag only, so an open exit stays even if the room it leads to
    // is dropped. `area` is the caller's copy, which leaves the held area untouched.
    const auto secret = [](const auto& item) { return item.is_secret; };
    std::erase_if(area.rooms, secret);
    for (map::RoomWithDetails& room : area.rooms) {
        std::erase_if(room.exits, secret);
        std::erase_if(room.properties, secret);
    }
    std::erase_if(area.labels, secret);
    std::erase_if(area.shapes, secret);
    std::erase_if(area.properties, secret);
    return area;
}

// Lists what is marked secret as a JSON array, each entry with its kind and what identifies it
// there. A secret room 7 with a secret property "trap" gives two entries, one of kind "room" and
// one of kind "room_property", both with number 7. Items inside a secret room are listed only if
// they are marked themselves.
std::string secret_entities(const map::AreaWithDetails& area) {
    std::vector<std::string> entities;
    const auto id = [](const map::Uuid& uuid) { return tarvex_platform::uuid::format_uuid(uuid); };
    for (const map::RoomWithDetails& room : area.rooms) {
        if (room.is_secret) {
            entities.push_back(
                fmt::format(R"({{"kind":"room","room_number":{}}})", room.room_number));
        }
        for (const map::Exit& exit : room.exits) {
            if (exit.is_secret)
                entities.push_back(fmt::format(R"({{"kind":"exit","id":"{}"}})", id(exit.id)));
        }
        for (const map::Property& property : room.properties) {
            if (!property.is_secret) continue;
            // The name is free text and goes through the JSON writer, which adds its quotes and
            // escapes; ids are plain hex and need neither.
            entities.push_back(fmt::format(
                R"({{"kind":"room_property","room_number":{},"name":{}}})", room.room_number,
                tarvex_platform::json::to_text(property.name).value_or("\"\"")));
        }
    }
    for (const map::Label& label : area.labels) {
        if (label.is_secret)
            entities.push_back(fmt::format(R"({{"kind":"label","id":"{}"}})", id(label.id)));
    }
    for (const map::Shape& shape : area.shapes) {
        if (shape.is_secret)
            entities.push_back(fmt::format(R"({{"kind":"shape","id":"{}"}})", id(shape.id)));
    }
    for (const map::Property& property : area.properties) {
        if (!property.is_secret) continue;
        entities.push_back(
            fmt::format(R"({{"kind":"area_property","name":{}}})",
                        tarvex_platform::json::to_text(property.name).value_or("\"\"")));
    }
    return "[" + fmt::format("{}", fmt::join(entities, ",")) + "]";
}

namespace json = tarvex_platform::json;

// `held` with each member of `body` that is not null written over it: an update leaves a field
// whose member is null or absent as it is. The id stays the service's.
template <typename T> std::optional<T> overlaid(const T& held, const json::Object& body) {
    // The merge runs through JSON: the held record is written out, its members are replaced, and
    // the result is read back as a `T`. A member of the wrong type thus shows only at the last
    // step, and `held` is never half changed.
    auto record = json::parse(map::map_to_text(held, map::MapTextForm::Compact));
    if (!record || record->as_object() == nullptr) return std::nullopt;
    for (const json::Member& member : body) {
        if (member.value.is_null() || member.name == "id") continue;
        // A shape's update names its corner radius apart from the record's member.
        const std::string name = member.name == "radius" ? "border_radius" : member.name;
        record->as_object()->insert_or_assign(name, member.value);
    }
    auto read = map::map_from_value<T>(*record);
    if (!read) return std::nullopt;
    return std::move(*read);
}

// A label's or shape's creation (`after` empty), change or removal (`after` "/{id}"), kept in
// `items`; `create` gives a new id and raises the revision.
template <typename T, typename Create>
HttpReply answer_drawn(std::vector<T>& items, const RecordedRequest& request,
                       std::string_view after, const Create& create, std::int64_t& rev) {
    // None when the body is no JSON or its top value is no object; both callers turn that into
    // 400.
    const auto body_of = [&]() -> std::optional<json::Object> {
        auto parsed = json::parse(request.body);
        if (!parsed || parsed->as_object() == nullptr) return std::nullopt;
        return std::move(*parsed->as_object());
    };
    if (after.empty()) {
        if (request.method != "POST") return json_reply(404, R"({"error":"no route"})");
        const auto body = body_of();
        // Starts from a default `T`, so members missing from the body keep their default values.
        const auto made = body ? overlaid(T{}, *body) : std::nullopt;
        if (!made) return json_reply(400, R"({"error":"bad body"})");
        items.push_back(*made);
        // The id is set last and does not come from the body. `create` also raises the revision,
        // which is why this branch leaves `rev` alone.
        items.back().id = create();
        return json_reply(200, envelope(map::map_to_text(items.back(), map::MapTextForm::Compact)));
    }
    // `after` is not empty here, so dropping its first character is valid; whether that was a
    // slash is checked below. An unreadable id equals no item and ends in the same 404 as an
    // unknown one.
    const auto id = tarvex_platform::uuid::parse_uuid(after.substr(1));
    const auto held = std::ranges::find_if(items, [&](const T& item) { return item.id == id; });
    if (!after.starts_with('/') || !id || held == items.end())
        return json_reply(404, R"({"error":"not found"})");
    if (request.method == "DELETE") {
        items.erase(held);
    } else if (request.method == "PUT") {
        const auto body = body_of();
        // Built apart from the held item, so a refused body leaves both the item and the revision
        // as they were.
        const auto changed = body ? overlaid(*held, *body) : std::nullopt;
        if (!changed) return json_reply(400, R"({"error":"bad body"})");
        *held = *changed;
    } else {
        return json_reply(404, R"({"error":"no route"})");
    }
    // Reached only after a removal or a change that took effect.
    ++rev;
    return kAccepted;
}

} // namespace

// The callback given to `shares_` runs while a request is being answered, with `mutex_` held, so
// `may_share` must not lock it.
MapService::MapService(HttpServer& server, std::string token)
    : shares_([this](const share_records::ShareScope& scope, const map::Uuid& user) {
          return may_share(scope, user);
      }),
      gate_(std::make_shared<Gate>()) {
    users_.emplace(std::move(token), tarvex_platform::uuid::parse_uuid(kDefaultUser).value());
    gate_->service = this;
    // The handler owns a share of the gate, not of the service, so it stays valid after the
    // service is gone and then answers 503. The gate is locked for the whole answer, which makes
    // requests run one at a time.
    server.fallback("/", [gate = gate_](const RecordedRequest& request) {
        const std::lock_guard lock(gate->mutex);
        if (gate->service == nullptr)
            return HttpReply{.status = 503, .headers = {}, .body = "map service gone"};
        return gate->service->answer(request);
    });
}

// Waits for a request in progress to finish; later ones find no service behind the gate.
MapService::~MapService() {
    const std::lock_guard lock(gate_->mutex);
    gate_->service = nullptr;
}

// A token known already passes to `user`. An empty nickname leaves the one recorded before in
// place.
void MapService::add_user(std::string token, map::Uuid user, std::string nickname) {
    const std::lock_guard lock(mutex_);
    users_.insert_or_assign(std::move(token), user);
    if (!nickname.empty()) shares_.set_nickname(user, std::move(nickname));
}

void MapService::set_nickname(const map::Uuid& user, std::string nickname) {
    const std::lock_guard lock(mutex_);
    shares_.set_nickname(user, std::move(nickname));
}

std::vector<share_records::ShareGrant> MapService::grants() const {
    const std::lock_guard lock(mutex_);
    return shares_.grants();
}

// One counter serves areas, exits, labels, shapes and share grants, so no two of them get the same
// id. It is written as 12 hex digits: when `created_` goes from 9 to 10, the id ends in
// 00000000000a. Callers must hold `mutex_`.
map::Uuid MapService::next_id() {
    return tarvex_platform::uuid::parse_uuid(
               fmt::format("00000000-0000-4000-8000-{:012x}", ++created_))
        .value();
}

// An area that names its owner belongs to that user alone. One without a name belongs to the
// default user, unless its access record says that user is not the owner.
bool MapService::owns(const map::AreaWithDetails& area, const map::Uuid& user) const {
    if (area.area.user_id) return *area.area.user_id == user;
    const map::Uuid standard = tarvex_platform::uuid::parse_uuid(kDefaultUser).value();
    return user == standard && (!area.area.access || area.area.access->is_owner);
}

// Tries ownership first, then the default user's access record on an area without a named owner,
// then a share grant. For the default user that record decides alone: if it denies the secrets, no
// grant is looked up.
bool MapService::sees_secrets(const map::AreaWithDetails& area, const map::Uuid& user) const {
    if (owns(area, user)) return true;
    const map::Uuid standard = tarvex_platform::uuid::parse_uuid(kDefaultUser).value();
    if (user == standard && area.area.access && !area.area.user_id)
        return area.area.access->include_secrets;
    const share_records::ShareGrant* grant = shares_.grant_of(area.area.id, user);
    return grant != nullptr && grant->include_secrets;
}

// For an area, its owner may share it, and so may the default user whose access record allows
// administration. An unknown area may be shared by nobody.
bool MapService::may_share(const share_records::ShareScope& scope, const map::Uuid& user) const {
    if (const auto* shared = std::get_if<share_records::AreaScope>(&scope)) {
        const auto found = areas_.find(shared->area_id);
        if (found == areas_.end()) return false;
        const map::AreaWithDetails& area = found->second;
        const map::Uuid standard = tarvex_platform::uuid::parse_uuid(kDefaultUser).value();
        return owns(area, user) || (user == standard && !area.area.user_id && area.area.access &&
                                    area.area.access->can_admin);
    }
    // Folders are the account's: one whose maps are all the user's may be shared by them.
    const auto& atlas = std::get<share_records::AtlasScope>(scope).atlas_id;
    // Areas outside the folder pass at once, so a single area of another owner inside it refuses
    // the share. A folder with no areas passes for any user.
    return std::ranges::all_of(areas_, [&](const auto& held) {
        return held.second.area.atlas_id != atlas || owns(held.second, user);
    });
}

// Gives a copy, so the caller can read it without the lock. An unknown id throws
// std::out_of_range.
map::AreaWithDetails MapService::area(const map::AreaId& id) const {
    const std::lock_guard lock(mutex_);
    return areas_.at(id);
}

// Set by area copies and by new exits, labels and shapes. Ids made for share requests are not
// recorded here.
map::Uuid MapService::last_created_id() const {
    const std::lock_guard lock(mutex_);
    return last_created_;
}

// Replaces an area of the same id as a whole and keeps the revision it comes with.
void MapService::put(map::AreaWithDetails area) {
    const std::lock_guard lock(mutex_);
    areas_.insert_or_assign(area.area.id, std::move(area));
}

// An unknown id changes nothing.
void MapService::remove(const map::AreaId& id) {
    const std::lock_guard lock(mutex_);
    areas_.erase(id);
}

// Acts as another client's edit: it retitles the first room and raises the revision, without a
// request or a count. The area must exist and have a room, or `at` throws before anything changes.
void MapService::edit_elsewhere(const map::AreaId& id, std::string title) {
    const std::lock_guard lock(mutex_);
    map::AreaWithDetails& area = areas_.at(id);
    area.rooms.at(0).title = std::move(title);
    ++area.area.rev;
}

// The rights checks read this record only while the area has no `user_id`. The revision does not
// move, and an unknown id throws.
void MapService::set_access(const map::AreaId& id, std::optional<map::AreaAccess> access) {
    const std::lock_guard lock(mutex_);
    areas_.at(id).area.access = access;
}

// Only "/sync" heeds this, with a 403; other routes answer as before.
void MapService::set_unverified(bool unverified) {
    const std::lock_guard lock(mutex_);
    unverified_ = unverified;
}

// The plain fetch of this area answers 500 until another id or none is set. Its other routes, such
// as "/preview", still work.
void MapService::fail_fetches_of(std::optional<map::AreaId> id) {
    const std::lock_guard lock(mutex_);
    failing_ = id;
}

// Requests to mark secrets in this area get 404 and change nothing; none lifts the refusal.
void MapService::refuse_secret_marks_of(std::optional<map::AreaId> id) {
    const std::lock_guard lock(mutex_);
    refusing_marks_ = id;
}

// The hook gets the method and path, such as "GET /areas", once the reply has been made. An empty
// function turns it off.
void MapService::on_request(std::function<void(const std::string&)> hook) {
    const std::lock_guard lock(mutex_);
    on_request_ = std::move(hook);
}

// The key is the method, one space and the exact path. Refused requests count too, as the count is
// taken before the token is checked.
int MapService::count(const std::string& method_and_path) const {
    const std::lock_guard lock(mutex_);
    const auto found = counts_.find(method_and_path);
    return found == counts_.end() ? 0 : found->second;
}

// Counts plain fetches of the area, failed ones included. Routes below it, such as "/secrets",
// have counts of their own.
int MapService::fetches(const map::AreaId& id) const {
    return count("GET /areas/" + tarvex_platform::uuid::format_uuid(id));
}

HttpReply MapService::answer(const RecordedRequest& request) {
    std::function<void(const std::string&)> hook;
    {
        const std::lock_guard lock(mutex_);
        // Copied under the lock, so `on_request` may replace the hook while this request is being
        // answered.
        hook = on_request_;
    }
    HttpReply reply = answer_locked(request);
    // Runs without `mutex_`, so the hook can call the public methods, for instance
    // `edit_elsewhere` to change an area just after it was fetched. The gate is still locked, so a
    // hook that waits for another request to this service, or destroys it, would block forever.
    if (hook) hook(request.method + " " + request.path);
    return reply;
}

// Holds `mutex_` until the reply is built. What it calls must use the members directly, as a
// public method would lock a second time.
HttpReply MapService::answer_locked(const RecordedRequest& request) {
    const std::lock_guard lock(mutex_);
    ++counts_[request.method + " " + request.path];
    const std::string_view bearer = request.header("authorization").value_or("");
    constexpr std::string_view kBearer = "Bearer ";
    // "Bearer abc" looks up the token "abc". A missing header reads as empty text, lacks the
    // prefix and ends in 401 like an unknown token.
    const auto user = bearer.starts_with(kBearer)
                          ? users_.find(std::string(bearer.substr(kBearer.size())))
                          : users_.end();
    if (user == users_.end()) return json_reply(401, R"({"error":"no session"})");
    if (request.method == "GET" && request.path == "/me") {
        return json_reply(200,
                          envelope(fmt::format(R"({{"id":"{}"}})",
                                               tarvex_platform::uuid::format_uuid(user->second))));
    }
    if (request.method == "GET" && request.path == "/areas") {
        std::vector<map::Area> listed;
        // Only the area records are listed, without rooms, and the list is the same for every
        // user.
        for (const auto& [id, area] : areas_)
            listed.push_back(area.area);
        return json_reply(200, envelope(json_list(listed)));
    }
    if (request.method == "GET" && request.path == "/sync") {
        if (unverified_) return json_reply(403, R"({"error":"email_not_verified"})");
        std::vector<map::SyncRow> rows;
        for (const auto& [id, area] : areas_)
            rows.push_back(map::sync_row_of(area.area));
        return json_reply(200, envelope(json_list(rows)));
    }
    if (request.method == "GET" && request.path == "/atlases") {
        return json_reply(200, envelope(json_list(atlases_of(user->second))));
    }
    constexpr std::string_view kShares = "/shares";
    if (request.path == kShares || request.path.starts_with("/shares/")) {
        // Only a POST can need an id for a new grant, so other methods do not advance the counter.
        // The path is handed on without its prefix: "/shares" gives an empty text and "/shares/x"
        // gives "/x".
        const map::Uuid made = request.method == "POST" ? next_id() : map::Uuid{};
        return shares_.answer(request, std::string_view(request.path).substr(kShares.size()),
                              user->second, made);
    }
    constexpr std::string_view kAreas = "/areas/";
    if (!request.path.starts_with(kAreas)) return json_reply(404, R"({"error":"no route"})");
    const std::string rest = request.path.substr(kAreas.size());
    // The text form of a UUID has 36 characters. What follows them is the route within the area,
    // so "{id}/rooms/5/exits" leaves "/rooms/5/exits", and a length of exactly 36 means the area
    // itself.
    const auto id = tarvex_platform::uuid::parse_uuid(rest.substr(0, 36));
    if (!id || !areas_.contains(*id)) return json_reply(404, R"({"error":"not found"})");
    map::AreaWithDetails& area = areas_.at(*id);
    if (request.method == "DELETE" && rest.size() == 36) {
        // `area` refers to the erased entry from here on, so nothing may use it before the return.
        areas_.erase(*id);
        return kAccepted;
    }
    if (request.method == "PUT" && rest.size() == 36) return answer_area_update(area, request);
    if (request.method == "GET" && rest.size() == 36) {
        if (failing_ == *id) return json_reply(500, R"({"error":"database down"})");
        return json_reply(200, envelope(map::map_to_text(area, map::MapTextForm::Compact)));
    }
    const std::string_view below = std::string_view(rest).substr(36);
    if (request.method == "GET" && below == "/secrets") {
        // A user without the right gets the same answer as for an unknown area.
        if (!sees_secrets(area, user->second)) return json_reply(404, R"({"error":"not found"})");
        return json_reply(200, envelope(secret_entities(area)));
    }
    if (request.method == "GET" && below == "/shares") return shares_.tree(*id);
    if (request.method == "GET" && below == "/preview") return answer_preview(area, request);
    if (request.method == "POST" && below == "/copy")
        return answer_copy(area, request, user->second);
    // Takes every remaining method and path, and gives the 404 for those that match no edit.
    return answer_edit(area, request, below);
}

std::vector<map::AtlasListItem> MapService::atlases_of(const map::Uuid& user) const {
    // A folder is known here only by the areas filed in it; it is the user's while every one
    // of them is.
    std::map<map::AtlasId, map::AtlasListItem> folders;
    for (const auto& [id, held] : areas_) {
        if (!held.area.atlas_id) continue;
        // The first area seen of a folder gives it its name, blank if that area has none; later
        // ones only add to the count.
        auto [folder, added] = folders.try_emplace(*held.area.atlas_id);
        if (added) {
            folder->second.id = *held.area.atlas_id;
            folder->second.name = held.area.atlas_name.value_or("");
        }
        ++folder->second.area_count;
        // Once one area belongs to someone else the flag stays false. The folder is listed all the
        // same.
        folder->second.is_owner = folder->second.is_owner && owns(held, user);
    }
    std::vector<map::AtlasListItem> listed;
    for (auto& [id, folder] : folders)
        listed.push_back(std::move(folder));
    return listed;
}

// Reads only the name; other members are ignored. The revision rises even if no name was sent, but
// not when the body is refused.
HttpReply MapService::answer_area_update(map::AreaWithDetails& area,
                                         const RecordedRequest& request) {
    namespace json = tarvex_platform::json;
    const auto body = json::parse(request.body);
    const json::Object* root = body ? body->as_object() : nullptr;
    if (root == nullptr) return json_reply(400, R"({"error":"no body"})");
    if (const json::Value* name = root->find("name")) {
        // Checked before anything is written, so a refused name leaves the area as it was.
        if (name->as_string() == nullptr) return json_reply(400, R"({"error":"bad name"})");
        area.area.name = *name->as_string();
    }
    ++area.area.rev;
    return kAccepted;
}

// Copies an area for `user`, who becomes the owner of the result. The right to copy comes from
// owning the source, from a grant, or, for the default user on an area without a named owner, from
// the access record.
HttpReply MapService::answer_copy(const map::AreaWithDetails& source,
                                  const RecordedRequest& request, const map::Uuid& user) {
    const map::Uuid standard = tarvex_platform::uuid::parse_uuid(kDefaultUser).value();
    const share_records::ShareGrant* grant = shares_.grant_of(source.area.id, user);
    const bool may_copy = owns(source, user) || (grant != nullptr && grant->can_copy) ||
                          (user == standard && !source.area.user_id && source.area.access &&
                           source.area.access->can_copy);
    if (!may_copy) return json_reply(403, R"({"error":"copy not allowed"})");
    namespace json = tarvex_platform::json;
    // An empty body counts as {}, which keeps the name of the source.
    const auto body = json::parse(request.body.empty() ? std::string("{}") : request.body);
    const json::Object* root = body ? body->as_object() : nullptr;
    if (root == nullptr) return json_reply(400, R"({"error":"no body"})");
    const json::Value* name = root->find("name");
    // The right to copy does not include the right to see secrets, so a user who has only the
    // first gets a copy without them.
    map::AreaWithDetails copy = sees_secrets(source, user) ? source : without_secrets(source);
    copy.area.id = next_id();
    last_created_ = copy.area.id;
    copy.area.name =
        name != nullptr && name->as_string() != nullptr ? *name->as_string() : source.area.name;
    // With the new owner named, `owns` goes by this id alone, so the access record and the old
    // owner's nickname must go. The copy also starts outside any folder.
    copy.area.user_id = user;
    copy.area.access.reset();
    copy.area.owner_nickname.reset();
    copy.area.atlas_id.reset();
    copy.area.atlas_name.reset();
    // Records the source and its revision at this moment, while the copy counts its own from 1.
    copy.area.copied_from_area_id = source.area.id;
    copy.area.copied_from_rev = source.area.rev;
    copy.area.rev = 1;
    // Exits inside the area lead into the copy, each under an id of its own.
    for (map::RoomWithDetails& room : copy.rooms) {
        for (map::Exit& exit : room.exits) {
            exit.id = next_id();
            // An exit to a third area keeps its target, so only paths within the source are
            // redirected.
            if (exit.to_area_id == source.area.id) exit.to_area_id = copy.area.id;
        }
    }
    // Written before the copy is moved into `areas_`, which leaves `copy` unfit to read. The
    // answer holds the area record without its rooms.
    const std::string answered = map::map_to_text(copy.area, map::MapTextForm::Compact);
    areas_.insert_or_assign(copy.area.id, std::move(copy));
    return json_reply(201, envelope(answered));
}

HttpReply MapService::answer_preview(const map::AreaWithDetails& area,
                                     const RecordedRequest& request) {
    // The least-privileged view unless a grant or a user is named and may see the secrets.
    bool secrets = false;
    // A grant takes precedence: if both parameters are sent, `as_user` is not read.
    if (const auto share = request.query("share_id")) {
        const auto grant_id = tarvex_platform::uuid::parse_uuid(*share);
        const share_records::ShareGrant* grant = grant_id ? shares_.find(*grant_id) : nullptr;
        // The grant must be for this very area. An unreadable id, an unknown grant and one for
        // another area share the same 404.
        if (grant == nullptr || grant->area_id != area.area.id)
            return json_reply(404, R"({"error":"no such grant"})");
        secrets = grant->include_secrets;
    } else if (const auto as_user = request.query("as_user")) {
        const auto named = tarvex_platform::uuid::parse_uuid(*as_user);
        if (!named) return json_reply(400, R"({"error":"bad user"})");
        // Asks the same question as "/secrets", so a named owner is shown everything.
        secrets = sees_secrets(area, *named);
    }
    return json_reply(200, envelope(map::map_to_text(secrets ? area : without_secrets(area),
                                                     map::MapTextForm::Compact)));
}

// Tries secret marks, rooms, labels and shapes in turn, then a room upsert, and last a general
// answer for other changes. `below` is the path after the area's id, such as "/labels/{id}".
HttpReply MapService::answer_edit(map::AreaWithDetails& area, const RecordedRequest& request,
                                  std::string_view below) {
    const map::AreaId id = area.area.id;
    const auto has_room = [&](std::int32_t number) {
        for (const map::RoomWithDetails& room : area.rooms) {
            if (room.room_number == number) return true;
        }
        return false;
    };
    // For each new exit, label or shape: raises the revision once and records the id that
    // `last_created_id` gives.
    const auto created = [&] {
        ++area.area.rev;
        last_created_ = next_id();
        return last_created_;
    };
    if (request.method == "POST" && below == "/secret-marks") {
        return answer_secret_marks(area, request);
    }
    constexpr std::string_view kRooms = "/rooms/";
    if (below.starts_with(kRooms)) {
        const std::string_view after = below.substr(kRooms.size());
        // Takes the text up to the next slash, or all of it if there is none: "5/exits" and "5"
        // both give 5. An unknown room refuses any route below it.
        const auto number = number_at(after.substr(0, after.find('/')));
        if (!number || !has_room(*number)) return json_reply(404, R"({"error":"room not found"})");
        if (request.method == "POST" && after.ends_with("/exits")) {
            // The answer carries a fresh id and leads back to this area. The body is not read, and
            // the held room is not changed.
            const map::Exit exit{.id = created(), .to_area_id = id};
            return json_reply(200, envelope(map::map_to_text(exit, map::MapTextForm::Compact)));
        }
    }
    if (below.starts_with("/labels")) {
        // "/labels" has 7 characters, as has "/shapes", so creation passes an empty rest and a
        // change or removal passes "/{id}". `created` raises the same revision that is passed
        // along for the other two.
        return answer_drawn(area.labels, request, below.substr(7), created, area.area.rev);
    }
    if (below.starts_with("/shapes")) {
        return answer_drawn(area.shapes, request, below.substr(7), created, area.area.rev);
    }
    // The upsert path is the bare room number: PUT "/5" gives 5, while "/rooms/5" is no number and
    // goes on to the general answer. The length test comes first because `substr(1)` of an empty
    // text throws.
    const auto upserted =
        request.method == "PUT" && below.size() > 1 ? number_at(below.substr(1)) : std::nullopt;
    if (!upserted) {
        if (request.method != "PUT" && request.method != "DELETE")
            return json_reply(404, R"({"error":"no route"})");
        // Other PUT and DELETE requests are accepted and raise the revision, but change nothing
        // else in the area.
        ++area.area.rev;
        return kAccepted;
    }
    {
        // A room upsert: only the title is read, enough for these tests.
        const std::int32_t number = *upserted;
        // The search text is 9 characters long and matches only compact JSON, with no space after
        // the colon. In {"title":"Inn"} it is found at 1, so the title starts at 10 and ends
        // before the quote at 13.
        const auto title_at = request.body.find("\"title\":\"");
        // The record to answer with: the area and number as asked, and the title if a held room
        // took it. A number no room has adds none, yet the revision still rises.
        map::Room stored{.area_id = id, .room_number = number};
        for (map::RoomWithDetails& held : area.rooms) {
            if (held.room_number != number || title_at == std::string::npos) continue;
            const auto start = title_at + 9;
            held.title = request.body.substr(start, request.body.find('"', start) - start);
            stored.title = held.title;
        }
        ++area.area.rev;
        return json_reply(200, envelope(map::map_to_text(stored, map::MapTextForm::Compact)));
    }
}

// Sets or clears the secret flag on the listed rooms, exits, labels, shapes and properties, and
// answers how many of each changed. Entries that match nothing are passed over without an error.
HttpReply MapService::answer_secret_marks(map::AreaWithDetails& area,
                                          const RecordedRequest& request) {
    namespace json = tarvex_platform::json;
    if (refusing_marks_ == area.area.id) return json_reply(404, R"({"error":"not found"})");
    const auto body = json::parse(request.body);
    const json::Object* root = body ? body->as_object() : nullptr;
    const json::Value* secret = root != nullptr ? root->find("secret") : nullptr;
    // Tests that the member is a boolean, not that it is true: false is a valid flag and makes the
    // listed items open again.
    if (secret == nullptr || !secret->as_bool()) return json_reply(400, R"({"error":"no flag"})");
    const bool flag = *secret->as_bool();
    const auto listed = [&](std::string_view name) -> const json::Array& {
        // Static because the lambda returns a reference, which must outlive the call. A list that
        // is missing or no array counts as empty.
        static const json::Array kNone;
        const json::Value* member = root->find(name);
        return member != nullptr && member->as_array() != nullptr ? *member->as_array() : kNone;
    };
    const auto uuid_of = [](const json::Value& value) -> std::optional<map::Uuid> {
        const std::string* text = value.as_string();
        if (text == nullptr) return std::nullopt;
        auto parsed = tarvex_platform::uuid::parse_uuid(*text);
        if (!parsed) return std::nullopt;
        return *parsed;
    };
    // Sets one flag; whether it changed.
    const auto mark = [flag](bool& held) {
        // Items that have the flag already do not count. If room 3 is open and the request lists
        // it twice to be secret, the second time finds nothing to change and the count is 1.
        if (held == flag) return false;
        held = flag;
        return true;
    };
    // In the order of the answer: rooms, exits, labels, shapes, room properties, area properties.
    std::array<std::uint64_t, 6> counts{};
    for (const json::Value& number : listed("rooms")) {
        for (map::RoomWithDetails& room : area.rooms) {
            // `mark` must come after the comparison, as it changes the flag when called and may
            // only run on a match.
            if (number.as_i64() == room.room_number && mark(room.is_secret)) ++counts[0];
        }
    }
    for (const json::Value& id : listed("exits")) {
        // An exit is named by its id alone, so every room is searched for it.
        for (map::RoomWithDetails& room : area.rooms) {
            for (map::Exit& exit : room.exits) {
                if (uuid_of(id) == exit.id && mark(exit.is_secret)) ++counts[1];
            }
        }
    }
    for (const json::Value& id : listed("labels")) {
        for (map::Label& label : area.labels) {
            if (uuid_of(id) == label.id && mark(label.is_secret)) ++counts[2];
        }
    }
    for (const json::Value& id : listed("shapes")) {
        for (map::Shape& shape : area.shapes) {
            if (uuid_of(id) == shape.id && mark(shape.is_secret)) ++counts[3];
        }
    }
    for (const json::Value& named : listed("room_properties")) {
        const json::Object* fields = named.as_object();
        if (fields == nullptr) continue;
        const json::Value* number = fields->find("room_number");
        const json::Value* name = fields->find("name");
        // A room property needs both its room number and its name; an incomplete entry is skipped
        // and the rest still apply.
        if (number == nullptr || name == nullptr || name->as_string() == nullptr) continue;
        for (map::RoomWithDetails& room : area.rooms) {
            if (number->as_i64() != room.room_number) continue;
            for (map::Property& property : room.properties) {
                if (property.name == *name->as_string() && mark(property.is_secret)) ++counts[4];
            }
        }
    }
    for (const json::Value& name : listed("area_properties")) {
        for (map::Property& property : area.properties) {
            if (name.as_string() != nullptr && property.name == *name.as_string() &&
                mark(property.is_secret)) {
                ++counts[5];
            }
        }
    }
    // The revision rises once for the whole request, however many items changed, and not at all if
    // none did. Marking two rooms of which one was secret already answers 1 for rooms and adds 1
    // to the revision.
    if (std::ranges::any_of(counts, [](std::uint64_t count) { return count > 0; })) {
        ++area.area.rev;
    }
    return json_reply(200, envelope(fmt::format(R"({{"rooms":{},"exits":{},"labels":{},)"
                                                R"("shapes":{},"room_properties":{},)"
                                                R"("area_properties":{}}})",
                                                counts[0], counts[1], counts[2], counts[3],
                                                counts[4], counts[5])));
}

} // namespace tarvex_testing::services
