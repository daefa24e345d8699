/*
 * Checks how a session names the sources of its data and code. Origins are parsed from text,
 * printed, ordered, hashed and matched to the isolate they run in; the remaining tests cover
 * storage names, lowercase owner and name pairs, optional pairs and singleton keys. Letter case is
 * the thread through most of it: comparing two origins respects case, parsing lowers package names
 * beforehand, and the home isolate lookup ignores case by itself.
 */
#include "session/runtime/origin.hpp"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

// Keeps the case as given, unlike origin_parse, so tests can build origins that differ in case
// alone.
Origin package(std::string_view owner, std::string_view name) {
    return Origin{Origin::Package{SharedText(owner), SharedText(name)}};
}

IsolateId package_isolate(std::string_view owner, std::string_view name, std::string_view version) {
    return IsolateId{IsolateId::Package{SharedText(owner), SharedText(name), SharedText(version)}};
}

const Origin kGmcp{Origin::Protocol{ProtocolKind::Gmcp}};
const Origin kMsdp{Origin::Protocol{ProtocolKind::Msdp}};
const Origin kUserOrigin{Origin::User{}};

TEST(OriginParse, ReadsPlatformNamesAndPackageSpecs) {
    struct Case {
        std::string_view text;
        std::optional<Origin> expected;
    };
    const Case cases[] = {
        {"gmcp", kGmcp},
        {"  MSDP\t", kMsdp},
        {"\u00a0User\u2003", kUserOrigin},
        {"gmcp/extra", package("gmcp", "extra")},
        {"tarvex://Acme/Mapper", package("acme", "mapper")},
        {"acme/mapper", package("acme", "mapper")},
        {"TARVEX://Acme/Mapper", std::nullopt},
        {"tarvex://acme", std::nullopt},
        {"tarvex:///mapper", std::nullopt},
        {"tarvex://acme/", std::nullopt},
        {"tarvex://acme/map/per", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"gmcpx", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(origin_parse(c.text), c.expected);
    }
}

TEST(OriginDisplay, WritesTextFormsAndOrdersByThem) {
    EXPECT_EQ(origin_display(kUserOrigin), "user");
    EXPECT_EQ(origin_display(kGmcp), "gmcp");
    EXPECT_EQ(origin_display(kMsdp), "msdp");
    EXPECT_EQ(origin_display(*origin_parse("tarvex://Acme/Mapper")), "tarvex://acme/mapper");

    const std::vector<Origin> ascending = {kGmcp, kMsdp, package("a", "b"), package("a", "bc"),
                                           kUserOrigin};
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            SCOPED_TRACE(testing::Message() << i << " vs " << j);
            // All 25 pairs are tried in both directions. An origin compared with itself must give
            // false, as sorting and ordered containers require of a less-than function.
            EXPECT_EQ(origin_less(ascending[i], ascending[j]), i < j);
        }
    }
}

TEST(Origin, EqualityIsCaseSensitiveAndHashingAgrees) {
    EXPECT_NE(package("Acme", "m"), package("acme", "m"));
    EXPECT_NE(kGmcp, kMsdp);
    std::unordered_set<Origin, OriginHash> set = {kUserOrigin, kGmcp, kMsdp, package("a", "b")};
    // Looks up a separately built equal value, which is found only if equal origins also hash
    // alike. The next line swaps owner and name to show that their positions count.
    EXPECT_TRUE(set.contains(package("a", "b")));
    EXPECT_FALSE(set.contains(package("b", "a")));
    EXPECT_EQ(set.size(), 4u);
}

TEST(OriginIsHomeIsolate, FollowsWherePackagesRun) {
    HomeIsolateMap homes;
    homes.insert("Acme", "Sandboxed", HomeIsolate::Own);
    homes.insert("acme", "inline", HomeIsolate::Main);
    // A default-constructed IsolateId stands for the main isolate.
    const IsolateId main{};
    struct Case {
        std::string_view label;
        Origin origin;
        IsolateId isolate;
        bool expected;
    };
    // A package is at home only where the map puts it: `Own` means the isolate with its owner and
    // name, whatever the version, and `Main` means the main isolate alone. Case is ignored both in
    // the map and in the isolate's names. A package missing from the map has no home, nor does a
    // protocol, even in the main isolate.
    const Case cases[] = {
        {"own package, other case and version", package("ACME", "sandboxed"),
         package_isolate("acme", "SANDBOXED", "9.9.9"), true},
        {"own package, main isolate", package("acme", "sandboxed"), main, false},
        {"own package, other package", package("acme", "sandboxed"),
         package_isolate("acme", "inline", "1.0.0"), false},
        {"main package, main isolate", package("Acme", "Inline"), main, true},
        {"main package, own isolate", package("acme", "inline"),
         package_isolate("acme", "inline", "1.0.0"), false},
        {"unknown package", package("acme", "other"), main, false},
        {"user, main", kUserOrigin, main, true},
        {"user, package isolate", kUserOrigin, package_isolate("a", "b", "1"), false},
        {"protocol", kGmcp, main, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(origin_is_home_isolate(homes, c.origin, c.isolate), c.expected);
    }
}

TEST(SanitizeStorageName, KeepsSafeAsciiAndCutsAtCharacterCount) {
    EXPECT_EQ(sanitize_storage_name("a b/c\u00e9d-1.x_", 80), "a_b_c_d-1.x_");
    // é takes two bytes in UTF-8 but yields one underscore and counts once towards the limit,
    // which leaves room for the a.
    EXPECT_EQ(sanitize_storage_name("\u00e9\u00e9abc", 3), "__a");
    EXPECT_EQ(sanitize_storage_name("abc", 0), "");
}

TEST(LowercaseOwnerName, LowersAsciiCapitalsOnly) {
    // É stays as it is: its bytes lie outside ASCII, and changing them one by one could break the
    // character.
    const auto [owner, name] = lowercase_owner_name("Ac-ME_9\u00c9", "Map_Per-2");
    EXPECT_EQ(owner, "ac-me_9\u00c9");
    EXPECT_EQ(name, "map_per-2");
    EXPECT_EQ(lowercase_owner_name("abc", "d").first, "abc");
}

TEST(OptionalStringPair, AbsentOnlyForAnEmptyFirstText) {
    EXPECT_EQ(optional_string_pair("", "name"), std::nullopt);
    // A single space counts as present, so the first text isn't trimmed before the check.
    EXPECT_EQ(optional_string_pair(" ", "Name"),
              (std::pair<std::string, std::string>{" ", "Name"}));
    EXPECT_EQ(optional_string_pair("o", ""), (std::pair<std::string, std::string>{"o", ""}));
}

TEST(SingletonKey, EqualOnlyWhenCreatorKindAndNameMatch) {
    const SingletonKey base{SingletonKey::Package{SharedText("o"), SharedText("n")},
                            SingletonKind::Alias, SharedText("x")};
    std::unordered_set<SingletonKey, SingletonKeyHash> keys = {base};
    EXPECT_TRUE(keys.contains(base));
    // Each of the following keys differs from `base` in one respect: this one in its kind, the
    // other two in their creator. The module even reuses the text "o", so a key that ignored the
    // creator's type and compared only that text would confuse them.
    SingletonKey other_kind = base;
    other_kind.kind = SingletonKind::Trigger;
    SingletonKey module{SingletonKey::Module{SharedText("o")}, SingletonKind::Alias,
                        SharedText("x")};
    SingletonKey user{SingletonKey::User{}, SingletonKind::Alias, SharedText("x")};
    EXPECT_FALSE(keys.contains(other_kind));
    EXPECT_FALSE(keys.contains(module));
    EXPECT_FALSE(keys.contains(user));
}

} // namespace
} // namespace tarvex_core::session::runtime
