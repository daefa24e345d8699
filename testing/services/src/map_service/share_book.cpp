/*
 * Answers the share routes from a flat list of grants in which re-shares point to their parent by
 * id, so the tree exists only through those links. A request is routed by its path and method to
 * listing, creating, changing or revoking, and each refusal is a JSON error with its status. Who
 * may share at all is asked of a callback given at construction; failing that, a grant the user
 * already holds can carry the right. Depths and nicknames are worked out when rows are written and
 * are not stored with the grants.
 */
#include "map_service/share_book.hpp"

#include "json/value.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <variant>

namespace tarvex_testing::services {
namespace {

namespace json = tarvex_platform::json;
using share_records::ShareGrant;
using tarvex_platform::uuid::format_uuid;
using tarvex_platform::uuid::parse_uuid;

std::string in_data(const std::string& json) { return "{\"data\":" + json + "}"; }

// The text goes into the JSON unescaped, so it must hold no quotes or backslashes; callers pass
// fixed literals.
HttpReply share_refused(std::uint16_t status, std::string_view error) {
    return json_reply(status, fmt::format(R"({{"error":"{}"}})", error));
}

// A missing member, one that is not a string and a string that does not parse as a UUID all give
// nullopt, so callers cannot tell them apart.
std::optional<map::Uuid> uuid_member_of(const json::Object& object, std::string_view name) {
    const json::Value* member = object.find(name);
    const std::string* text = member != nullptr ? member->as_string() : nullptr;
    if (text == nullptr) return std::nullopt;
    auto parsed = parse_uuid(*text);
    if (!parsed) return std::nullopt;
    return *parsed;
}

// Sets `flag` from the member `name` when the body has it; false when it is not a boolean.
bool read_flag(const json::Object& object, std::string_view name, bool& flag) {
    const json::Value* member = object.find(name);
    if (member == nullptr) return true;
    const std::optional<bool> value = member->as_bool();
    if (!value) return false;
    flag = *value;
    return true;
}

// Sets the grant's five flags the body names; false when one is not a boolean.
bool read_flags(const json::Object& object, ShareGrant& grant) {
    // Stops at the first flag that is not a boolean, with the flags before it already written to
    // the grant. Callers therefore pass a grant that is not yet stored.
    return read_flag(object, "can_edit", grant.can_edit) &&
           read_flag(object, "can_reshare", grant.can_reshare) &&
           read_flag(object, "can_copy", grant.can_copy) &&
           read_flag(object, "include_secrets", grant.include_secrets) &&
           read_flag(object, "can_admin", grant.can_admin);
}

// A grant on a folder does not match the scope of an area in it: its area_id is empty, and an
// empty optional equals no id.
bool same_scope(const ShareGrant& grant, const share_records::ShareScope& scope) {
    if (const auto* area = std::get_if<share_records::AreaScope>(&scope))
        return grant.area_id == area->area_id;
    return grant.atlas_id == std::get<share_records::AtlasScope>(scope).atlas_id;
}

} // namespace

void ShareBook::set_nickname(const map::Uuid& user, std::string nickname) {
    nicknames_.insert_or_assign(user, std::move(nickname));
}

std::vector<ShareGrant> ShareBook::grants() const { return grants_; }

// Looks at grants naming the area itself, not its folder. The pointer goes into grants_, so it
// holds only until a grant is added or erased.
const ShareGrant* ShareBook::grant_of(const map::AreaId& area, const map::Uuid& user) const {
    const auto found = std::ranges::find_if(grants_, [&](const ShareGrant& grant) {
        return grant.area_id == area && grant.grantee_id == user;
    });
    return found == grants_.end() ? nullptr : &*found;
}

const ShareGrant* ShareBook::find(const map::Uuid& grant) const {
    const auto found = std::ranges::find(grants_, grant, &ShareGrant::id);
    return found == grants_.end() ? nullptr : &*found;
}

// Counts the parents above a grant: if B was made under A and C under B, A has depth 0, B 1 and C
// 2. A parent no longer held ends the count, and the limit of 64 ends it even if the links formed
// a loop.
std::int32_t ShareBook::depth_of(const ShareGrant& grant) const {
    std::int32_t depth = 0;
    for (const ShareGrant* parent = grant.parent_grant_id ? find(*grant.parent_grant_id) : nullptr;
         parent != nullptr && depth < 64;
         parent = parent->parent_grant_id ? find(*parent->parent_grant_id) : nullptr) {
        ++depth;
    }
    return depth;
}

std::string ShareBook::row_text(const ShareGrant& grant, bool with_nickname) const {
    // Nicknames are filled into a copy, so a later set_nickname shows in the next listing without
    // touching the stored grants.
    ShareGrant named = grant;
    if (const auto owner = nicknames_.find(grant.owner_id); owner != nicknames_.end())
        named.owner_nickname = owner->second;
    if (const auto grantor = nicknames_.find(grant.grantor_id); grantor != nicknames_.end())
        named.grantor_nickname = grantor->second;
    std::string text = map::map_to_text(named, map::MapTextForm::Compact);
    // Drops the closing brace so that more members can follow, then puts it back at the end:
    // {"id":"x"} becomes {"id":"x","depth":1}.
    text.pop_back();
    text += fmt::format(R"(,"depth":{})", depth_of(grant));
    const auto grantee = nicknames_.find(grant.grantee_id);
    if (with_nickname && grantee != nicknames_.end())
        text += fmt::format(R"(,"grantee_nickname":"{}")", grantee->second);
    return text + "}";
}

HttpReply ShareBook::answer(const RecordedRequest& request, std::string_view below,
                            const map::Uuid& user, const map::Uuid& made_id) {
    if (below.empty()) {
        if (request.method == "POST") return create(request, user, made_id);
        if (request.method != "GET") return share_refused(404, "no route");
        const std::optional<std::string> direction = request.query("direction");
        // A missing direction equals neither word and is refused here too, so the dereference
        // below has a value.
        if (direction != "given" && direction != "received")
            return share_refused(400, "no direction");
        std::string rows = "[";
        for (const ShareGrant& grant : grants_) {
            const map::Uuid& party = *direction == "given" ? grant.grantor_id : grant.grantee_id;
            if (party != user) continue;
            // A size above 1 means a row already follows the opening bracket, so no comma leads
            // the list.
            if (rows.size() > 1) rows += ",";
            rows += row_text(grant, false);
        }
        return json_reply(200, in_data(rows + "]"));
    }
    const auto grant = parse_uuid(below.substr(std::min<std::size_t>(below.size(), 1)));
    // 37 characters are the slash and the 36 of a hyphenated UUID, so a longer path below a
    // grant's id is no route.
    if (below.size() != 37 || !grant) return share_refused(404, "no route");
    if (request.method == "PATCH") return change(*grant, request, user);
    if (request.method == "DELETE") return revoke(*grant, user);
    return share_refused(404, "no route");
}

HttpReply ShareBook::tree(const map::AreaId& area) const {
    std::string nodes = "[";
    for (const ShareGrant& grant : grants_) {
        if (grant.area_id != area) continue;
        if (nodes.size() > 1) nodes += ",";
        nodes += row_text(grant, true);
    }
    return json_reply(200, in_data(nodes + "]"));
}

// Checks the body first (400), then the right to share (403), then duplicates (409); a refused
// request leaves the list as it was.
HttpReply ShareBook::create(const RecordedRequest& request, const map::Uuid& user,
                            const map::Uuid& made_id) {
    const auto body = json::parse(request.body);
    const json::Object* root = body ? body->as_object() : nullptr;
    if (root == nullptr) return share_refused(400, "no body");
    const std::optional<map::Uuid> grantee = uuid_member_of(*root, "grantee_id");
    const json::Value* scope_value = root->find("scope");
    const json::Object* scope_object = scope_value != nullptr ? scope_value->as_object() : nullptr;
    if (!grantee || scope_object == nullptr) return share_refused(400, "no grantee or scope");
    const std::optional<map::Uuid> area = uuid_member_of(*scope_object, "area_id");
    const std::optional<map::Uuid> atlas = uuid_member_of(*scope_object, "atlas_id");
    // Equal means both ids or neither. A malformed id counts as absent, so a bad area_id beside a
    // good atlas_id passes as a folder share.
    if (area.has_value() == atlas.has_value()) return share_refused(400, "one scope");
    const share_records::ShareScope scope =
        area ? share_records::ShareScope(share_records::AreaScope{*area})
             : share_records::AtlasScope{*atlas};
    // Starts as a top-level grant with the user as owner and grantor; a re-share replaces the
    // owner and sets the parent below.
    ShareGrant made{.id = made_id,
                    .owner_id = user,
                    .grantor_id = user,
                    .grantee_id = *grantee,
                    .area_id = area,
                    .atlas_id = atlas};
    if (!read_flags(*root, made)) return share_refused(400, "a flag is not a boolean");
    if (!may_share_(scope, user)) {
        // A re-share hangs below the grant it was made under and keeps that tree's owner.
        const auto held = std::ranges::find_if(grants_, [&](const ShareGrant& grant) {
            // The grant held must name exactly the same area or folder, and either of the two
            // flags is enough.
            return grant.grantee_id == user && same_scope(grant, scope) &&
                   (grant.can_reshare || grant.can_admin);
        });
        if (held == grants_.end()) return share_refused(403, "forbidden");
        made.owner_id = held->owner_id;
        // If O shares with A and A re-shares with B, B's grant has grantor A, owner O and O's
        // grant to A as parent. This link is what depths and revoking follow.
        made.parent_grant_id = held->id;
    }
    // One grant per grantee and scope, whoever made it; different flags do not make it a new one.
    if (std::ranges::any_of(grants_, [&](const ShareGrant& grant) {
            return grant.grantee_id == made.grantee_id && same_scope(grant, scope);
        })) {
        return share_refused(409, "already shared");
    }
    // Appending keeps each parent ahead of the grants made under it.
    grants_.push_back(made);
    return json_reply(201, in_data(map::map_to_text(made, map::MapTextForm::Compact)));
}

HttpReply ShareBook::change(const map::Uuid& id, const RecordedRequest& request,
                            const map::Uuid& user) {
    const auto held = std::ranges::find(grants_, id, &ShareGrant::id);
    // The grantee gets the same 404 as for an unknown id; only the grantor and the tree's owner
    // may change a grant.
    if (held == grants_.end() || (held->grantor_id != user && held->owner_id != user))
        return share_refused(404, "not found");
    const auto body = json::parse(request.body);
    const json::Object* root = body ? body->as_object() : nullptr;
    if (root == nullptr) return share_refused(400, "no body");
    // Flags are read into a copy, so a bad one after some good ones leaves the stored grant
    // unchanged. Flags the body omits keep their values.
    ShareGrant changed = *held;
    if (!read_flags(*root, changed)) return share_refused(400, "a flag is not a boolean");
    *held = changed;
    return json_reply(200, in_data(map::map_to_text(changed, map::MapTextForm::Compact)));
}

HttpReply ShareBook::revoke(const map::Uuid& id, const map::Uuid& user) {
    const ShareGrant* held = find(id);
    if (held == nullptr || (held->grantor_id != user && held->owner_id != user))
        return share_refused(404, "not found");
    // The grants made under it go with it.
    std::set<map::Uuid> gone{id};
    // Repeats until a pass adds nothing, which reaches grandchildren whatever the order. Only a
    // newly inserted id asks for another pass, so the loop ends.
    for (bool more = true; more;) {
        more = false;
        for (const ShareGrant& grant : grants_) {
            if (grant.parent_grant_id && gone.contains(*grant.parent_grant_id) &&
                gone.insert(grant.id).second) {
                more = true;
            }
        }
    }
    // Erased only once all ids are collected, since erasing moves the elements and ends the use of
    // held.
    std::erase_if(grants_, [&](const ShareGrant& grant) { return gone.contains(grant.id); });
    return json_reply(200, in_data("null"));
}

} // namespace tarvex_testing::services
