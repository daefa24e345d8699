#pragma once

#include "error/error.hpp"
#include "json/codec.hpp"

#include <string>
#include <variant>

namespace tarvex_records::automations {

namespace json = tarvex_platform::json;

/// Who created an automation, a widget or a store write.
struct Creator {
    /// The user's own scripts: inline alias and trigger bodies and the user-level API.
    struct User {
        bool operator==(const User&) const = default;
    };
    /// One of the user's script modules.
    struct Module {
        /// The specifier of the module that imported the scripting API.
        std::string referrer;
        bool operator==(const Module&) const = default;
    };
    /// An installed package at the exact version that was loaded.
    struct Package {
        std::string owner;
        std::string name;
        std::string version;
        bool operator==(const Package&) const = default;
    };

    using Variant = std::variant<User, Module, Package>;
    Variant value = User{};

    bool operator==(const Creator&) const = default;
};

/// The kind named by the "kind" member: "user", "module" or "package", exactly. Fails with the
/// unknown-variant error listing the three.
[[nodiscard]] tarvex_platform::Result<Creator> creator_kind_from_json(std::string_view kind);

/// Reads one creator object at the reader's position: {"kind": "user"}, {"kind": "module",
/// "referrer": ...} or {"kind": "package", "owner": ..., "name": ..., "version": ...}.
/// Members come in any order; members the kind does not use are skipped. Fails with the
/// reader's error: a value that is not an object, a missing "kind" or missing member of the
/// kind (the first missing one in the order above), a member given twice, a wrong type.
[[nodiscard]] tarvex_platform::Result<Creator> creator_deserialize(json::Reader& reader);

} // namespace tarvex_records::automations

namespace tarvex_platform::json {

/// Read with `creator_deserialize`; written as the object form it reads.
template <> struct Codec<tarvex_records::automations::Creator> {
    static Result<void> read(Reader& reader, tarvex_records::automations::Creator& out);
    static Result<void> read(const Value& value, tarvex_records::automations::Creator& out);
    static void write(Writer& writer, const tarvex_records::automations::Creator& value);
};

} // namespace tarvex_platform::json
