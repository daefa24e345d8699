/*
 * Checks the modules generated for consumers of another package's state, events and procedures. A
 * load fetches the producer through the provider, reads the handles its entry module declares, and
 * gives back JavaScript that binds them by name. The tests compare that code, or the error line,
 * as a single string from `load_text`. The provider's log then shows how the producers were asked
 * for.
 */
#include "module_loader/interop_modules.hpp"

#include "fake_provider.hpp"
#include "load_text.hpp"
#include "module_loader/script_module_loader.hpp"
#include "tooling_suite.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvex_script::module_loader {
namespace {

using package_provider::ProvidedPackage;
using testing::FakeProvider;
using testing::load_text;

// Three producers cover the outcomes: kit has usable handles, broken an entry that does not parse,
// and headless no entry module at all. The packages are added after `loader_` is built, which
// works because the loader shares the provider and asks it at load time. `home_` and `provider_`
// must stay declared before `loader_`, whose initialiser reads them.
class PackageConsumerTest : public testing::ToolingSuite {
protected:
    PackageConsumerTest() {
        ProvidedPackage kit{.owner = "alice", .name = "kit", .version = "1.2.0"};
        kit.modules = {
            {"lib.ts", "export const unrelated = 1;\n"},
            {"index.ts", "import { createState, createEvent } from \"tarvex:core\";\n"
                         "export const HP = createState<number>();\n"
                         "export const mana = createState();\n"
                         "export const died = createEvent();\n"
                         "export const hp = createState();\n"},
        };
        provider_->add(std::move(kit));
        ProvidedPackage broken{.owner = "carol", .name = "broken", .version = "1.0.0"};
        broken.modules = {{"index.ts", "export const = ;"}};
        provider_->add(std::move(broken));
        ProvidedPackage headless{.owner = "dave", .name = "headless", .version = "2.0.0"};
        headless.modules = {{"lib.ts", ""}};
        provider_->add(std::move(headless));
    }

    tarvex_testing::TempDir home_;
    std::shared_ptr<FakeProvider> provider_ = std::make_shared<FakeProvider>();
    ScriptModuleLoader loader_{
        {.base_dir = home_.path(), .package_provider = provider_, .tooling = tooling_}};
};

TEST_F(PackageConsumerTest, BindsTheHandlesThePackagesEntryModuleDeclares) {
    const std::string first_line =
        "js: const __c = globalThis.__tarvex_interop_consumer(\"tarvex://alice/kit\");\n";
    // A handle is exported under its declared name and also in lower case. For `mana` the two are
    // the same, so it gets one export line; a second would be a duplicate export.
    const std::string hp = "const __h0 = __c.state(\"HP\");\nexport { __h0 as \"HP\" };\n"
                           "export { __h0 as \"hp\" };\n";
    struct Case {
        std::string url;
        std::string expected;
    };
    // kit declares both HP and hp, and the first one wins, so a single state is bound for them.
    // `?h=` selects by the lower-case name: hp finds HP and becomes the default export, while HP
    // itself is refused. A kind with no handles gives a module with just the consumer line, not an
    // error.
    const Case cases[] = {
        {"tarvex-state:///pkg/alice/kit",
         first_line + hp + "const __h1 = __c.state(\"mana\");\nexport { __h1 as \"mana\" };\n"},
        {"tarvex-state:///pkg/alice/kit?h=hp", first_line + hp + "export default __h0;\n"},
        {"tarvex-events:///pkg/alice/kit",
         first_line + "const __h0 = __c.event(\"died\");\nexport { __h0 as \"died\" };\n"},
        {"tarvex-procedures:///pkg/alice/kit", first_line},
        {"tarvex-state:///pkg/alice/kit?h=HP",
         "error: tarvex://alice/kit declares no state handle named HP (declared: HP, mana)"},
        {"tarvex-state:///pkg/alice/kit?h=died",
         "error: tarvex://alice/kit declares no state handle named died — it is declared as a "
         "event handle; import it from tarvex:events/…"},
        {"tarvex-events:///pkg/carol/lib",
         "error: cannot consume tarvex:events/carol/lib: the producer package could not be "
         "fetched (package not found: tarvex://carol/lib)"},
        {"tarvex-events:///pkg/dave/headless",
         "error: cannot consume tarvex:events/dave/headless: package not found: package "
         "headless has no module for <entry>"},
        {"tarvex-state:///pkg/carol/broken",
         "error: cannot consume tarvex:state/carol/broken: its entry module failed to parse: "
         "tarvex-pkg:///carol/broken/1.0.0/index.ts:1:14 - error TS1134: Variable declaration "
         "expected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(load_text(loader_, c.url), c.expected);
    }
    // The producer is fetched to be read, never selected or locked on a consumer's account.
    for (const FakeProvider::Resolve& resolve : provider_->resolves) {
        EXPECT_FALSE(resolve.recorded) << resolve.package.owner << "/" << resolve.package.name;
    }
    // One resolve per load, including those that end in an error, so nothing is answered from an
    // earlier load.
    EXPECT_EQ(provider_->resolves.size(), std::size(cases));
}

// Reading a producer's handles means parsing its source, hence the error. The host url needs no
// source and still gives its binding from the same loader.
TEST_F(PackageConsumerTest, WithoutToolingAPackagesHandlesCannotBeRead) {
    ScriptModuleLoader bare({.base_dir = home_.path(), .package_provider = provider_});
    EXPECT_EQ(load_text(bare, "tarvex-state:///pkg/alice/kit"),
              "error: cannot consume tarvex:state/alice/kit: this runtime has no typescript "
              "tooling");
    EXPECT_EQ(load_text(bare, "tarvex-events:///host/sys?h=send"),
              "js: const __c = globalThis.__tarvex_interop_consumer(\"sys\");\n"
              "const __h2 = __c.event(\"send\");\nexport { __h2 as \"send\" };\n"
              "export default __h2;\n");
}

} // namespace
} // namespace tarvex_script::module_loader
