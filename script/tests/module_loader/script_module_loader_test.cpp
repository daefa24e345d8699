/*
 * Drives ScriptModuleLoader through its two steps: resolve turns a specifier and its referrer into
 * a URL, and load turns a URL into module source. Results are flattened to strings, so tables can
 * hold sources and refusals side by side. Resolving decides which creator an API module speaks for
 * and whether the import mode or a package manifest lets an import through; loading generates
 * code, reads files and transpiles TypeScript. A loader remembers which web modules belong to
 * which package, so some tests depend on the order of their calls. The last test covers the code
 * generator for consumer modules directly, without a loader.
 */
#include "module_loader/script_module_loader.hpp"

#include "fake_provider.hpp"
#include "load_text.hpp"
#include "modules/specifier.hpp"
#include "run_task.hpp"
#include "testing/http_server.hpp"
#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"
#include "typescript/tooling.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace tarvex_script::module_loader {
namespace {

namespace modules = tarvex_jsrt::modules;
using tarvex_records::script_packages::ImportMode;

using testing::load_text;

// Flattens a resolve result to one string, with a refusal as "error: " plus its message. The
// loader comes from the caller, so what one resolve records is still there for the next; the error
// class is lost here.
std::string resolved(ScriptModuleLoader& loader, std::string_view specifier,
                     std::string_view referrer) {
    auto url = loader.resolve(specifier, referrer, modules::ResolutionKind::Import);
    if (!url) return "error: " + url.error().message;
    return *url;
}

TEST(ScriptModuleLoader, ResolvesApiModulesPerCreatorAndChecksWhatElseMayBeImported) {
    tarvex_testing::TempDir home;
    // With an empty referrer, relative specifiers resolve against the loader's base folder, so
    // "./b.ts" is expected under this URL.
    const std::string base = modules::file_url_from_path(home.path());
    struct Case {
        ImportMode mode;
        std::string_view specifier;
        std::string_view referrer;
        std::string expected;
    };
    const std::string web_refusal_end =
        " is blocked by this package's permissions: it may not download code from ";
    // The referrer picks the creator of tarvex:core. A package URL gives its owner, name and
    // version, a file URL gives "mod" with the file escaped in "ref", and a web address or
    // unreadable text gives "user". tarvex:params leaves the version out, and jsx-runtime is the
    // same for any creator. The rows after these hold the import mode against the source: None
    // still lets node: and local files through, Registries adds npm, jsr and the jsr.io host, and
    // Any adds other web hosts. Schemes such as data: are refused even under Any.
    const Case cases[] = {
        {ImportMode::Any, "tarvex:core", "tarvex-pkg:///alice/kit/1.2.0/lib/a.ts",
         "tarvex-core:///pkg/alice/kit/1.2.0"},
        {ImportMode::Any, "tarvex:core", "file:///mud/modules/a.ts",
         "tarvex-core:///mod?ref=file%3A%2F%2F%2Fmud%2Fmodules%2Fa.ts"},
        {ImportMode::Any, "tarvex:core", "https://example.org/a.js", "tarvex-core:///user"},
        {ImportMode::Any, "tarvex:core", "not a url", "tarvex-core:///user"},
        {ImportMode::Any, "tarvex:widgets", "tarvex-pkg:///alice/kit/1.3.0/index.ts",
         "tarvex-widgets:///pkg/alice/kit/1.3.0"},
        {ImportMode::Any, "tarvex:widgets/jsx-runtime", "file:///a.tsx",
         "tarvex-widgets:///jsx-runtime"},
        {ImportMode::Any, "tarvex:params", "tarvex-pkg:///alice/kit/1.2.0/index.ts",
         "tarvex-params:///alice/kit"},
        {ImportMode::Any, "tarvex:params", "file:///a.ts", "tarvex-params:///"},
        {ImportMode::None, "node:fs", "file:///a.ts", "node:fs"},
        {ImportMode::None, "./b.ts", "", base + "/b.ts"},
        {ImportMode::None, "../b.js", "file:///x/y/c.js", "file:///x/b.js"},
        {ImportMode::None, "npm:kit", "file:///a.ts",
         std::string("error: import of npm:kit") + web_refusal_end +
             "npm (raise its \"import\" permission in the package manifest)"},
        {ImportMode::Registries, "npm:kit", "file:///a.ts", "npm:kit"},
        {ImportMode::None, "jsr:@scope/lib", "file:///a.ts",
         std::string("error: import of jsr:@scope/lib") + web_refusal_end +
             "jsr (raise its \"import\" permission in the package manifest)"},
        {ImportMode::Registries, "jsr:@scope/lib", "file:///a.ts", "jsr:@scope/lib"},
        // Absolute URLs come back normalised, so two spellings load one module.
        {ImportMode::Registries, "https://JSR.io/@a/b/mod.ts", "file:///a.ts",
         "https://jsr.io/@a/b/mod.ts"},
        {ImportMode::Registries, "https://example.org/x.js", "file:///a.ts",
         std::string("error: import of https://example.org/x.js") + web_refusal_end +
             "the web (raise its \"import\" permission in the package manifest)"},
        {ImportMode::Any, "https://example.org/x.js", "file:///a.ts", "https://example.org/x.js"},
        {ImportMode::Any, "data:text/javascript,1", "file:///a.ts",
         "error: unsupported module scheme data: data:text/javascript,1"},
        {ImportMode::Any, "tarvex-core:///user", "file:///a.ts",
         "error: unsupported module scheme tarvex-core: tarvex-core:///user"},
        {ImportMode::Any, "tarvex-pkg:///alice/kit/1.2.0/index.ts", "file:///a.ts",
         "tarvex-pkg:///alice/kit/1.2.0/index.ts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.specifier) + " from " + std::string(c.referrer));
        // Each row gets its own loader, because the mode is set at construction and no row should
        // see what an earlier one recorded.
        ScriptModuleLoader loader({.base_dir = home.path(), .import_mode = c.mode});
        EXPECT_EQ(resolved(loader, c.specifier, c.referrer), c.expected);
    }

    ScriptModuleLoader loader({.base_dir = home.path()});
    // A name with neither a scheme nor a leading dot is refused. This calls resolve directly
    // because the check is on the error class, which resolved() drops.
    auto bare = loader.resolve("kit", "file:///x/c.js", modules::ResolutionKind::Import);
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().error_class, tarvex_jsrt::ops::ErrorClass::URIError);
}

TEST(ScriptModuleLoader, GeneratesTheApiModuleOfEachCreator) {
    tarvex_testing::TempDir home;
    ScriptModuleLoader loader({.base_dir = home.path()});
    const std::string core_user = load_text(loader, "tarvex-core:///user");
    // The module names its creator as a constant, passes it to the global factory, and then
    // exports the members of the returned API one by one.
    EXPECT_TRUE(core_user.starts_with("js: const __creator = {\"kind\":\"user\"};\n"
                                      "const __api = globalThis.__tarvex_create_api(__creator);\n"
                                      "export const createAlias = __api.createAlias;\n"))
        << core_user;
    EXPECT_TRUE(core_user.ends_with("export const gmcp = __api.gmcp;\nexport default __api;\n"));
    // The two constants and the default export take three of the 38 lines, which leaves 35 for
    // named exports. Adding or removing an API member changes this number.
    EXPECT_EQ(std::ranges::count(core_user, '\n'), 38);

    struct Case {
        std::string url;
        std::string first_line;
    };
    const Case cases[] = {
        {"tarvex-core:///mod?ref=file%3A%2F%2F%2Fa.ts",
         R"(js: const __creator = {"kind":"module","referrer":"file:///a.ts"};)"},
        {"tarvex-core:///pkg/alice/kit/1.2.0",
         R"(js: const __creator = {"kind":"package","owner":"alice","name":"kit","version":"1.2.0"};)"},
        {"tarvex-widgets:///user", R"(js: const __creator = {"kind":"user"};)"},
        {"tarvex-params:///", R"(js: const __spec = "";)"},
        {"tarvex-params:///alice/kit", R"(js: const __spec = "tarvex://alice/kit";)"},
        {"tarvex-core:///mod", "error: invalid tarvex:core url tarvex-core:///mod"},
        {"tarvex-core:///pkg/a/b", "error: invalid tarvex:core url tarvex-core:///pkg/a/b"},
        {"tarvex-widgets:///other", "error: invalid tarvex:widgets url tarvex-widgets:///other"},
        {"tarvex-params:///alice", "error: invalid tarvex:params url tarvex-params:///alice"},
        {"tarvex:///alice/kit",
         "error: tarvex package import requires a package provider: tarvex:///alice/kit"},
        {"tarvex-pkg:///alice/kit/1.0.0/a.ts",
         "error: tarvex package module requires a package provider: "
         "tarvex-pkg:///alice/kit/1.0.0/a.ts"},
        {"https://example.org/x.js", "error: https imports are disabled: https://example.org/x.js"},
        {"http://example.org/x.js", "error: https imports are disabled: http://example.org/x.js"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string text = load_text(loader, c.url);
        // Comparing the first line is enough to tell the creators apart. Where the text has no
        // newline, as with the error messages, find gives npos and substr keeps the whole text.
        EXPECT_EQ(text.substr(0, text.find('\n')), c.first_line);
    }

    const std::string jsx = load_text(loader, "tarvex-widgets:///jsx-runtime");
    EXPECT_EQ(jsx, "js: const __w = globalThis.__tarvex_make_widgets({ kind: \"user\" });\n"
                   "export const jsx = __w.jsx;\nexport const jsxs = __w.jsxs;\n"
                   "export const Fragment = __w.Fragment;\n");
    // The four characters taken off are the "js: " prefix. The source lines measure 64 + 28 + 30 +
    // 38 = 160 bytes, newlines included.
    EXPECT_EQ(jsx.size() - 4, 160u);
}

TEST(ScriptModuleLoader, LoadsLocalFilesTranspilingTypeScriptAndKeepingItsMap) {
    tarvex_testing::TempDir home;
    // These streams are temporaries, so each file is flushed and closed at the end of its
    // statement, before a loader reads it.
    std::ofstream(home.path() / "plain.js") << "export const a = 1;";
    std::ofstream(home.path() / "data.json") << "[1]";
    std::ofstream(home.path() / "typed.ts") << "export const a: number = 1;\n";
    // The createState call has no name on purpose: loading is expected to fill in the name of the
    // constant it is assigned to.
    std::ofstream(home.path() / "handles.js")
        << "import { createState } from \"tarvex:core\";\nexport const hp = createState();\n";
    const std::string base = modules::file_url_from_path(home.path());

    // Without tooling a .ts file is an error; its source is not passed on with the type
    // annotations still in it.
    ScriptModuleLoader bare({.base_dir = home.path()});
    EXPECT_EQ(load_text(bare, base + "/typed.ts"),
              "error: cannot transpile " + base +
                  "/typed.ts: this runtime has no typescript tooling");

    // The tooling keeps its cache inside the test's temporary folder, apart from the cache of
    // other runs.
    auto tooling = tarvex_jsrt::typescript::Tooling::start({.cache_folder = home.path() / "cache"});
    ASSERT_THAT(tooling, tarvex_testing::IsOk());
    // The tooling is moved out of the result into shared ownership, so the result must not be used
    // for it again.
    ScriptModuleLoader loader(
        {.base_dir = home.path(), .tooling = std::shared_ptr(std::move(*tooling))});
    EXPECT_EQ(load_text(loader, base + "/plain.js"), "js: export const a = 1;");
    EXPECT_EQ(load_text(loader, base + "/data.json"), "json: [1]");
    EXPECT_EQ(load_text(loader, base + "/typed.ts"), "js: export const a = 1;\n");
    // Plain JavaScript is rewritten too: "createState()" assigned to hp becomes
    // "createState("hp")", while the import line stays as written.
    EXPECT_EQ(load_text(loader, base + "/handles.js"),
              "js: import { createState } from \"tarvex:core\";\n"
              "export const hp = createState(\"hp\");\n");
    // Neither JavaScript file has a map, not even handles.js, whose text was changed by the naming
    // step.
    EXPECT_FALSE(loader.source_map(base + "/plain.js"));
    EXPECT_FALSE(loader.source_map(base + "/handles.js"));
    // The map is asked for after typed.ts has been loaded by this same loader, which keeps it from
    // the transpile.
    auto map = loader.source_map(base + "/typed.ts");
    ASSERT_TRUE(map);
    // The map carries the TypeScript text itself, type annotation included, so a position can be
    // shown in the source as it was written.
    EXPECT_TRUE(map->contains("export const a: number = 1;")) << *map;
    // The comparison stops at the fixed start of the message, so the reason that follows it may
    // vary.
    EXPECT_TRUE(
        load_text(loader, base + "/missing.ts").starts_with("error: failed to load module "));
}

TEST(ScriptModuleLoader, WithAPermissionSetFileModulesLoadOnlyFromTheNpmCacheOrReadGrants) {
    namespace fs = std::filesystem;
    tarvex_testing::TempDir home;
    // The temporary folder may itself lie behind a symbolic link. Refusals name the resolved path,
    // so the root is resolved first; otherwise the expected texts could differ from the real ones.
    const fs::path root = fs::weakly_canonical(home.path());
    for (const char* folder : {"granted", "npm", "secret"})
        fs::create_directories(root / folder);
    std::ofstream(root / "granted" / "a.js") << "export const a = 1;";
    std::ofstream(root / "npm" / "b.js") << "export const b = 2;";
    std::ofstream(root / "secret" / "c.js") << "export const c = 3;";
    // Both links sit in folders that may be read, the granted one and the npm cache, but point
    // into the folder that may not.
    fs::create_symlink(root / "secret" / "c.js", root / "granted" / "link.js");
    fs::create_symlink(root / "secret" / "c.js", root / "npm" / "link.js");
    const std::string base = modules::file_url_from_path(root);
    // The resolver is created on the root, and files in its "npm" folder then load without a read
    // grant of their own.
    auto created = npm_resolver::create_npm_resolver(root);
    ASSERT_TRUE(created);
    const std::shared_ptr<npm_resolver::ScriptNpmResolver> npm = *created;
    // The one read grant is the "granted" folder. The npm resolver has to be passed along with it,
    // since npm/b.js is covered by no grant.
    ScriptModuleLoader sandboxed(
        {.base_dir = root,
         .npm_resolver = npm,
         .permissions = tarvex_jsrt::runtime::PermissionSet{.read = {root / "granted"}}});
    // Refusals show the file that a link or ".." really leads to, so the same path is expected in
    // four rows.
    const std::string secret = (root / "secret" / "c.js").string();
    struct Case {
        std::string url;
        std::string expected;
    };
    // Access is judged after links and ".." are followed. "granted/link.js" starts under a granted
    // folder but resolves to secret/c.js and is refused, and so is "granted/../secret/c.js". A
    // check on the text of the URL would let both through. The message still quotes the URL as it
    // was asked for.
    const Case cases[] = {
        {base + "/granted/a.js", "js: export const a = 1;"},
        {base + "/npm/b.js", "js: export const b = 2;"},
        {base + "/secret/c.js", "error: cannot load " + base + "/secret/c.js: read access to " +
                                    secret + " is not granted"},
        {base + "/granted/link.js", "error: cannot load " + base +
                                        "/granted/link.js: read access to " + secret +
                                        " is not granted"},
        {base + "/npm/link.js", "error: cannot load " + base + "/npm/link.js: read access to " +
                                    secret + " is not granted"},
        {base + "/granted/../secret/c.js", "error: cannot load " + base +
                                               "/granted/../secret/c.js: read access to " + secret +
                                               " is not granted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(load_text(sandboxed, c.url), c.expected);
    }
    auto loaded = testing::load_outcome(sandboxed, base + "/granted/a.js");
    ASSERT_TRUE(loaded);
    // The outcome keeps the URL the caller asked for, not a path worked out during the access
    // check.
    EXPECT_EQ(loaded->requested_url, base + "/granted/a.js");

    // Leaving the permission set out means no file check at all, so the link that was refused
    // above now loads its target. That differs from passing an empty set, which still counts as a
    // sandbox.
    ScriptModuleLoader unrestricted({.base_dir = root, .npm_resolver = npm});
    EXPECT_EQ(load_text(unrestricted, base + "/granted/link.js"), "js: export const c = 3;");
}

TEST(ScriptModuleLoader, ResolvesConsumerModulesAndTellsNearMissesTheRightForm) {
    tarvex_testing::TempDir home;
    // Mode Any keeps the import permission out of the way, so the rows show the parsing of
    // specifiers alone.
    ScriptModuleLoader loader({.base_dir = home.path(), .import_mode = ImportMode::Any});
    struct Case {
        std::string_view specifier;
        std::string_view expected;
    };
    // After the kind come the producer and an optional handle. A platform name such as gmcp or sys
    // takes one segment and goes to /host/; otherwise owner and package go to /pkg/. Segments are
    // lower-cased and empty ones skipped, so "Alice/Kit/Heal" gives "/pkg/alice/kit?h=heal" and
    // "state//alice//kit/" still finds its package. A wrong count of segments and the near misses
    // get a message with the right form. "tarvex:stateX" resembles no listed near miss and comes
    // back unchanged.
    constexpr Case kCases[] = {
        {"tarvex:state/GMCP", "tarvex-state:///host/gmcp"},
        {"tarvex:events/sys/connect", "tarvex-events:///host/sys?h=connect"},
        {"tarvex:procedures/Alice/Kit/Heal", "tarvex-procedures:///pkg/alice/kit?h=heal"},
        {"tarvex:state//alice//kit/", "tarvex-state:///pkg/alice/kit"},
        {"tarvex:state/", "error: tarvex:state/ needs a producer: import from "
                          "tarvex:state/<owner>/<package>"},
        {"tarvex:state//", "error: tarvex:state/ needs a producer: import from "
                           "tarvex:state/<owner>/<package>"},
        {"tarvex:events", "error: tarvex:events needs a producer: import from "
                          "tarvex:events/<owner>/<package>"},
        {"tarvex:events/alice", "error: tarvex:events/alice is incomplete: import from "
                                "tarvex:events/<owner>/<package>"},
        {"tarvex:events/alice/kit/a/b", "error: tarvex:events/alice/kit/a/b has too many segments: "
                                        "tarvex:events/<owner>/<package>[/<handle>]"},
        {"tarvex:state/gmcp/a/b",
         "error: tarvex:state/gmcp/a/b has too many segments for the platform producer gmcp"},
        {"tarvex:event/x", "error: unknown module tarvex:event/x — did you mean tarvex:events/…?"},
        {"tarvex:states", "error: unknown module tarvex:states — did you mean tarvex:state/…?"},
        {"tarvex:procedure/heal",
         "error: unknown module tarvex:procedure/heal — did you mean tarvex:procedures/…?"},
        {"tarvex:messages/x", "error: unknown module tarvex:messages/x — messages are procedures "
                              "now; import from tarvex:procedures/…"},
        {"tarvex:message", "error: unknown module tarvex:message — messages are procedures now; "
                           "import from tarvex:procedures/…"},
        {"tarvex:stateX", "tarvex:stateX"},
        {"tarvex://alice/kit", "tarvex:///alice/kit"},
        {"tarvex:///kit", "error: invalid tarvex specifier tarvex:///kit: empty owner"},
        {"tarvex://alice/kit/../x",
         "error: invalid tarvex specifier tarvex://alice/kit/../x: invalid subpath: ../x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.specifier);
        EXPECT_EQ(resolved(loader, c.specifier, "file:///a.ts"), c.expected);
    }
}

TEST(ScriptModuleLoader, HoldsPackageCodeToThePackagesItsManifestDeclares) {
    tarvex_testing::TempDir home;
    auto provider = std::make_shared<testing::FakeProvider>();
    package_provider::ProvidedPackage kit{.owner = "alice", .name = "kit", .version = "1.2.0"};
    kit.manifest.dependencies = {"tarvex://bob/tools@^1", "npm:left-pad"};
    // A required package may be consumed through its state, events or procedures, but its code may
    // not be imported. The capitals check that the comparison ignores case.
    kit.manifest.requires_packages = {"tarvex://Dave/Feeds"};
    // The package is moved into the provider, so its manifest has to be complete before this line.
    provider->add(std::move(kit));
    ScriptModuleLoader loader({.base_dir = home.path(), .package_provider = provider});

    // The manifest is looked up by the owner, name and version in this URL, so the version must
    // equal that of the package added above.
    const std::string_view kit_module = "tarvex-pkg:///alice/kit/1.2.0/lib/a.ts";
    const std::string undeclared_import =
        "error: package kit imports undeclared tarvex:// dependency ";
    const std::string declare_it = " — add it to the package manifest's \"dependencies\"";
    struct Case {
        std::string_view specifier;
        std::string_view referrer;
        std::string expected;
    };
    // Code imports are held to "dependencies"; consuming state or events accepts "dependencies" or
    // "requires". So dave/feeds may be consumed but not imported, and a package may import itself
    // undeclared. Relative paths are checked once resolved: from /alice/kit/1.2.0/lib/a.ts four
    // ".." steps reach the root, which turns "../../../../carol/lib/1.0.0/x.ts" into carol's
    // package and gets it refused. A referrer written into the specifier is replaced by the real
    // one, or dropped for local code.
    const Case cases[] = {
        {"tarvex://bob/tools/x", kit_module, "tarvex:///bob/tools/x?referrer=alice%2Fkit%401.2.0"},
        {"tarvex://alice/kit/other", kit_module,
         "tarvex:///alice/kit/other?referrer=alice%2Fkit%401.2.0"},
        {"tarvex://carol/lib", kit_module, undeclared_import + "tarvex://carol/lib" + declare_it},
        {"tarvex://dave/feeds/x", kit_module,
         undeclared_import + "tarvex://dave/feeds/x" + declare_it},
        {"tarvex:state/bob/tools", kit_module, "tarvex-state:///pkg/bob/tools"},
        {"tarvex:events/Dave/Feeds/news", kit_module, "tarvex-events:///pkg/dave/feeds?h=news"},
        {"tarvex:state/carol/lib", kit_module,
         "error: package kit consumes undeclared tarvex:// package tarvex://carol/lib — add it to "
         "the package manifest's \"requires\" (or \"dependencies\" if you also import its code)"},
        // A version the provider never fetched, and code outside packages, are not checked.
        {"tarvex://carol/lib", "tarvex-pkg:///alice/kit/9.9.9/a.ts",
         "tarvex:///carol/lib?referrer=alice%2Fkit%409.9.9"},
        {"tarvex:state/carol/lib", "https://example.org/a.js", "tarvex-state:///pkg/carol/lib"},
        {"tarvex://carol/lib", "file:///tarvex-modules.js", "tarvex:///carol/lib"},
        {"tarvex://bob/tools", "file:///mud/a.ts", "tarvex:///bob/tools"},
        // Owner and name match in any case, as the kind specifiers lower-case them.
        {"tarvex://BOB/Tools", kit_module, "tarvex:///BOB/Tools?referrer=alice%2Fkit%401.2.0"},
        // Package URLs written out in full: the importer is who the referrer says, whatever
        // the text claims, and undeclared packages stay out of reach.
        {"tarvex:/bob/tools/x?referrer=carol%2Flib%401.0.0", kit_module,
         "tarvex:///bob/tools/x?referrer=alice%2Fkit%401.2.0"},
        {"tarvex:/carol/lib?referrer=bob%2Ftools%401.0.0", kit_module,
         undeclared_import + "tarvex://carol/lib" + declare_it},
        {"tarvex:/bob/tools?referrer=bob%2Ftools%401.0.0", "file:///mud/b.ts",
         "tarvex:///bob/tools"},
        {"../../../../carol/lib/1.0.0/x.ts", kit_module,
         undeclared_import + "tarvex://carol/lib" + declare_it},
        {"tarvex-pkg:///carol/lib/1.0.0/x.ts", kit_module,
         undeclared_import + "tarvex://carol/lib" + declare_it},
        {"../../../../bob/tools/1.0.0/x.ts", kit_module, "tarvex-pkg:///bob/tools/1.0.0/x.ts"},
        {"./b.js", kit_module, "tarvex-pkg:///alice/kit/1.2.0/lib/b.js"},
        {"tarvex-pkg:///carol/lib/1.0.0/x.ts", "file:///mud/a.ts",
         "tarvex-pkg:///carol/lib/1.0.0/x.ts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.specifier) + " from " + std::string(c.referrer));
        EXPECT_EQ(resolved(loader, c.specifier, c.referrer), c.expected);
    }
    // Only the local module's import is the user's own code import of a package.
    const std::vector<PackageRef> recorded = {{"bob", "tools"}};
    // Two rows import bob/tools from files under /mud, yet it is listed once. The imports of
    // carol/lib from tarvex-modules.js and by its full tarvex-pkg URL are not listed.
    EXPECT_EQ(provider->local_code_imports(), recorded);
}

TEST(ScriptModuleLoader, EverySpellingAndEveryModulePackageCodeBringsInIsHeldToItsManifest) {
    tarvex_testing::TempDir home;
    auto provider = std::make_shared<testing::FakeProvider>();
    package_provider::ProvidedPackage kit{.owner = "alice", .name = "kit", .version = "1.2.0"};
    // carol/secret is declared so that its refusal below can come from its own manifest and not
    // from a missing declaration.
    kit.manifest.dependencies = {"tarvex://bob/tools", "tarvex://carol/secret"};
    provider->add(std::move(kit));
    package_provider::ProvidedPackage secret{
        .owner = "carol", .name = "secret", .version = "1.0.0"};
    // A package that is not importable refuses code imports even from packages that declare it.
    secret.manifest.importable = false;
    provider->add(std::move(secret));
    // Mode Any lets the web imports through, which leaves the manifest as the thing that refuses.
    ScriptModuleLoader loader(
        {.base_dir = home.path(), .import_mode = ImportMode::Any, .package_provider = provider});
    const std::string kit_module = "tarvex-pkg:///alice/kit/1.2.0/lib/a.ts";
    // Web modules the package imports, and theirs in turn, are the package's code.
    ASSERT_EQ(resolved(loader, "https://example.org/a.js", kit_module), "https://example.org/a.js");
    // This must follow the resolve of a.js, which ties that module to the kit package; b.js
    // inherits the tie from a.js. Rows below use both as referrers, and without these two calls
    // they would count as code of no package. Hence the asserts, which stop the test if either
    // fails.
    ASSERT_EQ(resolved(loader, "./b.js", "https://example.org/a.js"), "https://example.org/b.js");
    const std::string undeclared = "error: package kit imports undeclared tarvex:// dependency "
                                   "tarvex://dave/lib — add it to the package manifest's "
                                   "\"dependencies\"";
    struct Case {
        std::string specifier;
        std::string referrer;
        std::string expected;
    };
    const Case cases[] = {
        {"TARVEX://dave/lib", kit_module, undeclared},
        {"Tarvex://dave/lib", kit_module, undeclared},
        {"tarvex:/dave/lib", kit_module, undeclared},
        {"TARVEX:////dave/lib", kit_module, undeclared},
        // Written with the lower-case scheme, three slashes and more read as an empty owner.
        {"tarvex:////dave/lib", kit_module,
         "error: invalid tarvex specifier tarvex:////dave/lib: empty owner"},
        {"TARVEX-PKG:///dave/lib/1.0.0/x.ts", kit_module, undeclared},
        {"tarvex://dave/lib", "https://example.org/b.js", undeclared},
        {"tarvex:state/dave/lib", "https://example.org/a.js",
         "error: package kit consumes undeclared tarvex:// package tarvex://dave/lib — add it to "
         "the package manifest's \"requires\" (or \"dependencies\" if you also import its "
         "code)"},
        {"tarvex:core", "https://example.org/b.js", "tarvex-core:///pkg/alice/kit/1.2.0"},
        {"tarvex:params", "https://example.org/a.js", "tarvex-params:///alice/kit"},
        // A declared package is reached, as the package: the import is not the user's.
        {"TARVEX://bob/tools", "https://example.org/b.js",
         "tarvex:///bob/tools?referrer=alice%2Fkit%401.2.0"},
        {"tarvex-pkg:///carol/secret/1.0.0/x.ts", kit_module,
         "error: package carol/secret is not importable: it declares \"importable\": false, so "
         "alice/kit may not `import` it — consume it via the package's `requires` + its "
         "events/types instead"},
        // The user's own code keeps its reach.
        {"TARVEX://dave/lib", "file:///mud/a.ts", "tarvex:///dave/lib"},
    };
    // The rows share one loader on purpose, since the ties made above are stored in it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.specifier + " from " + c.referrer);
        EXPECT_EQ(resolved(loader, c.specifier, c.referrer), c.expected);
    }
    const std::vector<PackageRef> recorded = {{"dave", "lib"}};
    EXPECT_EQ(provider->local_code_imports(), recorded);

    // In a package's sandbox, code whose package cannot be told reaches no package; the
    // generated module set loads the package itself.
    ScriptModuleLoader sandboxed({.base_dir = home.path(),
                                  .package_provider = provider,
                                  .permissions = tarvex_jsrt::runtime::PermissionSet{}});
    // An empty permission set still makes this loader a sandbox. The empty referrer names no
    // module, so there is no manifest to check against, and the import is refused.
    EXPECT_EQ(resolved(sandboxed, "tarvex://bob/tools", ""),
              "error: code without a module may not reach tarvex:// package tarvex://bob/tools: "
              "its importing package cannot be told");
    // The generated module set is recognised by this file URL and may load the package, although
    // it belongs to none itself.
    EXPECT_EQ(resolved(sandboxed, "tarvex://alice/kit", "file:///tarvex-modules.js"),
              "tarvex:///alice/kit");
}

TEST(ScriptModuleLoader, AWebModuleFoundElsewhereIsStillItsPackagesCode) {
    tarvex_testing::TempDir home;
    tarvex_testing::HttpServer server;
    // The address that is asked for and the address that answers differ, so the module ends up
    // with two URLs.
    server.route("GET", "/a.js", tarvex_testing::redirect_reply(302, server.url("/moved/b.js")));
    server.route("GET", "/moved/b.js", tarvex_testing::HttpReply{.body = "export default 1;"});
    auto provider = std::make_shared<testing::FakeProvider>();
    // The package declares no dependencies, so another package's import is refused as soon as the
    // code is known to be its own.
    provider->add(
        package_provider::ProvidedPackage{.owner = "alice", .name = "kit", .version = "1.2.0"});
    // Web loading is off unless asked for, so https_imports has to be set here; the mode alone
    // covers resolving.
    ScriptModuleLoader loader({.base_dir = home.path(),
                               .https_imports = true,
                               .import_mode = ImportMode::Any,
                               .package_provider = provider});
    const std::string url = server.url("/a.js");
    // Resolving first is what ties the URL to the package; load is given no referrer that could
    // tell it.
    ASSERT_EQ(resolved(loader, url, "tarvex-pkg:///alice/kit/1.2.0/index.ts"), url);
    modules::LoadResponse response = loader.load(url, std::nullopt, false);
    // A web module is not ready when load returns. The response holds a deferred task, which is
    // moved out and run to its end below.
    ASSERT_TRUE(std::holds_alternative<modules::DeferredLoad>(response));
    auto loaded =
        tarvex_script::testing::run_task(std::get<modules::DeferredLoad>(std::move(response)));
    // There are two layers to test: the outer one is empty if the task did not end, and the inner
    // one holds the module or its error. The message reads the error just when the outer layer is
    // there.
    ASSERT_TRUE(loaded && *loaded) << (loaded ? loaded->error().message : "did not end");
    ASSERT_EQ((*loaded)->found_url, server.url("/moved/b.js"));
    // The tie to the package must pass from the requested URL to the found one. Imports inside the
    // module name /moved/b.js as their referrer, and if just /a.js were known they would escape
    // the manifest.
    EXPECT_EQ(resolved(loader, "tarvex://dave/lib", server.url("/moved/b.js")),
              "error: package kit imports undeclared tarvex:// dependency tarvex://dave/lib — add "
              "it to the package manifest's \"dependencies\"");
}

TEST(CheckImportPermission, TheRegistriesModeTakesWebModulesFromTheJsrHostOverHttpsOnly) {
    // A false result means the import is permitted; otherwise the result holds the refusal.
    EXPECT_FALSE(check_import_permission("https://jsr.io/@a/b/mod.ts", ImportMode::Registries));
    // The host is compared whole, so "jsr.io.evil.example" does not pass by starting with
    // "jsr.io", and the right host over plain http is refused too.
    for (const std::string_view url :
         {"http://jsr.io/@a/b/mod.ts", "https://jsr.io.evil.example/x.ts",
          "https://evil.example/x.ts"}) {
        EXPECT_TRUE(check_import_permission(url, ImportMode::Registries)) << url;
    }
}

TEST(ScriptModuleLoader, GeneratesThePlatformsConsumerModules) {
    tarvex_testing::TempDir home;
    ScriptModuleLoader loader({.base_dir = home.path()});
    struct Case {
        std::string_view url;
        std::string_view expected;
    };
    // The number in __h0, __h1 and so on is the handle's place in the producer's declared list,
    // not in the output: asking for "send" alone still gives __h2. Asking for one handle adds a
    // default export. The gmcp state is a single handle on the root path "", so a handle name on
    // it is an error that shows the bare import.
    constexpr Case kCases[] = {
        {"tarvex-state:///host/gmcp",
         "js: const __c = globalThis.__tarvex_interop_consumer(\"gmcp\");\n"
         "const __h0 = __c.state(\"\");\nexport { __h0 as gmcp };\nexport default __h0;\n"},
        {"tarvex-events:///host/sys",
         "js: const __c = globalThis.__tarvex_interop_consumer(\"sys\");\n"
         "const __h0 = __c.event(\"connect\");\nexport { __h0 as \"connect\" };\n"
         "const __h1 = __c.event(\"disconnect\");\nexport { __h1 as \"disconnect\" };\n"
         "const __h2 = __c.event(\"send\");\nexport { __h2 as \"send\" };\n"
         "const __h3 = __c.event(\"receive\");\nexport { __h3 as \"receive\" };\n"},
        {"tarvex-events:///host/sys?h=send",
         "js: const __c = globalThis.__tarvex_interop_consumer(\"sys\");\n"
         "const __h2 = __c.event(\"send\");\nexport { __h2 as \"send\" };\n"
         "export default __h2;\n"},
        {"tarvex-events:///host/msdp?h=ready",
         "js: const __c = globalThis.__tarvex_interop_consumer(\"msdp\");\n"
         "const __h0 = __c.event(\"ready\");\nexport { __h0 as \"ready\" };\n"
         "export default __h0;\n"},
        {"tarvex-events:///host/map?h=exit",
         "error: map declares no event handle named exit (declared: room)"},
        {"tarvex-state:///host/gmcp?h=char",
         "error: tarvex:state/gmcp exports a single handle over the whole gmcp tree; import it "
         "bare: import gmcp from \"tarvex:state/gmcp\""},
        {"tarvex-procedures:///host/sys", "error: tarvex:procedures/sys does not exist — sys "
                                          "publishes events; import from tarvex:events/sys"},
        {"tarvex-procedures:///host/gmcp",
         "error: tarvex:procedures/gmcp does not exist — gmcp publishes state and events; import "
         "from tarvex:state/gmcp or tarvex:events/gmcp"},
        {"tarvex-state:///host/user",
         "error: tarvex:state/user is reserved for the platform but not published in this build"},
        {"tarvex-events:///host/weather", "error: tarvex:events/weather is reserved for the "
                                          "platform but not published in this build"},
        {"tarvex-state:///pkg/alice/kit",
         "error: consuming tarvex:state/alice/kit requires a package provider"},
        {"tarvex-state:///alice", "error: invalid kind-scheme url tarvex-state:///alice"},
        {"node:fs", "error: node builtin node:fs was not handled by the node compatibility layer"},
        {"node:path",
         "js: const module = globalThis.__tarvex_node().path;\nexport default module;\nexport "
         "const { "
         "sep, delimiter, resolve, normalize, isAbsolute, join, relative, toNamespacedPath, "
         "dirname, basename, extname, parse, format, posix, win32 } = module;\n"},
        {"npm:kit", "error: npm imports need an npm resolver: npm:kit"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.url);
        // Refusals arrive at load time, because resolving checks the form of the specifier and not
        // what the producer offers. A known producer without that kind points to the kinds it has,
        // while reserved names say they are not published. Packages need a provider, which this
        // loader lacks, and node:fs resolves but has no generated code here.
        EXPECT_EQ(load_text(loader, std::string(c.url)), c.expected);
    }
}

TEST(ConsumerModuleCode, ExportsHandlesUnderTheirNamesAndSaysWhereAMissingOneLives) {
    // HP is declared in capitals to show the lower-case alias; mana needs none.
    constexpr std::string_view kState[] = {"HP", "mana"};
    constexpr std::string_view kEvents[] = {"died"};
    const DeclaredHandles handles{.state = kState, .events = kEvents, .procedures = {}};
    const std::string first_line =
        "const __c = globalThis.__tarvex_interop_consumer(\"tarvex://o/p\");\n";
    // Handle names in specifiers are lower-cased when resolved, so HP is exported again as "hp"
    // for such imports to find. A name already in lower case, such as mana, is exported once,
    // since exporting a name twice is a syntax error in JavaScript.
    const std::string hp = "const __h0 = __c.state(\"HP\");\nexport { __h0 as \"HP\" };\n"
                           "export { __h0 as \"hp\" };\n";
    // Without a requested handle the whole kind is exported and there is no default export.
    EXPECT_EQ(consumer_module_code("tarvex://o/p", InteropKind::State, handles, std::nullopt),
              first_line + hp +
                  "const __h1 = __c.state(\"mana\");\nexport { __h1 as \"mana\" };\n");
    // "hp" finds the declared HP through its lower-case form. The code then holds that one handle,
    // under both names and as the default.
    EXPECT_EQ(consumer_module_code("tarvex://o/p", InteropKind::State, handles, "hp"),
              first_line + hp + "export default __h0;\n");
    // A kind with no handles is not an error when none was requested; the module is just its first
    // line.
    EXPECT_EQ(consumer_module_code("tarvex://o/p", InteropKind::Procedures, handles, std::nullopt),
              first_line);
    struct Case {
        InteropKind kind;
        std::string requested;
        std::string_view expected;
    };
    // The requested name must already be in lower case, as resolving leaves it: "HP" fails even
    // though HP is declared, because it is compared with "hp". A handle declared under another
    // kind is pointed out with the place to import it from, and a kind with nothing declared
    // leaves out the list in brackets.
    const Case cases[] = {
        {InteropKind::State, "HP",
         "tarvex://o/p declares no state handle named HP (declared: HP, mana)"},
        {InteropKind::State, "died",
         "tarvex://o/p declares no state handle named died — it is "
         "declared as a event handle; import it from tarvex:events/…"},
        {InteropKind::Procedures, "heal", "tarvex://o/p declares no procedure handle named heal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        auto code = consumer_module_code("tarvex://o/p", c.kind, handles, c.requested);
        // The assert guards the next line, as the error may be read just when there is no code.
        ASSERT_FALSE(code);
        EXPECT_EQ(code.error(), c.expected);
    }
}

} // namespace
} // namespace tarvex_script::module_loader
