/*
 * Plays the map side of the cloud from areas held in memory. Each request passes the gate to
 * answer(), which lets answer_locked() count it, check its token and serve the whole-area calls;
 * anything below an area goes on to answer_edit(), and secret marks to answer_secret_marks().
 * Edits raise the area's rev, which lets a test see that something changed. Tests set up areas,
 * users and failures through the public methods, which lock the same mutex as answer_locked(); the
 * two edit methods run with it already held. The request hook runs after the reply is made, with
 * that mutex free.
 */
#include "map_service/map_service.hpp"

#include "json/value.hpp"
#include "map/map_json.hpp"
#include "map/sync_row.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace tarvex_testing::maps {
namespace {

// Takes finished JSON and does not escape it, so plain text must not be passed.
std::string envelope(const std::string& json) { return "{\"data\":" + json + "}"; }

// Anything longer than the opening bracket means an item is already there and a comma is due. An
// empty list gives "[]".
template <typename T> std::string json_list(const std::vector<T>& items) {
    std::string text = "[";
    for (const T& item : items) {
        if (text.size() > 1) text += ",";
        text += map::map_to_text(item, map::MapTextForm::Compact);
    }
    return text + "]";
}

// The reply for changes that have nothing to give back: {"data":null}.
const HttpReply kAccepted = json_reply(200, envelope("null"));

// The whole text must be the number: "12" gives 12, while "12a", an empty text and a value beyond
// 32 bits give none.
std::optional<std::int32_t> number_at(std::string_view text) {
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return number;
}

} // namespace

// The given token stands for the default user; add_user() adds others.
MapService::MapService(HttpServer& server, std::string token) : gate_(std::make_shared<Gate>()) {
    users_.emplace(std::move(token), tarvex_platform::uuid::parse_uuid(kDefaultUser).value());
    gate_->service = this;
    // The handler shares the gate, so it can still answer 503 when the service is gone. The gate's
    // mutex is held through the answer and its hook.
    server.fallback("/", [gate = gate_](const RecordedRequest& request) {
        const std::lock_guard lock(gate->mutex);
        if (gate->service == nullptr)
            return HttpReply{.status = 503, .headers = {}, .body = "map service gone"};
        return gate->service->answer(request);
    });
}

// Waits for an answer under way on another thread, then turns later ones away.
MapService::~MapService() {
    const std::lock_guard lock(gate_->mutex);
    gate_->service = nullptr;
}

// A token already known moves to the new user; one user may have several tokens.
void MapService::add_user(std::string token, map::Uuid user) {
    const std::lock_guard lock(mutex_);
    users_.insert_or_assign(std::move(token), user);
}

// Gives a copy, so the caller can read it without the lock. An unknown id throws.
map::AreaWithDetails MapService::area(const map::AreaId& id) const {
    const std::lock_guard lock(mutex_);
    return areas_.at(id);
}

// Set when an exit, label or shape is created through a request; put() does not touch it.
map::Uuid MapService::last_created_id() const {
    const std::lock_guard lock(mutex_);
    return last_created_;
}

// Replaces an area of the same id whole. The rev is taken as given, not raised.
void MapService::put(map::AreaWithDetails area) {
    const std::lock_guard lock(mutex_);
    areas_.insert_or_assign(area.area.id, std::move(area));
}

void MapService::remove(const map::AreaId& id) {
    const std::lock_guard lock(mutex_);
    areas_.erase(id);
}

// Retitles the first room and raises the rev, as an edit by another client would. The area must
// exist and have a room, otherwise at() throws before anything changes.
void MapService::edit_elsewhere(const map::AreaId& id, std::string title) {
    const std::lock_guard lock(mutex_);
    map::AreaWithDetails& area = areas_.at(id);
    area.rooms.at(0).title = std::move(title);
    ++area.area.rev;
}

// Changes the access alone; the rev stays as it was.
void MapService::set_access(const map::AreaId& id, std::optional<map::AreaAccess> access) {
    const std::lock_guard lock(mutex_);
    areas_.at(id).area.access = access;
}

// Affects only "/sync", which then answers 403; the other calls go on as before.
void MapService::set_unverified(bool unverified) {
    const std::lock_guard lock(mutex_);
    unverified_ = unverified;
}

// Fetches of this one area answer 500 until another id or none is set.
void MapService::fail_fetches_of(std::optional<map::AreaId> id) {
    const std::lock_guard lock(mutex_);
    failing_ = id;
}

void MapService::refuse_secret_marks_of(std::optional<map::AreaId> id) {
    const std::lock_guard lock(mutex_);
    refusing_marks_ = id;
}

// Replaces the earlier hook; an empty function turns it off.
void MapService::on_request(std::function<void(const std::string&)> hook) {
    const std::lock_guard lock(mutex_);
    on_request_ = std::move(hook);
}

// The key is the method, a space and the path, as in "GET /sync". Refused requests count too, as
// counting comes before the token check.
int MapService::count(const std::string& method_and_path) const {
    const std::lock_guard lock(mutex_);
    const auto found = counts_.find(method_and_path);
    return found == counts_.end() ? 0 : found->second;
}

// Matches the path as text, so it counts fetches whose id is written as format_uuid() writes it,
// failed ones included.
int MapService::fetches(const map::AreaId& id) const {
    return count("GET /areas/" + tarvex_platform::uuid::format_uuid(id));
}

HttpReply MapService::answer(const RecordedRequest& request) {
    std::function<void(const std::string&)> hook;
    {
        // Copied in a scope of its own: the lock must be free again before answer_locked() takes
        // it.
        const std::lock_guard lock(mutex_);
        hook = on_request_;
    }
    HttpReply reply = answer_locked(request);
    // Called without mutex_, so the hook may use methods such as edit_elsewhere(). What it changes
    // shows from the next reply on, as this one is already built.
    if (hook) hook(request.method + " " + request.path);
    return reply;
}

HttpReply MapService::answer_locked(const RecordedRequest& request) {
    const std::lock_guard lock(mutex_);
    ++counts_[request.method + " " + request.path];
    const std::string_view bearer = request.header("authorization").value_or("");
    constexpr std::string_view kBearer = "Bearer ";
    // A missing header or another scheme ends like an unknown token, at end(), and gets 401.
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
        // Lists only each area's own record; rooms and the rest come with a fetch of one area.
        std::vector<map::Area> listed;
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
    constexpr std::string_view kAreas = "/areas/";
    if (!request.path.starts_with(kAreas)) return json_reply(404, R"({"error":"no route"})");
    const std::string rest = request.path.substr(kAreas.size());
    // The text form of a UUID has 36 characters; what follows them says what below the area is
    // meant.
    const auto id = tarvex_platform::uuid::parse_uuid(rest.substr(0, 36));
    // A malformed id and an unknown one get the same answer.
    if (!id || !areas_.contains(*id)) return json_reply(404, R"({"error":"not found"})");
    map::AreaWithDetails& area = areas_.at(*id);
    if (request.method == "DELETE" && rest.size() == 36) {
        // Leaves `area` dangling, so nothing may use it between here and the return.
        areas_.erase(*id);
        return kAccepted;
    }
    if (request.method == "GET" && rest.size() == 36) {
        if (failing_ == *id) return json_reply(500, R"({"error":"database down"})");
        return json_reply(200, envelope(map::map_to_text(area, map::MapTextForm::Compact)));
    }
    // For "/areas/<id>/rooms/12/exits" the part handed on is "/rooms/12/exits".
    return answer_edit(area, request, std::string_view(rest).substr(36));
}

// `area` refers into areas_, so changes made here are what later fetches show.
HttpReply MapService::answer_edit(map::AreaWithDetails& area, const RecordedRequest& request,
                                  std::string_view below) {
    const map::AreaId id = area.area.id;
    const auto has_room = [&](std::int32_t number) {
        for (const map::RoomWithDetails& room : area.rooms) {
            if (room.room_number == number) return true;
        }
        return false;
    };
    // Raises the rev and makes the next id, so call it once for each thing made. The count is
    // written in hex: the tenth id ends in 00000000000a.
    const auto created = [&] {
        ++area.area.rev;
        last_created_ = tarvex_platform::uuid::parse_uuid(
                            fmt::format("00000000-0000-4000-8000-{:012x}", ++created_))
                            .value();
        return last_created_;
    };
    if (request.method == "POST" && below == "/secret-marks") {
        return answer_secret_marks(area, request);
    }
    constexpr std::string_view kRooms = "/rooms/";
    if (below.starts_with(kRooms)) {
        const std::string_view after = below.substr(kRooms.size());
        // "12/exits" gives 12; without a slash the whole rest is taken. The room must exist,
        // whatever the method.
        const auto number = number_at(after.substr(0, after.find('/')));
        if (!number || !has_room(*number)) return json_reply(404, R"({"error":"room not found"})");
        if (request.method == "POST" && after.ends_with("/exits")) {
            // The exit goes into the reply only and is not stored in the room. Its target is the
            // area itself.
            const map::Exit exit{.id = created(), .to_area_id = id};
            return json_reply(200, envelope(map::map_to_text(exit, map::MapTextForm::Compact)));
        }
    }
    if (request.method == "POST" && (below == "/labels" || below == "/shapes")) {
        const map::Uuid made = created();
        if (below == "/labels") {
            return json_reply(
                200, envelope(map::map_to_text(map::Label{.id = made}, map::MapTextForm::Compact)));
        }
        return json_reply(
            200, envelope(map::map_to_text(map::Shape{.id = made}, map::MapTextForm::Compact)));
    }
    // The size test keeps substr(1) from throwing on an empty rest. "/12" names room 12, while
    // "/rooms/12" is not a number and goes to the branch below.
    const auto upserted =
        request.method == "PUT" && below.size() > 1 ? number_at(below.substr(1)) : std::nullopt;
    if (!upserted) {
        if (request.method != "PUT" && request.method != "DELETE")
            return json_reply(404, R"({"error":"no route"})");
        // Other PUT and DELETE requests are accepted without reading the body; only the rev shows
        // that they came.
        ++area.area.rev;
        return kAccepted;
    }
    {
        // A room upsert: only the title is read, enough for these tests.
        const std::int32_t number = *upserted;
        const auto title_at = request.body.find("\"title\":\"");
        map::Room stored{.area_id = id, .room_number = number};
        for (map::RoomWithDetails& held : area.rooms) {
            if (held.room_number != number || title_at == std::string::npos) continue;
            // 9 is the length of the searched text "title":" with its quotes and colon, so the
            // title starts right after it and runs to the next quote.
            const auto start = title_at + 9;
            held.title = request.body.substr(start, request.body.find('"', start) - start);
            stored.title = held.title;
        }
        // Raised for each upsert, even one without a title.
        ++area.area.rev;
        return json_reply(200, envelope(map::map_to_text(stored, map::MapTextForm::Compact)));
    }
}

// Sets or clears the secret flag on all the things the body lists and answers how many really
// changed, by kind.
HttpReply MapService::answer_secret_marks(map::AreaWithDetails& area,
                                          const RecordedRequest& request) {
    namespace json = tarvex_platform::json;
    if (refusing_marks_ == area.area.id) return json_reply(404, R"({"error":"not found"})");
    const auto body = json::parse(request.body);
    // `root` and `secret` point into `body`, which must stay alive until the lists are read.
    const json::Object* root = body ? body->as_object() : nullptr;
    const json::Value* secret = root != nullptr ? root->find("secret") : nullptr;
    // Tests that the flag is there and is a boolean, not that it is true: false is valid and
    // clears marks.
    if (secret == nullptr || !secret->as_bool()) return json_reply(400, R"({"error":"no flag"})");
    const bool flag = *secret->as_bool();
    const auto listed = [&](std::string_view name) -> const json::Array& {
        // Static because the lambda returns a reference; a missing or mistyped list then reads as
        // empty.
        static const json::Array kNone;
        const json::Value* member = root->find(name);
        return member != nullptr && member->as_array() != nullptr ? *member->as_array() : kNone;
    };
    // None for a value that is no text or no UUID; none equals no id, so such an entry is passed
    // over.
    const auto uuid_of = [](const json::Value& value) -> std::optional<map::Uuid> {
        const std::string* text = value.as_string();
        if (text == nullptr) return std::nullopt;
        auto parsed = tarvex_platform::uuid::parse_uuid(*text);
        if (!parsed) return std::nullopt;
        return *parsed;
    };
    // Sets one flag; whether it changed.
    const auto mark = [flag](bool& held) {
        // A thing already in the wanted state is not counted, so an id listed twice counts once.
        if (held == flag) return false;
        held = flag;
        return true;
    };
    // In the order of the reply: rooms, exits, labels, shapes, room properties, area properties.
    std::array<std::uint64_t, 6> counts{};
    for (const json::Value& number : listed("rooms")) {
        for (map::RoomWithDetails& room : area.rooms) {
            // mark() writes, so it must stand last: && lets it run only on a match.
            if (number.as_i64() == room.room_number && mark(room.is_secret)) ++counts[0];
        }
    }
    for (const json::Value& id : listed("exits")) {
        // The request names exits by id alone, so the exits of every room are searched.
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
        // A room property needs both its room's number and its name; an entry lacking either is
        // skipped and the rest still count.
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
    // One request raises the rev once at most, and only for a real change. Marking two rooms of
    // which one was already marked gives "rooms":1 and one step; the same request again gives
    // zeros and no step.
    if (std::ranges::any_of(counts, [](std::uint64_t count) { return count > 0; })) {
        ++area.area.rev;
    }
    return json_reply(200, envelope(fmt::format(R"({{"rooms":{},"exits":{},"labels":{},)"
                                                R"("shapes":{},"room_properties":{},)"
                                                R"("area_properties":{}}})",
                                                counts[0], counts[1], counts[2], counts[3],
                                                counts[4], counts[5])));
}

} // namespace tarvex_testing::maps
