/*
 * Pins down the rules for merging, comparing and checking package permissions, mostly through
 * tables of cases run in a loop. The lower-level tests cover the text handling of hosts and paths;
 * the higher-level ones cover whole records, where each list is judged by its own kind of rule,
 * import modes are ordered None, Registries, Any, and capability flags count one by one. The
 * union, added and covered tests describe related answers, so a changed matching rule usually has
 * to be reflected in several tables.
 */
#include "script_packages/permission_rules.hpp"

#include <gtest/gtest.h>

namespace tarvex_records::script_packages {
namespace {

using Strings = std::vector<std::string>;

TEST(PermissionsUnion, AppendsMissingEntriesAndTakesTheGreaterGrants) {
    // The target starts with a duplicate on purpose: the union leaves entries already present
    // untouched, even repeated ones.
    PackagePermissions target{.net = {"a.example", "a.example"},
                              .import = ImportMode::Registries,
                              .tarvex = {.echo = true}};
    // The incoming b.example appears twice but is appended once, so each entry must be checked
    // against the target as it grows, not against its state before the call. The incoming None
    // must not lower Registries.
    permissions_union(target, {.net = {"a.example", "b.example", "b.example"},
                               .env = {"HOME"},
                               .import = ImportMode::None,
                               .tarvex = {.panes = true}});
    EXPECT_EQ(target.net, (Strings{"a.example", "a.example", "b.example"}));
    EXPECT_EQ(target.env, Strings{"HOME"});
    EXPECT_EQ(target.import, ImportMode::Registries);
    EXPECT_EQ(target.tarvex, (TarvexCapabilities{.echo = true, .panes = true}));

    permissions_union(target, {.import = ImportMode::Any});
    EXPECT_EQ(target.import, ImportMode::Any);
}

TEST(PermissionsAdded, ListsWhatTheGrantDoesNotCoverOnce) {
    struct Case {
        std::string_view name;
        PackagePermissions requested;
        PackagePermissions granted;
        PackagePermissions expected;
    };
    // Entries are compared by a key but reported as written. For hosts the key is trimmed and in
    // lower case, so " API.Example:443" and "api.example:443" are one request, and the first
    // spelling is returned. For paths, "logs" and " logs " share a key, and a granted "other/"
    // covers "other". Env names keep their case, so a granted "home" leaves "HOME" to be listed.
    const Case kCases[] = {
        {"same host key counted once, first spelling kept",
         {.net = {" API.Example:443", "api.example:443"}},
         {},
         {.net = {" API.Example:443"}}},
        {"a bare host grant covers every port",
         {.net = {" API.Example:443", "api.example:443"}},
         {.net = {"api.example"}},
         {}},
        {"escaping data path never needs consent", {.read = {"$DATA/../secrets"}}, {}, {}},
        {"paths keyed trimmed",
         {.write = {"logs", " logs ", "other"}},
         {.write = {"other/"}},
         {.write = {"logs"}}},
        {"a lower mode adds nothing",
         {.import = ImportMode::Registries},
         {.import = ImportMode::Any},
         {}},
        {"a higher mode is added",
         {.import = ImportMode::Any},
         {.import = ImportMode::Registries},
         {.import = ImportMode::Any}},
        {"only missing flags",
         {.tarvex = {.send = true, .echo = true}},
         {.tarvex = {.send = true}},
         {.tarvex = {.echo = true}}},
        {"env names compared with case", {.env = {"HOME"}}, {.env = {"home"}}, {.env = {"HOME"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(permissions_added(c.requested, c.granted), c.expected);
    }
}

TEST(PermissionsIsEmpty, AnyContentCounts) {
    EXPECT_TRUE(permissions_is_empty({}));
    EXPECT_FALSE(permissions_is_empty({.tarvex = {.send = true}}));
    EXPECT_FALSE(permissions_is_empty({.import = ImportMode::Registries}));
    // Emptiness depends on whether a list holds entries, so a single env entry is enough to make
    // the record count as non-empty.
    EXPECT_FALSE(permissions_is_empty({.env = {""}}));
}

TEST(PermissionEntryCovered, FollowsTheRulesOfEachKind) {
    struct Case {
        std::string_view name;
        PermissionEntryKind kind;
        Strings granted;
        std::string_view requested;
        bool covered;
    };
    using enum PermissionEntryKind;
    // Path grants match whole components after normalization. "C:/Games/Mud/" loses its final
    // slash and covers "C:/Games/Mud/logs", while "C:/Games/Mu" is only a text prefix, since the
    // next character is "d" and not a slash. The root is an exception that covers just itself. An
    // escaping request yields true even with no grants, in line with permissions_added listing
    // nothing for it, whereas an escaping grant covers nothing.
    const Case kCases[] = {
        {"host with port under bare host", Host, {"example.com"}, "Example.COM:8080", true},
        {"host with other port", Host, {"example.com:80"}, "example.com:8080", false},
        {"bare host under host with port", Host, {"example.com:8080"}, "example.com", false},
        {"no wild-cards", Host, {"*.example.com"}, "a.example.com", false},
        {"leading dot is plain", Host, {".example.com"}, "example.com", false},
        {"windows path with backslashes", Path, {"C:/Games/Mud/"}, "C:\\Games\\Mud\\logs", true},
        {"prefix that is not a folder", Path, {"C:/Games/Mu"}, "C:/Games/Mud/logs", false},
        {"letter case counts", Path, {"C:/Games/Mud"}, "c:/games/mud", false},
        {"data folder below data", Path, {"$DATA"}, "$DATA/maps", true},
        {"escaping grant is passed over", Path, {"$DATA/../"}, "$DATA/maps", false},
        {"escaping request is covered by nothing", Path, {}, "$DATA\\..\\x", true},
        {"root covers root", Path, {"/"}, "/", true},
        {"root does not cover below", Path, {"/"}, "/x", false},
        {"dot dot applied", Path, {"/srv/a"}, "/srv/b/../a/c", true},
        {"env trimmed grant", Name, {"  HOME "}, "HOME", true},
        {"env case", Name, {"home"}, "HOME", false},
        {"empty grant list", Name, {}, "HOME", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(permission_entry_covered(c.kind, c.granted, c.requested), c.covered);
    }
}

TEST(PermissionsCoveredBy, ChecksEveryPart) {
    const PackagePermissions granted{.net = {"mud.example"},
                                     .read = {"$DATA"},
                                     .env = {"TERM"},
                                     .import = ImportMode::Registries,
                                     .tarvex = {.send = true, .echo = true}};
    EXPECT_TRUE(permissions_covered_by({}, {}));
    EXPECT_TRUE(permissions_covered_by(
        {.net = {"mud.example:4000"}, .read = {"$DATA/x"}, .tarvex = {.echo = true}}, granted));
    // The same path would pass under read, but the grant has no write list; a grant of one kind
    // never stands in for another here.
    EXPECT_FALSE(permissions_covered_by({.write = {"$DATA/x"}}, granted));
    EXPECT_FALSE(permissions_covered_by({.env = {"HOME"}}, granted));
    EXPECT_FALSE(permissions_covered_by({.import = ImportMode::Any}, granted));
    EXPECT_FALSE(permissions_covered_by({.tarvex = {.panes = true}}, granted));
}

TEST(ParseHostPattern, SplitsAValidPortOnly) {
    struct Case {
        std::string_view text;
        HostPattern expected;
    };
    // The port is split off only if it is a number that fits in 16 bits: 65535 is accepted, while
    // 65536 leaves the whole text as the host with no port. A plus sign before digits is allowed,
    // a minus sign is not. The bracketed address shows that the split uses the last colon, and
    // bytes outside ASCII come back unchanged.
    const Case kCases[] = {
        {" Example.COM:8080 ", {"example.com", 8080}},
        {"example:+80", {"example", 80}},
        {"example:65535", {"example", 65535}},
        {"example:65536", {"example:65536", std::nullopt}},
        {"example:80x", {"example:80x", std::nullopt}},
        {"host:", {"host:", std::nullopt}},
        {"host:+", {"host:+", std::nullopt}},
        {"host:-1", {"host:-1", std::nullopt}},
        {"[::1]:443", {"[::1]", 443}},
        {"\xC3\x89x.example", {"\xC3\x89x.example", std::nullopt}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_host_pattern(c.text), c.expected);
    }
}

TEST(IsEscapingDataPath, FindsADotDotComponentAfterTheToken) {
    struct Case {
        std::string_view text;
        bool escaping;
    };
    // The check looks for a component that is exactly two dots and does not resolve the path, so
    // "$DATA/a/../b" counts as escaping although it would stay inside. "..." and "a..b" are
    // ordinary names, and "$DATAx" is not the token because no separator follows it. Backslashes
    // separate components too.
    constexpr Case kCases[] = {
        {"$DATA", false},       {"$DATAx/..", false},     {"$DATA/...", false},
        {"$DATA/a..b", false},  {"$DATA/../x", true},     {"$DATA//a/..", true},
        {"$DATA\\..\\x", true}, {" $DATA/a/../b ", true}, {"/tmp/../x", false},
        {"$DATA/a/b", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_escaping_data_path(c.text), c.escaping);
    }
}

TEST(NormalizePermissionPath, WorksOnTextAlone) {
    struct Case {
        std::string_view text;
        std::string_view normalized;
    };
    // A ".." removes the component before it, is dropped at the root, and is kept when a relative
    // path has nothing left to remove. For "../a/../../b" the first ".." stays, the second removes
    // "a", the third finds only ".." before it and stays, giving "../../b". No file system is
    // consulted, so links play no part.
    constexpr Case kCases[] = {
        {"C:\\Games\\x\\..\\y", "C:/Games/y"},
        {"C:/Games/x/../y", "C:/Games/y"},
        {"/../a", "/a"},
        {"../a/../../b", "../../b"},
        {"$DATA/maps/", "$DATA/maps"},
        {" ./a//b/. ", "a/b"},
        {"/", "/"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalize_permission_path(c.text), c.normalized);
    }
}

TEST(PermissionEntriesError, RefusesEntriesNoSandboxCanCheck) {
    struct Case {
        PackagePermissions permissions;
        std::optional<std::string> error;
    };
    // Fills just one list, so the list name in the expected error can come only from that list.
    const auto net = [](std::string entry) {
        return PackagePermissions{.net = {std::move(entry)}};
    };
    const auto read = [](std::string entry) {
        return PackagePermissions{.read = {std::move(entry)}};
    };
    // Hosts with a scheme, a path, an address range or a wild-card are refused. A path must be
    // absolute or start with the $DATA token, which is why "$DATAX" and "~/secrets" fail. The
    // message quotes blank entries so that they remain visible and prints others bare. Scanning
    // continues past good entries, as the write list with two entries shows.
    const Case kCases[] = {
        {net("api.example.com"), std::nullopt},
        {net("api.example.com:8443"), std::nullopt},
        {net("[::1]:80"), std::nullopt},
        {net(""), "invalid permission entry in net: \"\""},
        {net("  "), "invalid permission entry in net: \"  \""},
        {net("."), "invalid permission entry in net: ."},
        {net("*.example.com"), "invalid permission entry in net: *.example.com"},
        {net("https://example.com"), "invalid permission entry in net: https://example.com"},
        {net("example.com/api"), "invalid permission entry in net: example.com/api"},
        {net("10.0.0.0/8"), "invalid permission entry in net: 10.0.0.0/8"},
        {net("fd00::/8"), "invalid permission entry in net: fd00::/8"},
        {read("$DATA"), std::nullopt},
        {read("$DATA/cache"), std::nullopt},
        {read("/usr/share/dict"), std::nullopt},
        {read("C:\\Games"), std::nullopt},
        {read("."), "invalid permission entry in read: ."},
        {read("notes.txt"), "invalid permission entry in read: notes.txt"},
        {read("../etc"), "invalid permission entry in read: ../etc"},
        {read("~/secrets"), "invalid permission entry in read: ~/secrets"},
        {read("$DATAX"), "invalid permission entry in read: $DATAX"},
        {read("/home/*"), "invalid permission entry in read: /home/*"},
        {read("file:///etc"), "invalid permission entry in read: file:///etc"},
        {PackagePermissions{.write = {"/tmp/out", ""}}, "invalid permission entry in write: \"\""},
        {PackagePermissions{.env = {"HOME"}}, std::nullopt},
        {PackagePermissions{.env = {"*"}}, "invalid permission entry in env: *"},
        {PackagePermissions{.env = {"."}}, "invalid permission entry in env: ."},
        // The first bad entry is named, lists in the order net, read, write, env.
        {PackagePermissions{.net = {"ok.example"}, .read = {"rel"}, .env = {""}},
         "invalid permission entry in read: rel"},
        {PackagePermissions{}, std::nullopt},
    };
    // The cases have no name, so the expected error text is streamed to tell them apart when one
    // fails.
    for (const Case& c : kCases) {
        EXPECT_EQ(permission_entries_error(c.permissions), c.error)
            << (c.error ? *c.error : std::string("(valid)"));
    }
}

} // namespace
} // namespace tarvex_records::script_packages
