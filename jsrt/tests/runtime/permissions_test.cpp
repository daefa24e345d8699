/*
 * Checks which file, network and environment requests a PermissionSet lets through. Most checks go
 * through outcome(), which turns the result of check_permission into "ok" or the refusal text, so
 * tables can compare both with one string. A null set allows the requests tried here, while a
 * default-constructed one grants nothing. The path tests use a real directory tree, since the
 * answer depends on where symbolic links lead.
 */
#include "runtime/permissions.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarvex_jsrt::runtime {
namespace {

namespace fs = std::filesystem;

// "ok" or the refusal's message.
std::string outcome(const PermissionSet* permissions, const PermissionRequest& request) {
    auto checked = check_permission(permissions, request);
    return checked ? "ok" : checked.error().message;
}

class PathPermissionTest : public ::testing::Test {
protected:
    // The tree sets traps for a comparison of plain text: "database" begins with "data",
    // data/link.txt leads out to secret/key.txt, and alias leads into data. The folders come first
    // because an ofstream does not create them.
    PathPermissionTest() {
        fs::create_directories(root_ / "data" / "sub");
        fs::create_directories(root_ / "database");
        fs::create_directories(root_ / "secret");
        std::ofstream(root_ / "secret" / "key.txt") << "k";
        fs::create_symlink(root_ / "secret" / "key.txt", root_ / "data" / "link.txt");
        fs::create_symlink(root_ / "data", root_ / "alias");
    }

    tarvex_testing::TempDir home_;
    // Made canonical because the temporary folder may itself be reached through a link. It is
    // derived from home_, so it must stay declared after it.
    const fs::path root_ = fs::weakly_canonical(home_.path());
};

TEST_F(PathPermissionTest, PathsAreGrantedByWholeComponentsWhereTheyReallyLead) {
    // Reading and writing are granted separately: data/x.txt may be read but not written. The
    // trailing slash on "sub/" must make no difference.
    const PermissionSet permissions{.read = {root_ / "data"}, .write = {root_ / "data" / "sub/"}};
    const std::string refused_read = "read access to ";
    const std::string not_granted = " is not granted";
    struct Case {
        PermissionRequest request;
        std::string expected;
    };
    // Paths are resolved before they are compared, so data/sub/../x.js stays inside data while
    // data/../secret/key.txt leaves it. A file that does not exist yet can still be granted.
    // Refusals quote the path as it was asked for, not its resolved form.
    const Case cases[] = {
        {ReadAccess{root_ / "data"}, "ok"},
        {ReadAccess{root_ / "data" / "sub" / "missing.js"}, "ok"},
        {ReadAccess{root_ / "data" / "sub" / ".." / "x.js"}, "ok"},
        {ReadAccess{root_ / "alias" / "sub"}, "ok"},
        {ReadAccess{root_ / "database" / "x"},
         refused_read + (root_ / "database" / "x").string() + not_granted},
        {ReadAccess{root_ / "data" / ".." / "secret" / "key.txt"},
         refused_read + (root_ / "data" / ".." / "secret" / "key.txt").string() + not_granted},
        {ReadAccess{root_ / "data" / "link.txt"},
         refused_read + (root_ / "data" / "link.txt").string() + not_granted},
        {ReadAccess{""}, "read access to  is not granted"},
        {WriteAccess{root_ / "data" / "sub" / "new.txt"}, "ok"},
        {WriteAccess{root_ / "data" / "x.txt"},
         "write access to " + (root_ / "data" / "x.txt").string() + not_granted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(outcome(&permissions, c.request), c.expected);
    }

    const PermissionSet everything_readable{.read = {"/"}};
    EXPECT_EQ(outcome(&everything_readable, ReadAccess{root_ / "secret" / "key.txt"}), "ok");
    EXPECT_EQ(outcome(nullptr, WriteAccess{root_ / "secret" / "key.txt"}), "ok");
    const PermissionSet nothing;
    EXPECT_NE(outcome(&nothing, ReadAccess{root_ / "data"}), "ok");
}

TEST_F(PathPermissionTest, IsPathWithinComparesCanonicalComponents) {
    EXPECT_TRUE(is_path_within(root_ / "alias" / "sub" / "x", root_ / "data"));
    EXPECT_TRUE(is_path_within(root_ / "data", root_ / "data/"));
    EXPECT_FALSE(is_path_within(root_ / "database", root_ / "data"));
    EXPECT_FALSE(is_path_within(root_ / "data" / "link.txt", root_ / "data"));
    // Containment runs one way: a folder is not within its own subfolder.
    EXPECT_FALSE(is_path_within(root_ / "data", root_ / "data" / "sub"));
    EXPECT_FALSE(is_path_within("", root_));
}

TEST(NetPermission, HostsMatchInAnyCaseAndPortsOnlyWhereGranted) {
    // An entry without a port covers any port, and one with a port covers only that port.
    // "fe80::1" has to be read as a whole address, not as a host with port 1. The entries
    // "bad:port", "odd:" and ":80" must not fall back to granting their host part.
    const PermissionSet permissions{.net = {"API.example.org", "cdn.example.org:8443", "[::1]:9000",
                                            "fe80::1", "bad:port", "odd:", ":80", "[::2"}};
    struct Case {
        NetAccess request;
        std::string expected;
    };
    // A request without a port does not match an entry that names one, so cdn.example.org alone is
    // refused although port 8443 is granted. IPv6 hosts match with or without brackets, and the
    // refusal adds them to keep address and port apart: [::1]:9001.
    const Case cases[] = {
        {{"api.example.org", 443}, "ok"},
        {{"Api.Example.Org", std::nullopt}, "ok"},
        {{"cdn.example.org", 8443}, "ok"},
        {{"cdn.example.org", 443}, "net access to cdn.example.org:443 is not granted"},
        {{"cdn.example.org", std::nullopt}, "net access to cdn.example.org is not granted"},
        {{"example.org", 443}, "net access to example.org:443 is not granted"},
        {{"[::1]", 9000}, "ok"},
        {{"::1", 9000}, "ok"},
        {{"::1", 9001}, "net access to [::1]:9001 is not granted"},
        {{"[FE80::1]", 22}, "ok"},
        {{"bad", std::nullopt}, "net access to bad is not granted"},
        {{"odd", std::nullopt}, "net access to odd is not granted"},
        {{"", 80}, "net access to :80 is not granted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(outcome(&permissions, c.request), c.expected);
    }
}

TEST(EnvPermission, VariablesAreGrantedByTheirExactName) {
    // Unlike host names, variable names are case-sensitive, so HOME does not cover home.
    const PermissionSet permissions{.env = {"HOME", "LANG"}};
    EXPECT_EQ(outcome(&permissions, EnvAccess{"HOME"}), "ok");
    EXPECT_EQ(outcome(&permissions, EnvAccess{"home"}), "env access to home is not granted");
    EXPECT_EQ(outcome(&permissions, EnvAccess{"PATH"}), "env access to PATH is not granted");
    EXPECT_EQ(outcome(nullptr, EnvAccess{"PATH"}), "ok");
}

} // namespace
} // namespace tarvex_jsrt::runtime
