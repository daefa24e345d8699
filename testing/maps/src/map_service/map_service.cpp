#include "map_service/map_service.hpp"

#include "map/map_json.hpp"
#include "map/sync_row.hpp"
#include "uuid/uuid.hpp"

#include <vector>

namespace tarvex_testing::maps {
namespace {

std::string envelope(const std::string& json) { return "{\"data\":" + json + "}"; }

template <typename T> std::string json_list(const std::vector<T>& items) {
    std::string text = "[";
    for (const T& item : items) {
        if (text.size() > 1) text += ",";
        text += map::map_to_text(item, map::MapTextForm::Compact);
    }
    return text + "]";
}

} // namespace

MapService::MapService(HttpServer& server, std::string token)
    : token_(std::move(token)), gate_(std::make_shared<Gate>()) {
    gate_->service = this;
    server.fallback("/", [gate = gate_](const RecordedRequest& request) {
        const std::lock_guard lock(gate->mutex);
        if (gate->service == nullptr)
            return HttpReply{.status = 503, .headers = {}, .body = "map service gone"};
        return gate->service->answer(request);
    });
}

MapService::~MapService() {
    const std::lock_guard lock(gate_->mutex);
    gate_->service = nullptr;
}

void MapService::put(map::AreaWithDetails area) {
    const std::lock_guard lock(mutex_);
    areas_.insert_or_assign(area.area.id, std::move(area));
}

void MapService::remove(const map::AreaId& id) {
    const std::lock_guard lock(mutex_);
    areas_.erase(id);
}

void MapService::edit_elsewhere(const map::AreaId& id, std::string title) {
    const std::lock_guard lock(mutex_);
    map::AreaWithDetails& area = areas_.at(id);
    area.rooms.at(0).title = std::move(title);
    ++area.area.rev;
}

void MapService::set_access(const map::AreaId& id, std::optional<map::AreaAccess> access) {
    const std::lock_guard lock(mutex_);
    areas_.at(id).area.access = access;
}

void MapService::set_unverified(bool unverified) {
    const std::lock_guard lock(mutex_);
    unverified_ = unverified;
}

void MapService::fail_fetches_of(std::optional<map::AreaId> id) {
    const std::lock_guard lock(mutex_);
    failing_ = id;
}

void MapService::on_request(std::function<void(const std::string&)> hook) {
    const std::lock_guard lock(mutex_);
    on_request_ = std::move(hook);
}

int MapService::count(const std::string& method_and_path) const {
    const std::lock_guard lock(mutex_);
    const auto found = counts_.find(method_and_path);
    return found == counts_.end() ? 0 : found->second;
}

int MapService::fetches(const map::AreaId& id) const {
    return count("GET /areas/" + tarvex_platform::uuid::format_uuid(id));
}

HttpReply MapService::answer(const RecordedRequest& request) {
    std::function<void(const std::string&)> hook;
    {
        const std::lock_guard lock(mutex_);
        hook = on_request_;
    }
    HttpReply reply = answer_locked(request);
    if (hook) hook(request.method + " " + request.path);
    return reply;
}

HttpReply MapService::answer_locked(const RecordedRequest& request) {
    const std::lock_guard lock(mutex_);
    ++counts_[request.method + " " + request.path];
    if (request.header("authorization") != "Bearer " + token_) {
        return json_reply(401, R"({"error":"no session"})");
    }
    if (request.method == "GET" && request.path == "/me") {
        return json_reply(200, envelope(R"({"id":"0f4a2b3c-0000-4000-8000-00000000abcd"})"));
    }
    if (request.method == "GET" && request.path == "/areas") {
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
    const auto id = tarvex_platform::uuid::parse_uuid(rest.substr(0, 36));
    if (!id || !areas_.contains(*id)) return json_reply(404, R"({"error":"not found"})");
    map::AreaWithDetails& area = areas_.at(*id);
    if (request.method == "GET" && rest.size() == 36) {
        if (failing_ == *id) return json_reply(500, R"({"error":"database down"})");
        return json_reply(200, envelope(map::map_to_text(area, map::MapTextForm::Compact)));
    }
    if (request.method == "PUT" && rest.size() > 37) {
        // A room upsert: only the title is read, enough for these tests.
        const std::int32_t number = std::stoi(rest.substr(37));
        const auto title_at = request.body.find("\"title\":\"");
        map::Room stored{.area_id = *id, .room_number = number};
        for (map::RoomWithDetails& held : area.rooms) {
            if (held.room_number != number || title_at == std::string::npos) continue;
            const auto start = title_at + 9;
            held.title = request.body.substr(start, request.body.find('"', start) - start);
            stored.title = held.title;
        }
        ++area.area.rev;
        return json_reply(200, envelope(map::map_to_text(stored, map::MapTextForm::Compact)));
    }
    return json_reply(404, R"({"error":"no route"})");
}

} // namespace tarvex_testing::maps
