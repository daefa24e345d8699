/*
 * Tests the tree of package folders kept in packages.json, from its JSON form up to loading and
 * saving it for a server. The first tests read and write trees as text and fix which shapes are
 * accepted and how deep a tree may be. The next look up, take out, list and add folders by
 * slash-separated paths. The last ones go through real files and check error texts and what is
 * left on disk after a failure.
 */
#include "server_config/package_tree.hpp"

#include "fixtures/server_home.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace tarvex_records::server_config {
namespace {

using fixtures::ServerHome;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using ::testing::UnorderedElementsAre;

tarvex_platform::Result<PackageTree> read_tree(std::string_view text) {
    return json::from_text<PackageTree>(text);
}

// One folder "f" inside another, `depth` folders deep.
PackageTree chain(int depth) {
    // The chain grows from the inside out: each round wraps the tree so far in a new "f", so depth
    // 0 gives an empty tree and depth 2 gives "f/f". Moving the tree avoids copying the whole
    // chain in each round.
    PackageTree tree;
    for (int level = 0; level < depth; ++level) {
        PackageTree outer;
        outer.emplace("f", PackageNode{.enabled = true, .children = std::move(tree)});
        tree = std::move(outer);
    }
    return tree;
}

// The file's folder does not exist until a test calls make_server or writes the file, which lets
// tests cover a missing server as well.
class PackageTreeFileTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return home_.home() / "ice" / "packages.json"; }

    fixtures::ServerHome home_;
};

TEST(PackageTreeJson, NodesReadFromObjectsOrArraysWithDefaults) {
    // An array gives a node's fields by position, first enabled, then children. The second "a"
    // replaces the first, so "a" ends up switched off, and the unknown keys "note" and "x" are
    // dropped.
    auto tree = read_tree(R"({
        "a": {},
        "b": [],
        "c": [false],
        "d": {"children": {"e": [true, {"f": {"enabled": false, "note": "x"}}]}, "x": 1},
        "a": {"enabled": false}
    })");
    ASSERT_THAT(tree, IsOk());
    PackageTree e_children;
    e_children.emplace("f", PackageNode{.enabled = false});
    PackageTree d_children;
    d_children.emplace("e", PackageNode{.enabled = true, .children = e_children});
    EXPECT_EQ(*tree, (PackageTree{{"a", PackageNode{.enabled = false}},
                                  {"b", PackageNode{}},
                                  {"c", PackageNode{.enabled = false}},
                                  {"d", PackageNode{.enabled = true, .children = d_children}}}));
}

TEST(PackageTreeJson, RefusesWhatIsNotATree) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // A folder name may occur twice in a tree, but a field may not occur twice in one node. A node
    // may be an array of at most two values, whereas the tree itself and "children" must be
    // objects.
    constexpr Case kCases[] = {
        {"[]", "invalid type: sequence, expected a map"},
        {R"({"a": {"enabled": null}})", "invalid type: null, expected a boolean"},
        {R"({"a": {"enabled": true, "enabled": true}})", "duplicate field `enabled`"},
        {R"({"a": [true, {}, 3]})", "trailing characters"},
        {R"({"a": {"children": []}})", "invalid type"},
        {R"({"a": 1})", "invalid type: integer `1`, expected struct PackageNode"},
        {R"({} {})", "trailing characters"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(read_tree(c.text), HasError(c.error));
    }
}

TEST(PackageTreeJson, WritesBothKeysOfEveryNodeNested) {
    PackageTree inner;
    inner.emplace("deeper", PackageNode{});
    PackageTree tree;
    // The inner braces fill PackageNode by position, enabled before children, so reordering its
    // fields would break this line.
    tree.emplace("combat", PackageNode{.enabled = false, .children = {{"heal", {true, inner}}}});
    tree.emplace("travel", PackageNode{});
    EXPECT_EQ(package_tree_to_text(tree), R"({
  "combat": {
    "enabled": false,
    "children": {
      "heal": {
        "enabled": true,
        "children": {
          "deeper": {
            "enabled": true,
            "children": {}
          }
        }
      }
    }
  },
  "travel": {
    "enabled": true,
    "children": {}
  }
})");
    EXPECT_EQ(package_tree_to_text({}), "{}");
}

TEST(PackageTreeJson, OnlyTreesThatCanBeReadBackAreWritten) {
    // The writer's limit has to match the reader's: the deepest tree that can be written must come
    // back equal, and one folder more must be refused on writing instead of giving a file that no
    // longer loads.
    auto deepest = package_tree_to_text(chain(kMaxPackageTreeDepth));
    ASSERT_THAT(deepest, IsOk());
    EXPECT_EQ(read_tree(*deepest), chain(kMaxPackageTreeDepth));

    EXPECT_THAT(package_tree_to_text(chain(kMaxPackageTreeDepth + 1)),
                HasError("nested more than 63 folders deep"));
    // The same tree written by hand is beyond the reader's nesting budget.
    std::string text = "{";
    // The loop includes the limit itself, so it opens kMaxPackageTreeDepth + 1 folders, one too
    // many.
    for (int level = 0; level <= kMaxPackageTreeDepth; ++level)
        text += R"("f": {"enabled": true, "children": {)";
    // Every folder opened two braces, its own and that of its children, and the last one closes
    // the outer object. The text is therefore balanced, and its depth is what makes the read fail.
    text += std::string(2 * (kMaxPackageTreeDepth + 1), '}') + "}";
    EXPECT_FALSE(read_tree(text));
}

TEST(PackageTreePaths, TakesANodeWithItsSubtree) {
    PackageTree tree =
        read_tree(R"({"a": {"children": {"b": {"children": {"c": {}}}, "x": {}}}})").value();
    // The copy shows that a failed take changes nothing, whether the last folder is missing
    // ("a/y"), its parent is missing ("q/b") or the path names no folder at all ("//").
    const PackageTree before = tree;
    EXPECT_EQ(package_tree_take_node(tree, "a/y"), std::nullopt);
    EXPECT_EQ(package_tree_take_node(tree, "q/b"), std::nullopt);
    EXPECT_EQ(package_tree_take_node(tree, "//"), std::nullopt);
    EXPECT_EQ(tree, before);

    auto b = package_tree_take_node(tree, "a/b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->children.count("c"), 1u);
    EXPECT_EQ(tree.at("a").children.count("b"), 0u);
    EXPECT_EQ(tree.at("a").children.count("x"), 1u);

    // Extra slashes are ignored, so this names "a", the only root folder. It takes the remaining
    // "x" along and leaves the tree empty.
    EXPECT_TRUE(package_tree_take_node(tree, "/a//"));
    EXPECT_TRUE(tree.empty());
}

TEST(PackageTreePaths, ListsEveryFolderBeforeItsSubfolders) {
    const PackageTree tree =
        read_tree(R"({"a": {"children": {"b": {}, "c": {"children": {"d": {}}}}}, "e": {}})")
            .value();
    // The entry already in the list must survive, because the function appends to it. The order of
    // siblings is left open; only a parent coming before its subfolders is checked below.
    std::vector<std::string> paths{"kept"};
    package_tree_folder_paths(tree, "", paths);
    EXPECT_THAT(paths, UnorderedElementsAre("kept", "a", "a/b", "a/c", "a/c/d", "e"));
    auto position = [&](std::string_view path) { return std::ranges::find(paths, path); };
    EXPECT_LT(position("a"), position("a/b"));
    EXPECT_LT(position("a/c"), position("a/c/d"));

    std::vector<std::string> below;
    // The second argument is put before the found paths and is not listed itself, so "a" is
    // missing from the result.
    package_tree_folder_paths(tree.at("a").children, "a", below);
    EXPECT_THAT(below, UnorderedElementsAre("a/b", "a/c", "a/c/d"));
}

TEST(PackageTreePaths, APathIsEnabledWhenEveryFolderOnItIs) {
    const PackageTree tree = read_tree(R"({"a": {"children": {"b": {"enabled": false,
                                           "children": {"c": {}}}}}})")
                                 .value();
    struct Case {
        std::string_view path;
        bool enabled;
    };
    // A path without folders counts as enabled, as there is none to be off. "a/b/c" is disabled
    // because of "b", although "c" itself is on. "a/c" and "z" are disabled because they are not
    // recorded.
    constexpr Case kCases[] = {{"a", true},    {"/a/", true},    {"", true},     {"///", true},
                               {"a/b", false}, {"a/b/c", false}, {"a/c", false}, {"z", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(package_tree_path_enabled(c.path, tree), c.enabled);
    }
    EXPECT_FALSE(package_tree_path_enabled("a", {}));
}

TEST(PackageTreePaths, OnlyARecordedSwitchTurnsAFolderOff) {
    const PackageTree tree = read_tree(R"({"a": {"children": {"b": {"enabled": false,
                                           "children": {"c": {}}}}}})")
                                 .value();
    struct Case {
        std::string_view path;
        bool off;
    };
    // An unrecorded folder, and one below an unrecorded folder, is on.
    constexpr Case kCases[] = {{"a", false},   {"a/b", true},  {"a/b/c", true}, {"a/b/z", true},
                               {"a/c", false}, {"z/b", false}, {"", false},     {"//a//b", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(package_tree_path_switched_off(c.path, tree), c.off);
    }
}

TEST(PackageTreePaths, EnsuringANodeRecordsTheMissingFoldersOnAndKeepsTheRest) {
    PackageTree tree = read_tree(R"({"a": {"enabled": false}})").value();
    PackageNode* node = package_tree_ensure_node(tree, "/a/b/");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->enabled);
    EXPECT_FALSE(tree.at("a").enabled);
    // The pointer leads into the tree itself, not to a copy, so changes made through it change the
    // tree.
    EXPECT_EQ(&tree.at("a").children.at("b"), node);
    // A path without folders has no node to return; the call gives null and adds nothing, as the
    // size below shows.
    EXPECT_EQ(package_tree_ensure_node(tree, "//"), nullptr);
    EXPECT_EQ(tree.size(), 1U);
}

TEST_F(PackageTreeFileTest, AMissingFileIsAnEmptyTreeAndSavesAsBraces) {
    home_.make_server("ice", {});
    auto tree = load_server_packages(home_.home(), "ice");
    ASSERT_THAT(tree, IsOk());
    EXPECT_TRUE(tree->empty());
    ASSERT_THAT(save_server_packages(home_.home(), "ice", *tree), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(file()), "{}");
    // Loading does not need the server's folder to exist either, whereas saving to a missing
    // server is an error.
    EXPECT_THAT(load_server_packages(home_.home(), "nowhere"), IsOk());
}

TEST_F(PackageTreeFileTest, ATreeSurvivesASaveAndALoadLosingUnknownKeys) {
    home_.make_server("ice", {});
    fixtures::ServerHome::write(file(), R"({"a": {"note": 1, "children": {"b": [false]}}})");
    auto tree = load_server_packages(home_.home(), "ice");
    ASSERT_THAT(tree, IsOk());
    ASSERT_THAT(save_server_packages(home_.home(), "ice", *tree), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(file()).find("note"), std::string::npos);
    EXPECT_EQ(load_server_packages(home_.home(), "ice"), *tree);
}

TEST_F(PackageTreeFileTest, FailuresNameTheServerAndTheStep) {
    // An array is valid JSON but not a tree, so the file can be read and fails only in the parsing
    // step.
    fixtures::ServerHome::write(file(), "[]");
    auto parsed = load_server_packages(home_.home(), "ice");
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message(), "Failed to parse packages.json for server 'ice'");

    auto missing = save_server_packages(home_.home(), "fire", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().full_text(), "Server directory not found or not a directory: \"" +
                                               (home_.home() / "fire").string() + "\"");
    EXPECT_FALSE(std::filesystem::exists(home_.home() / "fire"));

    EXPECT_THAT(save_server_packages(home_.home(), "ice", chain(kMaxPackageTreeDepth + 1)),
                HasError("Failed to serialize package tree for server 'ice': the folder tree"));
    // The tree is turned into text before the file is touched, so a tree that is too deep leaves
    // the old content as it was.
    EXPECT_EQ(fixtures::ServerHome::read(file()), "[]");

    std::filesystem::remove(file());
    // A directory in the file's place makes reading and writing fail even for a root user, whom
    // file permissions would not stop.
    std::filesystem::create_directory(file());
    EXPECT_THAT(load_server_packages(home_.home(), "ice"),
                HasError("Failed to read packages.json for server 'ice': read "));
    EXPECT_THAT(save_server_packages(home_.home(), "ice", {}),
                HasError("Failed to write packages.json for server 'ice' at " + file().string()));
}

TEST_F(PackageTreeFileTest, SavingOverATreeThatDoesNotLoadKeepsItAside) {
    const auto dir = home_.make_server("ice", {});
    fixtures::ServerHome::write(file(), R"({"a": {"enabled": null}})");
    ASSERT_THAT(save_server_packages(home_.home(), "ice", {{"a", PackageNode{}}}), IsOk());
    const auto names = fixtures::ServerHome::names_in(dir);
    // The two names are the new packages.json and the old content set aside under a longer name.
    // The index 1 below relies on packages.json being listed first.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_THAT(names[1], ::testing::StartsWith("packages.json.invalid-"));
    EXPECT_EQ(fixtures::ServerHome::read(dir / names[1]), R"({"a": {"enabled": null}})");
}

} // namespace
} // namespace tarvex_records::server_config
