/*
 * Writes the bodies that create or change a grant, and reads the two records that wrap a grant
 * with members of their own. Such a record arrives as one flat object, so `read_grant_element`
 * goes over its members twice: first for the wrapper's own, then through the grant's codec. The
 * two `Codec` specialisations at the end differ only in the record name and the callback they pass
 * to it.
 */
#include "shares/records/share_grant.hpp"

#include "json/messages.hpp"
#include "json/record.hpp"
#include "variant/overloaded.hpp"

#include <span>

namespace tarvex_cloud::shares::records {
namespace {

namespace json = tarvex_platform::json;
using map::uuid_value;
using tarvex_platform::Error;
using tarvex_platform::Result;

// An empty optional leaves the member out, which is not the same as false: `can_edit` set to false
// writes "can_edit": false. The test is therefore on the optional, not on the flag it holds.
void add_flag(json::Object& body, std::string_view name, const std::optional<bool>& flag) {
    if (flag) body.insert_or_assign(std::string(name), *flag);
}

// Reads an element of a tree or a listing: its own members by `read_own`, every other member
// as its grant (whose reader skips the element's own members as unknown names).
template <typename Element, typename ReadOwn>
Result<void> read_grant_element(const json::Value& value, std::string_view record_name,
                                Element& out, ReadOwn read_own) {
    const json::Object* members = value.as_object();
    // Arrays are refused here as well, although a grant on its own can be read from one.
    if (members == nullptr) {
        return std::unexpected(Error(json::invalid_type_message(
            json::found_in(value), json::record_expectation(record_name))));
    }
    // `out.depth` is 0 by default, so without this flag a missing "depth" would look like a sent
    // 0.
    bool has_depth = false;
    // Values go into `out` as they are met, so a failed read can leave it partly filled.
    for (const json::Member& member : *members) {
        if (member.name == "depth") {
            has_depth = true;
            if (auto read = map::MapCodec<std::int32_t>::read(member.value, out.depth); !read) {
                return read;
            }
        } else if (auto read = read_own(member); !read) {
            // The callback sees every member except "depth", the grant's included, so it must
            // return success for names it does not know.
            return read;
        }
    }
    // Checked before the grant is read: an object that lacks both "depth" and grant fields reports
    // "depth".
    if (!has_depth) return std::unexpected(Error(json::missing_field_message("depth")));
    return json::Codec<ShareGrant>::read_members(
        std::span<const json::Member>(members->begin(), members->end()), out.grant);
}

} // namespace

json::Value share_grant_request_body(const ShareGrantRequest& request) {
    json::Object scope;
    std::visit(tarvex_platform::variant::Overloaded{
                   [&](const AreaScope& area) {
                       scope.insert_or_assign("area_id", uuid_value(area.area_id));
                   },
                   [&](const AtlasScope& atlas) {
                       scope.insert_or_assign("atlas_id", uuid_value(atlas.atlas_id));
                   }},
               request.scope);
    json::Object body;
    body.insert_or_assign("grantee_id", uuid_value(request.grantee_id));
    body.insert_or_assign("scope", std::move(scope));
    body.insert_or_assign("can_edit", request.can_edit);
    body.insert_or_assign("can_reshare", request.can_reshare);
    body.insert_or_assign("can_copy", request.can_copy);
    body.insert_or_assign("include_secrets", request.include_secrets);
    body.insert_or_assign("can_admin", request.can_admin);
    if (request.host_hints) {
        json::Array hints(request.host_hints->begin(), request.host_hints->end());
        body.insert_or_assign("host_hints", std::move(hints));
    }
    return body;
}

json::Value share_grant_update_body(const ShareGrantUpdate& update) {
    json::Object body;
    add_flag(body, "can_edit", update.can_edit);
    add_flag(body, "can_reshare", update.can_reshare);
    add_flag(body, "can_copy", update.can_copy);
    add_flag(body, "include_secrets", update.include_secrets);
    add_flag(body, "can_admin", update.can_admin);
    return body;
}

std::string_view share_direction_text(ShareDirection direction) {
    switch (direction) {
    case ShareDirection::Given:
        return "given";
    case ShareDirection::Received:
        return "received";
    }
    // Reached only by a value outside the enumerators, which is then treated as `Given`; it also
    // gives every path a return value.
    return "given";
}

} // namespace tarvex_cloud::shares::records

namespace tarvex_platform::json {

using tarvex_cloud::shares::records::GrantTreeNode;
using tarvex_cloud::shares::records::ShareGrantRow;

Result<void> Codec<GrantTreeNode>::read(const Value& value, GrantTreeNode& out) {
    return tarvex_cloud::shares::records::read_grant_element(
        value, "GrantTreeNode", out, [&out](const Member& member) -> Result<void> {
            // A missing nickname is no error: `out` keeps what it held, an empty optional in a
            // fresh node.
            if (member.name != "grantee_nickname") return {};
            return tarvex_cloud::map::MapCodec<std::optional<std::string>>::read(
                member.value, out.grantee_nickname);
        });
}

Result<void> Codec<ShareGrantRow>::read(const Value& value, ShareGrantRow& out) {
    // A row has nothing of its own beyond "depth", so the callback accepts every name. A
    // "grantee_nickname" sent in a row is skipped by the grant's reader as unknown.
    return tarvex_cloud::shares::records::read_grant_element(
        value, "ShareGrantRow", out, [](const Member&) -> Result<void> { return {}; });
}

} // namespace tarvex_platform::json
