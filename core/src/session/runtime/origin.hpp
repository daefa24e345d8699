#pragma once

#include "automations/isolate_token.hpp"
#include "terminal_text/shared_text.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

namespace tarvex_core::session::runtime {

using tarvex_records::terminal_text::SharedText;

/// The identity of one script isolate of a session (the main isolate, or a package's owner,
/// name and version).
using IsolateId = tarvex_records::automations::IsolateId;

enum class ProtocolKind { Gmcp, Msdp };

/// The producer of a piece of shared session state: the user's scripts, a MUD protocol, or an
/// installed package. Keys the producer's store root and catalogue entries.
struct Origin {
    struct User {
        bool operator==(const User&) const = default;
    };
    struct Protocol {
        ProtocolKind kind = ProtocolKind::Gmcp;
        bool operator==(const Protocol&) const = default;
    };
    /// Texts are byte-compared; `origin_parse` gives them in ASCII lower case, other builders
    /// keep what they were given.
    struct Package {
        SharedText owner;
        SharedText name;
        bool operator==(const Package&) const = default;
    };

    using Variant = std::variant<User, Protocol, Package>;
    Variant value = User{};

    bool operator==(const Origin&) const = default;
};

/// Agrees with `Origin::operator==`, so origins can key hash maps.
struct OriginHash {
    [[nodiscard]] std::size_t operator()(const Origin& origin) const;
};

/// Reads a producer spec written by a script: "user", "gmcp" or "msdp" (ASCII case ignored,
/// surrounding white space trimmed), or "tarvex://owner/name" or "owner/name", whose owner and
/// name are lower-cased. Nothing for an empty owner or name, a missing "/" or a second "/".
[[nodiscard]] std::optional<Origin> origin_parse(std::string_view text);

/// "user", "gmcp", "msdp" or "tarvex://owner/name".
[[nodiscard]] std::string origin_display(const Origin& origin);

/// Orders by text form, bytewise, a prefix before the longer text: gmcp, msdp, packages, user.
[[nodiscard]] bool origin_less(const Origin& a, const Origin& b);

/// Where an installed package runs: in the session's main isolate or in its own isolate.
enum class HomeIsolate { Main, Own };

/// Copies of `owner` and `name` with A-Z lower-cased and every other byte kept, so package
/// identities can be matched without regard to ASCII case.
[[nodiscard]] std::pair<std::string, std::string> lowercase_owner_name(std::string_view owner,
                                                                       std::string_view name);

/// The session's map from package (owner, name) to where it runs. Keys are stored and looked
/// up ASCII-lower-cased, so a package's home is found whatever case its origin or isolate
/// spells it in.
class HomeIsolateMap {
public:
    /// Inserts or replaces the entry of the package.
    void insert(std::string_view owner, std::string_view name, HomeIsolate home);
    [[nodiscard]] std::optional<HomeIsolate> find(std::string_view owner,
                                                  std::string_view name) const;
    [[nodiscard]] std::size_t size() const { return homes_.size(); }

private:
    struct PairHash {
        [[nodiscard]] std::size_t operator()(const std::pair<std::string, std::string>& key) const;
    };
    std::unordered_map<std::pair<std::string, std::string>, HomeIsolate, PairHash> homes_;
};

/// Whether scripts of `isolate` may publish for `origin`: the user's producer is the main
/// isolate's; protocols have no home isolate; a package's home is the main isolate when it runs
/// there, or any version of its own isolate (owner and name compared ignoring ASCII case), and
/// nothing when the map has no entry for it.
[[nodiscard]] bool origin_is_home_isolate(const HomeIsolateMap& homes, const Origin& origin,
                                          const IsolateId& isolate);

/// At most `max_chars` characters of `text`, each ASCII letter, digit, "-", "." and "_" kept
/// and every other character (non-ASCII ones included) replaced by one "_"; always ASCII.
/// Invalid UTF-8 bytes count as one character each.
[[nodiscard]] std::string sanitize_storage_name(std::string_view text, std::size_t max_chars);

/// Both texts copied unchanged, or nothing when `first` is empty (a blank is not empty).
[[nodiscard]] std::optional<std::pair<std::string, std::string>>
optional_string_pair(std::string_view first, std::string_view second);

enum class SingletonKind { Alias, Trigger };

/// The identity of an automation created with the singleton option; the session keeps a set of
/// these so such an automation is created only once.
struct SingletonKey {
    struct User {
        bool operator==(const User&) const = default;
    };
    struct Module {
        SharedText referrer;
        bool operator==(const Module&) const = default;
    };
    struct Package {
        SharedText owner;
        SharedText name;
        bool operator==(const Package&) const = default;
    };
    using Creator = std::variant<User, Module, Package>;

    Creator creator = User{};
    SingletonKind kind = SingletonKind::Alias;
    SharedText name;

    bool operator==(const SingletonKey&) const = default;
};

struct SingletonKeyHash {
    [[nodiscard]] std::size_t operator()(const SingletonKey& key) const;
};

} // namespace tarvex_core::session::runtime
