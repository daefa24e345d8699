#pragma once

#include "error/error.hpp"
#include "json/record.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_records::script_packages {

/// The capability block of a package's permissions as the manifest spells it: nine lists of
/// names. Any strings may stand in a list; only the names `capabilities_from_wire` knows count.
struct TarvexCapabilitiesWire {
    std::vector<std::string> automations{};
    std::vector<std::string> session{};
    std::vector<std::string> mapper{};
    std::vector<std::string> display{};
    std::vector<std::string> widgets{};
    std::vector<std::string> interop{};
    std::vector<std::string> events{};
    std::vector<std::string> panes{};
    std::vector<std::string> gmcp{};

    bool operator==(const TarvexCapabilitiesWire&) const = default;
};

/// Read from an object (keys exact, unknown keys skipped, a key given twice refused, `null`
/// never a list) or from an array of up to nine lists in declared order. Written with every
/// list; `write_capabilities_block` writes the form files hold.
constexpr auto json_fields(tarvex_platform::json::Tag<TarvexCapabilitiesWire>) {
    namespace json = tarvex_platform::json;
    using W = TarvexCapabilitiesWire;
    return json::record(
        "TarvexCapabilitiesWire", json::field("automations", &W::automations).or_default(),
        json::field("session", &W::session).or_default(),
        json::field("mapper", &W::mapper).or_default(),
        json::field("display", &W::display).or_default(),
        json::field("widgets", &W::widgets).or_default(),
        json::field("interop", &W::interop).or_default(),
        json::field("events", &W::events).or_default(),
        json::field("panes", &W::panes).or_default(), json::field("gmcp", &W::gmcp).or_default());
}

/// The parts of the scripting API a package may call: fourteen flags, all clear by default.
/// Script isolates keep the same flags in the same order for their operations to consult.
struct TarvexCapabilities {
    bool aliases = false;
    bool triggers = false;
    bool send = false;
    bool send_direct = false;
    bool echo = false;
    bool reach_others = false;
    bool change_display = false;
    bool mapper_read = false;
    bool mapper_write = false;
    bool widgets = false;
    bool interop_read = false;
    bool interop_write = false;
    bool panes = false;
    bool gmcp_send = false;

    bool operator==(const TarvexCapabilities&) const = default;
};

/// One flag with the name the scripting operations give it when they refuse for want of it.
struct CapabilityFlag {
    bool TarvexCapabilities::*flag;
    std::string_view name;
};

/// The fourteen flags in their declared order.
inline constexpr std::array<CapabilityFlag, 14> kCapabilityFlags = {{
    {&TarvexCapabilities::aliases, "aliases"},
    {&TarvexCapabilities::triggers, "triggers"},
    {&TarvexCapabilities::send, "send"},
    {&TarvexCapabilities::send_direct, "send-direct"},
    {&TarvexCapabilities::echo, "echo"},
    {&TarvexCapabilities::reach_others, "reach-others"},
    {&TarvexCapabilities::change_display, "change-display"},
    {&TarvexCapabilities::mapper_read, "mapper-read"},
    {&TarvexCapabilities::mapper_write, "mapper-write"},
    {&TarvexCapabilities::widgets, "widgets"},
    {&TarvexCapabilities::interop_read, "interop:read"},
    {&TarvexCapabilities::interop_write, "interop:write"},
    {&TarvexCapabilities::panes, "panes"},
    {&TarvexCapabilities::gmcp_send, "gmcp-send"},
}};

/// Whether any flag is set.
[[nodiscard]] bool any_capability(const TarvexCapabilities& capabilities);

/// The flags the lists name. A list names a flag when one of its entries, trimmed of Unicode
/// white space, equals the flag's name ignoring ASCII case; "write" in `mapper` also grants
/// reading, "subscribe" and "emit" in `events` grant interop reading and writing. Unknown
/// names are ignored. Never fails.
[[nodiscard]] TarvexCapabilities capabilities_from_wire(TarvexCapabilitiesWire wire);

/// The lists for the set flags, with lower-case canonical names in flag order; `mapper` holds
/// "write" alone when writing is granted, and interop grants appear in both `interop` and
/// `events`. Never fails.
[[nodiscard]] TarvexCapabilitiesWire capabilities_to_wire(const TarvexCapabilities& capabilities);

/// Reads the block at the reader's position (see the wire form) into flags.
[[nodiscard]] tarvex_platform::Result<TarvexCapabilities>
capabilities_from_json(tarvex_platform::json::Reader& reader);

/// Writes the block of the set flags: an object of the non-empty lists in declared order.
void write_capabilities_block(tarvex_platform::json::Writer& writer,
                              const TarvexCapabilities& capabilities);

} // namespace tarvex_records::script_packages

namespace tarvex_platform::json {

/// Read as the wire block, written as `write_capabilities_block` writes it.
template <> struct Codec<tarvex_records::script_packages::TarvexCapabilities> {
    static Result<void> read(Reader& reader,
                             tarvex_records::script_packages::TarvexCapabilities& out);
    static Result<void> read(const Value& value,
                             tarvex_records::script_packages::TarvexCapabilities& out);
    static void write(Writer& writer,
                      const tarvex_records::script_packages::TarvexCapabilities& value) {
        tarvex_records::script_packages::write_capabilities_block(writer, value);
    }
};

} // namespace tarvex_platform::json
