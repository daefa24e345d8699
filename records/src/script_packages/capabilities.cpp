/*
 * Translates a package's permissions between lists of names and a set of boolean flags. Reading,
 * whether from a JSON reader or an already parsed value, fills the wire lists first and then goes
 * through `capabilities_from_wire`, so both inputs share one set of granting rules. Writing goes
 * through `capabilities_to_wire`. The two conversions must stay in step: a name one of them emits
 * has to be recognised by the other, or a grant is lost when a block is written and read back.
 */
#include "script_packages/capabilities.hpp"

#include "terminal_text/utf8_text.hpp"
#include "text/ascii.hpp"

#include <algorithm>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
using tarvex_platform::Result;

// Manifests are written by hand, so padding and capitals are forgiven; spelling is not.
bool names(const std::vector<std::string>& list, std::string_view name) {
    // Only the entry is trimmed, so `name` has to be passed without padding. " Send " matches
    // "send", but "send_direct" does not match "send-direct".
    return std::ranges::any_of(list, [&](const std::string& entry) {
        return tarvex_platform::text::equals_ignoring_ascii_case(
            tarvex_records::terminal_text::trim_white_space(entry), name);
    });
}

void add_if(std::vector<std::string>& list, bool granted, std::string_view name) {
    if (granted) list.emplace_back(name);
}

} // namespace

bool any_capability(const TarvexCapabilities& capabilities) {
    // Walks the table through member pointers, so a flag added to the struct but not to
    // `kCapabilityFlags` would go unnoticed here.
    return std::ranges::any_of(
        kCapabilityFlags, [&](const CapabilityFlag& entry) { return capabilities.*entry.flag; });
}

TarvexCapabilities capabilities_from_wire(TarvexCapabilitiesWire wire) {
    // Looked up once because it decides two flags: a `mapper` list holding just "write" sets both
    // `mapper_read` and `mapper_write`.
    const bool mapper_write = names(wire.mapper, "write");
    // A flag left out of this initialiser would stay false without any error. Either list is
    // enough for interop: `events` holding just "emit" sets `interop_write` and leaves
    // `interop_read` clear.
    return TarvexCapabilities{
        .aliases = names(wire.automations, "aliases"),
        .triggers = names(wire.automations, "triggers"),
        .send = names(wire.session, "send"),
        .send_direct = names(wire.session, "send-direct"),
        .echo = names(wire.session, "echo"),
        .reach_others = names(wire.session, "reach-others"),
        .change_display = names(wire.display, "change"),
        .mapper_read = mapper_write || names(wire.mapper, "read"),
        .mapper_write = mapper_write,
        .widgets = names(wire.widgets, "create"),
        .interop_read = names(wire.interop, "read") || names(wire.events, "subscribe"),
        .interop_write = names(wire.interop, "write") || names(wire.events, "emit"),
        .panes = names(wire.panes, "create"),
        .gmcp_send = names(wire.gmcp, "send"),
    };
}

// A round trip can widen the flags: `mapper_write` set without `mapper_read` is written as "write"
// and comes back with both set.
TarvexCapabilitiesWire capabilities_to_wire(const TarvexCapabilities& capabilities) {
    const TarvexCapabilities& c = capabilities;
    TarvexCapabilitiesWire wire;
    add_if(wire.automations, c.aliases, "aliases");
    add_if(wire.automations, c.triggers, "triggers");
    add_if(wire.session, c.send, "send");
    add_if(wire.session, c.send_direct, "send-direct");
    add_if(wire.session, c.echo, "echo");
    add_if(wire.session, c.reach_others, "reach-others");
    if (c.mapper_write) {
        wire.mapper.emplace_back("write");
    } else if (c.mapper_read) {
        wire.mapper.emplace_back("read");
    }
    add_if(wire.display, c.change_display, "change");
    add_if(wire.widgets, c.widgets, "create");
    add_if(wire.interop, c.interop_read, "read");
    add_if(wire.interop, c.interop_write, "write");
    add_if(wire.events, c.interop_read, "subscribe");
    add_if(wire.events, c.interop_write, "emit");
    add_if(wire.panes, c.panes, "create");
    add_if(wire.gmcp, c.gmcp_send, "send");
    return wire;
}

Result<TarvexCapabilities> capabilities_from_json(json::Reader& reader) {
    TarvexCapabilitiesWire wire;
    if (auto read = json::read(reader, wire); !read)
        return std::unexpected(std::move(read.error()));
    return capabilities_from_wire(std::move(wire));
}

void write_capabilities_block(json::Writer& writer, const TarvexCapabilities& capabilities) {
    const TarvexCapabilitiesWire wire = capabilities_to_wire(capabilities);
    const auto write_list = [&](std::string_view key, const std::vector<std::string>& list) {
        // Has to return before the key is written, since a key without a value would break the
        // object. With no flag set the block is an empty object, and a list left out reads back as
        // empty.
        if (list.empty()) return;
        writer.write_key(key);
        json::write(writer, list);
    };
    writer.begin_object();
    write_list("automations", wire.automations);
    write_list("session", wire.session);
    write_list("mapper", wire.mapper);
    write_list("display", wire.display);
    write_list("widgets", wire.widgets);
    write_list("interop", wire.interop);
    write_list("events", wire.events);
    write_list("panes", wire.panes);
    write_list("gmcp", wire.gmcp);
    writer.end_object();
}

} // namespace tarvex_records::script_packages

namespace tarvex_platform::json {

using tarvex_records::script_packages::TarvexCapabilities;
using tarvex_records::script_packages::TarvexCapabilitiesWire;

Result<void> Codec<TarvexCapabilities>::read(Reader& reader, TarvexCapabilities& out) {
    auto capabilities = tarvex_records::script_packages::capabilities_from_json(reader);
    if (!capabilities) return std::unexpected(std::move(capabilities.error()));
    // Assigned only after the whole block has been read, so a failure leaves the caller's previous
    // flags as they were.
    out = *capabilities;
    return {};
}

Result<void> Codec<TarvexCapabilities>::read(const Value& value, TarvexCapabilities& out) {
    auto wire = from_value<TarvexCapabilitiesWire>(value);
    if (!wire) return std::unexpected(std::move(wire.error()));
    out = tarvex_records::script_packages::capabilities_from_wire(std::move(*wire));
    return {};
}

} // namespace tarvex_platform::json
