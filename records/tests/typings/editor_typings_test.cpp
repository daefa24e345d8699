#include "typings/editor_typings.hpp"

#include "fixtures/server_home.hpp"
#include "testing/matchers.hpp"
#include "typings/typings_resources.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarvex_records::typings {
namespace {

namespace fs = std::filesystem;
using fixtures::ServerHome;
using tarvex_testing::IsOk;
using ::testing::HasSubstr;

constexpr std::string_view kServerTsconfig =
    "{\n"
    "  // Created by tarvex (only when absent — your edits here are preserved).\n"
    "  // Shared settings live in ./.tarvex/tsconfig.base.json, which tarvex regenerates\n"
    "  // on each launch. Add your own compilerOptions / include here as you like.\n"
    "  \"extends\": \"./.tarvex/tsconfig.base.json\",\n"
    "  \"include\": [\n"
    "    \"modules/**/*\",\n"
    "    \"packages/**/*\",\n"
    "    \".tarvex/types/**/*.d.ts\"\n"
    "  ]\n"
    "}\n";

constexpr std::string_view kModulesTsconfig = "{ \"extends\": \"../tsconfig.json\" }\n";

constexpr std::string_view kRule =
    "// =============================================================================\n";

TypingsPackage package(std::string owner, std::string name, std::string entry, bool local,
                       std::vector<InteropHandleDecl> handles = {}) {
    return {.owner = std::move(owner),
            .name = std::move(name),
            .entry = std::move(entry),
            .handles = std::move(handles),
            .local = local};
}

// Every regular file below `folder` with its modification time.
std::map<fs::path, fs::file_time_type> file_times(const fs::path& folder) {
    std::map<fs::path, fs::file_time_type> times;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) times[entry.path()] = entry.last_write_time();
    }
    return times;
}

// Moves every file's time an hour back, so a rewrite, however quick, shows.
void age_files(const fs::path& folder) {
    for (const auto& [file, time] : file_times(folder))
        fs::last_write_time(file, time - std::chrono::hours(1));
}

class EditorTypingsTest : public ::testing::Test {
protected:
    ServerHome home_;
    fs::path server_ = home_.make_server("ice", {"modules"});
};

TEST_F(EditorTypingsTest, FirstRunCreatesTheTypingsFolderAndTheUserFiles) {
    ASSERT_THAT(write_editor_typings(server_, {}), IsOk());

    EXPECT_EQ(fixtures::ServerHome::names_in(server_),
              (std::vector<std::string>{".tarvex", ".vscode", "modules", "tsconfig.json"}));
    EXPECT_EQ(fixtures::ServerHome::names_in(server_ / ".tarvex"),
              (std::vector<std::string>{".runtime-types-version", "README.md", "node-types",
                                        "tsconfig.base.json", "types"}));
    EXPECT_EQ(fixtures::ServerHome::names_in(server_ / ".tarvex/types"),
              (std::vector<std::string>{"installed-events.d.ts", "interop-handles.d.ts",
                                        "tarvex-jsrt", "tarvex-mapper.d.ts", "tarvex-params.d.ts",
                                        "tarvex-widgets.d.ts", "tarvex.d.ts"}));
    EXPECT_TRUE(fs::is_regular_file(server_ / ".tarvex/types/tarvex-jsrt/index.d.ts"));
    EXPECT_TRUE(fs::is_regular_file(server_ / ".tarvex/node-types/@types/node/index.d.ts"));
    EXPECT_TRUE(fs::is_regular_file(server_ / ".tarvex/node-types/@types/node/fs/promises.d.ts"));
    EXPECT_EQ(fixtures::ServerHome::read(server_ / ".tarvex/.runtime-types-version"),
              runtime_types_marker());

    EXPECT_EQ(fixtures::ServerHome::read(server_ / "tsconfig.json"), kServerTsconfig);
    EXPECT_EQ(fixtures::ServerHome::read(server_ / ".vscode/settings.json"),
              "{\n"
              "  // Created by tarvex (only when absent — your edits here are preserved).\n"
              "  // Auto-import suggestions skip installed package sources: consume a package's\n"
              "  // state/events via the tarvex:state/... and tarvex:events/... modules "
              "instead.\n"
              "  \"typescript.preferences.autoImportFileExcludePatterns\": [\"packages/**\"]\n"
              "}\n");
    EXPECT_EQ(fixtures::ServerHome::read(server_ / "modules/tsconfig.json"), kModulesTsconfig);
    EXPECT_EQ(fixtures::ServerHome::read(server_ / ".tarvex/README.md"),
              "This folder is generated and managed by tarvex. It gives VS Code (and any\n"
              "TypeScript-aware editor) type information for the `tarvex:core` module so the\n"
              "scripts in `modules/` and the packages in `packages/` get autocomplete and\n"
              "type-checking.\n"
              "\n"
              "Everything in here is overwritten every time a tarvex session starts. Do not "
              "edit\n"
              "it — edit your scripts (and `../tsconfig.json`, which tarvex creates once and "
              "never\n"
              "overwrites) instead.\n");
}

TEST_F(EditorTypingsTest, ApiDeclarationFilesAreWrittenByteForByte) {
    ASSERT_THAT(write_editor_typings(server_, {}), IsOk());
    ASSERT_FALSE(api_typings().empty());
    for (const TypingsFile& file : api_typings()) {
        SCOPED_TRACE(file.path);
        EXPECT_EQ(fixtures::ServerHome::read(server_ / ".tarvex/types" / file.path), file.contents);
    }
}

TEST_F(EditorTypingsTest, SecondRunWithTheSamePackagesWritesNoFile) {
    const std::vector<TypingsPackage> packages = {package("o", "p", "index.ts", true)};
    ASSERT_THAT(write_editor_typings(server_, packages), IsOk());
    age_files(server_);
    const auto before = file_times(server_);

    ASSERT_THAT(write_editor_typings(server_, packages), IsOk());

    EXPECT_EQ(file_times(server_), before);
}

TEST_F(EditorTypingsTest, UserOwnedFilesAreNeverOverwrittenButGeneratedOnesAre) {
    struct Case {
        const char* file;
        bool kept;
    };
    constexpr Case kCases[] = {
        {"tsconfig.json", true},
        {".vscode/settings.json", true},
        {"modules/tsconfig.json", true},
        {".tarvex/README.md", false},
        {".tarvex/tsconfig.base.json", false},
        {".tarvex/types/installed-events.d.ts", false},
    };
    ASSERT_THAT(write_editor_typings(server_, {}), IsOk());
    for (const Case& c : kCases)
        fixtures::ServerHome::write(server_ / c.file, "// edited by the user\n");

    ASSERT_THAT(write_editor_typings(server_, {}), IsOk());

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(fixtures::ServerHome::read(server_ / c.file) == "// edited by the user\n",
                  c.kept);
    }
}

TEST_F(EditorTypingsTest, AnythingAtAUserFilePathIsLeftAloneEvenADanglingLink) {
    const fs::path elsewhere = home_.home() / "elsewhere.json";
    fs::create_symlink(elsewhere, server_ / "tsconfig.json");

    ASSERT_THAT(write_editor_typings(server_, {}), IsOk());

    EXPECT_TRUE(fs::is_symlink(server_ / "tsconfig.json"));
    EXPECT_FALSE(fs::exists(elsewhere));
}

TEST_F(EditorTypingsTest, OldLayoutLeftoversAreRemovedAndReplaced) {
    fixtures::ServerHome::write(server_ / "modules/.tarvex/types/old.d.ts", "old");
    fixtures::ServerHome::write(server_ / "modules/tsconfig.json",
                                "{ \"extends\": \"./.tarvex/tsconfig.base.json\" }\n");

    ASSERT_THAT(write_editor_typings(server_, {}), IsOk());

    EXPECT_FALSE(fs::exists(server_ / "modules/.tarvex"));
    EXPECT_EQ(fixtures::ServerHome::read(server_ / "modules/tsconfig.json"), kModulesTsconfig);
}

TEST_F(EditorTypingsTest, LegacyCleanupKeepsOtherTsconfigsAndNeverFollowsALink) {
    const std::string own = "{ \"extends\": \"../tsconfig.json\", \"strict\": false }\n";
    fixtures::ServerHome::write(server_ / "modules/tsconfig.json", own);
    const fs::path linked = home_.home() / "shared-typings";
    fixtures::ServerHome::write(linked / "keep.d.ts", "keep");
    fs::create_directory_symlink(linked, server_ / "modules/.tarvex");

    remove_legacy_typings(server_);

    EXPECT_EQ(fixtures::ServerHome::read(server_ / "modules/tsconfig.json"), own);
    EXPECT_TRUE(fs::is_symlink(server_ / "modules/.tarvex"));
    EXPECT_EQ(fixtures::ServerHome::read(linked / "keep.d.ts"), "keep");
}

TEST_F(EditorTypingsTest, FailuresNameTheStepAndThePath) {
    struct Case {
        const char* blocked; // a file put where the run needs a folder, or a folder for a file
        bool as_folder;
        std::string message;
    };
    const std::string server = server_.string();
    const Case kCases[] = {
        {".tarvex", false, "create " + server + "/.tarvex/types"},
        {".tarvex/README.md", true, "write " + server + "/.tarvex/README.md"},
        {".tarvex/types/interop-handles.d.ts", true,
         "write " + server + "/.tarvex/types/interop-handles.d.ts"},
        {".tarvex/.runtime-types-version", true,
         "write " + server + "/.tarvex/.runtime-types-version"},
        {".tarvex/node-types/@types", false,
         "create " + server + "/.tarvex/node-types/@types/node"},
        {".vscode", false, "create " + server + "/.vscode"},
        {"modules", false, "create " + server + "/modules"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.blocked);
        fs::remove_all(server_);
        fs::create_directories(server_);
        if (c.as_folder) {
            fs::create_directories(server_ / c.blocked);
        } else {
            fixtures::ServerHome::write(server_ / c.blocked, "in the way");
        }
        const auto result = write_editor_typings(server_, {});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().short_text(), c.message);
        EXPECT_NE(result.error().cause(), nullptr);
    }
}

TEST(TsconfigBase, WithoutPackagesHasNoPathsMember) {
    EXPECT_EQ(render_tsconfig_base({}),
              "// GENERATED BY TARVEX — regenerated on every session start; do not edit.\n"
              "// Shared compiler options for tarvex scripts; your ../tsconfig.json extends "
              "this.\n"
              "{\n"
              "  \"compilerOptions\": {\n"
              "    \"target\": \"ESNext\",\n"
              "    \"module\": \"ESNext\",\n"
              "    \"moduleResolution\": \"Bundler\",\n"
              "    \"lib\": [\n"
              "      \"ESNext\"\n"
              "    ],\n"
              "    \"types\": [\n"
              "      \"node\"\n"
              "    ],\n"
              "    \"typeRoots\": [\n"
              "      \"./node-types/@types\"\n"
              "    ],\n"
              "    \"resolveJsonModule\": true,\n"
              "    \"isolatedModules\": true,\n"
              "    \"allowJs\": true,\n"
              "    \"checkJs\": false,\n"
              "    \"noEmit\": true,\n"
              "    \"strict\": true,\n"
              "    \"skipLibCheck\": true,\n"
              "    \"esModuleInterop\": true,\n"
              "    \"allowImportingTsExtensions\": true,\n"
              "    \"forceConsistentCasingInFileNames\": true,\n"
              "    \"jsx\": \"react-jsx\",\n"
              "    \"jsxImportSource\": \"tarvex:widgets\"\n"
              "  }\n"
              "}\n");
}

TEST(TsconfigBase, MapsLocalAndInstalledPackagesAndALaterDuplicateReplacesInPlace) {
    const std::vector<TypingsPackage> packages = {
        package("o", "p", "index.ts", true),
        package("o", "q", "src/main.ts", false),
        package("o", "p", "lib.ts", false),
        package("a\"b", "r", "x.ts", false),
    };
    EXPECT_THAT(render_tsconfig_base(packages),
                HasSubstr("    \"jsxImportSource\": \"tarvex:widgets\",\n"
                          "    \"paths\": {\n"
                          "      \"tarvex://o/p\": [\n"
                          "        \"./packages/o/p/lib.ts\"\n"
                          "      ],\n"
                          "      \"tarvex://o/p/*\": [\n"
                          "        \"./packages/o/p/*\"\n"
                          "      ],\n"
                          "      \"tarvex://o/q\": [\n"
                          "        \"./packages/o/q/src/main.ts\"\n"
                          "      ],\n"
                          "      \"tarvex://o/q/*\": [\n"
                          "        \"./packages/o/q/*\"\n"
                          "      ],\n"
                          "      \"tarvex://a\\\"b/r\": [\n"
                          "        \"./packages/a\\\"b/r/x.ts\"\n"
                          "      ],\n"
                          "      \"tarvex://a\\\"b/r/*\": [\n"
                          "        \"./packages/a\\\"b/r/*\"\n"
                          "      ]\n"
                          "    }\n"
                          "  }\n"
                          "}\n"));
    EXPECT_THAT(render_tsconfig_base(std::vector{package("o", "p", "index.ts", true)}),
                HasSubstr("\"tarvex://o/p\": [\n        \"../packages/p/index.ts\"\n      ],\n"
                          "      \"tarvex://o/p/*\": [\n        \"../packages/p/*\"\n"));
}

TEST(InstalledEventsDts, ReferencesEachEntryOrderedByOwnerThenName) {
    const std::string header = std::string(kRule) +
                               "//  tarvex installed-package typings barrel  (GENERATED — DO NOT "
                               "EDIT)\n" +
                               std::string(kRule);
    EXPECT_THAT(render_installed_events_dts({}), HasSubstr(header));
    const std::string alone = render_installed_events_dts({});
    EXPECT_EQ(std::count(alone.begin(), alone.end(), '\n'), 10);

    const std::vector<TypingsPackage> packages = {
        package("o", "p", "index.ts", true),
        package("a", "z", "main.ts", false),
        package("B", "y", "mod.js", false),
        package("a", "b", "lib/entry.ts", true),
    };
    EXPECT_EQ(render_installed_events_dts(packages),
              render_installed_events_dts({}) +
                  "/// <reference path=\"../packages/B/y/mod.js\" />\n"
                  "/// <reference path=\"../../packages/b/lib/entry.ts\" />\n"
                  "/// <reference path=\"../packages/a/z/main.ts\" />\n"
                  "/// <reference path=\"../../packages/p/index.ts\" />\n");
}

InteropHandleDecl handle(std::string name, InteropHandleKind kind, std::string binding,
                         bool exported) {
    return {.name = std::move(name),
            .kind = kind,
            .binding = std::move(binding),
            .binding_exported = exported};
}

TEST(InteropHandlesDts, HeaderAloneWithoutHandles) {
    const std::string header = render_interop_handles_dts({});
    EXPECT_EQ(header.substr(0, kRule.size()), kRule);
    EXPECT_EQ(header.substr(header.size() - kRule.size()), kRule);
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 13);
    EXPECT_EQ(render_interop_handles_dts(std::vector{package("o", "p", "index.ts", false)}),
              header);
}

TEST(InteropHandlesDts, WritesAKindModuleAndOneModulePerHandle) {
    InteropHandleDecl hp = handle("hp", InteropHandleKind::State, "hpState", true);
    hp.payload_type = "HpPayload";
    hp.doc_comment = "/** Hit points. */";
    InteropHandleDecl my_hp = handle("my-hp", InteropHandleKind::State, "inner", false);
    my_hp.handle_type = "HpHandle";
    my_hp.payload_type = "hp"; // already the alias of the first handle
    InteropHandleDecl tick = handle("tick", InteropHandleKind::Events, "", true);
    const std::vector<TypingsPackage> packages = {
        package("o", "p", "index.ts", false, {tick, hp, my_hp})};

    EXPECT_EQ(render_interop_handles_dts(packages),
              render_interop_handles_dts({}) +
                  "\n"
                  "declare module \"tarvex:state/o/p\" {\n"
                  "  /** Hit points. */\n"
                  "  const __h0: import(\"tarvex:core\").ConsumerOf<typeof "
                  "import(\"tarvex://o/p\").hpState>;\n"
                  "  export { __h0 as hp };\n"
                  "  export type hp = import(\"tarvex:core\").Payload<typeof __h0>;\n"
                  "  const __h1: import(\"tarvex:core\").ConsumerOf<import(\"tarvex://o/p\")"
                  ".HpHandle>;\n"
                  "  export { __h1 as \"my-hp\" };\n"
                  "  export type { HpPayload } from \"tarvex://o/p\";\n"
                  "}\n"
                  "\n"
                  "declare module \"tarvex:state/o/p/hp\" {\n"
                  "  /** Hit points. */\n"
                  "  const __handle: (typeof import(\"tarvex:state/o/p\"))[\"hp\"];\n"
                  "  export { __handle as hp };\n"
                  "  export default __handle;\n"
                  "  export type Payload = import(\"tarvex:core\").Payload<typeof __handle>;\n"
                  "}\n"
                  "\n"
                  "declare module \"tarvex:state/o/p/my-hp\" {\n"
                  "  const __handle: (typeof import(\"tarvex:state/o/p\"))[\"my-hp\"];\n"
                  "  export { __handle as \"my-hp\" };\n"
                  "  export default __handle;\n"
                  "  export type Payload = import(\"tarvex:core\").Payload<typeof __handle>;\n"
                  "}\n"
                  "\n"
                  "declare module \"tarvex:events/o/p\" {\n"
                  "  const __h0: import(\"tarvex:core\").EventConsumer<unknown>;\n"
                  "  export { __h0 as tick };\n"
                  "  export type tick = import(\"tarvex:core\").Payload<typeof __h0>;\n"
                  "}\n"
                  "\n"
                  "declare module \"tarvex:events/o/p/tick\" {\n"
                  "  const __handle: (typeof import(\"tarvex:events/o/p\"))[\"tick\"];\n"
                  "  export { __handle as tick };\n"
                  "  export default __handle;\n"
                  "  export type Payload = import(\"tarvex:core\").Payload<typeof __handle>;\n"
                  "}\n");
}

TEST(InteropHandlesDts, NamesDecideExportsAndTypeAliases) {
    struct Case {
        const char* name;
        const char* export_line;
        bool alias;
    };
    constexpr Case kCases[] = {
        {"hp", "  export { __h0 as hp };\n", true},
        {"$_x9", "  export { __h0 as $_x9 };\n", true},
        {"default", "  export { __h0 as default };\n", false},
        {"string", "  export { __h0 as string };\n", false},
        {"intrinsic", "  export { __h0 as intrinsic };\n", false},
        {"9lives", "  export { __h0 as \"9lives\" };\n", false},
        {"caf\xc3\xa9", "  export { __h0 as \"caf\xc3\xa9\" };\n", false},
        {"a\"b", "  export { __h0 as \"a\\\"b\" };\n", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string text = render_interop_handles_dts(std::vector{package(
            "o", "p", "i.ts", true, {handle(c.name, InteropHandleKind::Procedures, "", false)})});
        EXPECT_THAT(text, HasSubstr("  const __h0: import(\"tarvex:core\")."
                                    "ProcedureConsumer<unknown>;\n" +
                                    std::string(c.export_line)));
        EXPECT_EQ(text.find("  export type " + std::string(c.name) + " =") != std::string::npos,
                  c.alias);
    }
}

TEST(InteropHandlesDts, PackagesInOwnerThenNameOrderAndPayloadsSortedOnce) {
    InteropHandleDecl a = handle("a", InteropHandleKind::State, "a", false);
    a.payload_type = "Zed";
    InteropHandleDecl b = handle("b", InteropHandleKind::State, "b", false);
    b.payload_type = "Alpha";
    InteropHandleDecl c = handle("c", InteropHandleKind::State, "c", false);
    c.payload_type = "Zed";
    const std::string text = render_interop_handles_dts(std::vector{
        package("z", "p", "i.ts", false, {handle("s", InteropHandleKind::State, "", false)}),
        package("m", "p", "i.ts", false, {a, b, c})});

    EXPECT_THAT(text, HasSubstr("  export type { Alpha } from \"tarvex://m/p\";\n"
                                "  export type { Zed } from \"tarvex://m/p\";\n"
                                "}\n"));
    EXPECT_LT(text.find("tarvex:state/m/p"), text.find("tarvex:state/z/p"));
}

TEST_F(EditorTypingsTest, RuntimeTypesAreComparedAgainWhenTheMarkerIsGone) {
    const fs::path typings = server_ / ".tarvex";
    ASSERT_THAT(ensure_runtime_types(typings), IsOk());
    const fs::path changed = typings / "types/tarvex-jsrt/console.d.ts";
    const fs::path stray = typings / "node-types/@types/node/extra.d.ts";
    fixtures::ServerHome::write(changed, "edited");
    fixtures::ServerHome::write(stray, "stray");

    // With the marker in place (white space around it is fine) nothing is looked at.
    fixtures::ServerHome::write(typings / ".runtime-types-version",
                                " " + runtime_types_marker() + "\n");
    ASSERT_THAT(ensure_runtime_types(typings), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(changed), "edited");

    fs::remove(typings / ".runtime-types-version");
    age_files(typings);
    const auto before = file_times(typings);
    ASSERT_THAT(ensure_runtime_types(typings), IsOk());

    const auto after = file_times(typings);
    for (const auto& [file, time] : before) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(after.at(file) != time, file == changed);
    }
    EXPECT_NE(fixtures::ServerHome::read(changed), "edited");
    EXPECT_EQ(fixtures::ServerHome::read(stray), "stray");
    EXPECT_EQ(fixtures::ServerHome::read(typings / ".runtime-types-version"),
              runtime_types_marker());
}

TEST_F(EditorTypingsTest, EmbeddedTreeRefusesPathsLeavingItsTarget) {
    const fs::path target = server_ / "tree";
    for (const std::string_view path : {"../escaped.d.ts", "/abs.d.ts", "a/../../b.d.ts"}) {
        SCOPED_TRACE(path);
        const TypingsFile files[] = {{.path = path, .contents = "x"}};
        EXPECT_FALSE(write_embedded_tree(target, files).has_value());
    }
    EXPECT_FALSE(fs::exists(server_ / "escaped.d.ts"));
    EXPECT_FALSE(fs::exists(home_.home() / "b.d.ts"));
}

TEST_F(EditorTypingsTest, WriteIfChangedRewritesOnlyDifferentContent) {
    const fs::path file = server_ / "f.txt";
    ASSERT_THAT(write_if_changed(file, "same"), IsOk());
    age_files(server_);
    const auto aged = fs::last_write_time(file);

    ASSERT_THAT(write_if_changed(file, "same"), IsOk());
    EXPECT_EQ(fs::last_write_time(file), aged);

    ASSERT_THAT(write_if_changed(file, "other"), IsOk());
    EXPECT_NE(fs::last_write_time(file), aged);
    EXPECT_EQ(fixtures::ServerHome::read(file), "other");
}

} // namespace
} // namespace tarvex_records::typings
