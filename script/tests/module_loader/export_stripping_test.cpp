/*
 * Checks the rewrite that takes `export` away from interop handles when a package is loaded as a
 * code-imported copy. `stripped` runs it on text from alice/kit, whose standing as a copy or a
 * home instance depends on what the provider was last told. The tests compare whole texts, since
 * the rewrite must keep line numbers, and then read the provider's record of code imports.
 */
#include "module_loader/export_stripping.hpp"

#include "fake_provider.hpp"
#include "modules/transpile_load.hpp"
#include "run_task.hpp"
#include "tooling_suite.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_script::module_loader {
namespace {

using testing::FakeProvider;

// The provider counts every package as at home until told its home instances; here another
// package is, so alice/kit loads as a code-imported copy.
class ExportStrippingTest : public testing::ToolingSuite {
protected:
    ExportStrippingTest() { provider_->set_home_instances({{.owner = "bob", .name = "other"}}); }

    // `entry` says whether the text is the package's entry module; with false it comes back
    // unchanged.
    std::string stripped(const std::string& source, bool entry = true) {
        return testing::run_task(strip_interop_exports(provider_, kit_,
                                                       "tarvex-pkg:///alice/kit/1.0.0/index.ts",
                                                       source, entry, tooling_))
            .value_or("<no answer>");
    }

    std::shared_ptr<FakeProvider> provider_ = std::make_shared<FakeProvider>();
    PackageRef kit_{.owner = "alice", .name = "kit"};
};

constexpr std::string_view kImport = "import { createState, createEvent } from \"tarvex:core\";\n";

// Removed text turns into spaces and a shortened export list gets its line breaks back, so
// positions in later lines still match the source.
TEST_F(ExportStrippingTest, TakesHandleExportsAwayKeepingEveryLineInPlace) {
    struct Case {
        std::string body;
        std::string expected;
    };
    // `export ` becomes seven spaces, and `other` loses its export along with `hp` because they
    // share a statement. The list spread over four lines shrinks to one, followed by three added
    // breaks, so `z;` stays on the same line. In the é case fifteen characters give fifteen
    // spaces, although é takes two bytes.
    const Case cases[] = {
        {"export const hp = createState<number>();\n",
         "       const hp = createState<number>();\n"},
        {"export let hp = createState(), other = 1;\n",
         "       let hp = createState(), other = 1;\n"},
        {"const hp = createState();\nconst x = 1;\nexport { hp, x as y };\n",
         "const hp = createState();\nconst x = 1;\nexport { x as y };\n"},
        {"const hp = createState();\nconst x = 1;\nexport {\r\n  hp,\r\n  x as y,\r\n};\nz;\n",
         "const hp = createState();\nconst x = 1;\nexport { x as y };\n\n\n\nz;\n"},
        {"const hp = createState();\nexport { hp };\n", "const hp = createState();\n\n"},
        {"const hp = createState();\nexport { hp as default };\n", "const hp = createState();\n\n"},
        {"const hp = createState();\nexport default hp;\n",
         "const hp = createState();\n                  \n"},
        {"export /* é */ const hp = createState();\nnext;\n",
         "               const hp = createState();\nnext;\n"},
        {"export { hp } from './other.ts';\nexport * from './more.ts';\n",
         "export { hp } from './other.ts';\nexport * from './more.ts';\n"},
        {"const hp = createState();\nexport const x = 1;\n",
         "const hp = createState();\nexport const x = 1;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(stripped(std::string(kImport) + c.body), std::string(kImport) + c.expected);
    }
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(stripped(bom + std::string(kImport) + "export const ev = createEvent();\n"),
              bom + std::string(kImport) + "       const ev = createEvent();\n");
    // Many strips of one package leave a single entry.
    EXPECT_EQ(provider_->package_code_imports(), std::vector<PackageRef>{kit_});
}

TEST_F(ExportStrippingTest, LeavesTheHomeInstanceOtherModulesAndUnparsableTextAlone) {
    const std::string source = std::string(kImport) + "export const hp = createState();\n";
    EXPECT_EQ(stripped(source, false), source);
    EXPECT_EQ(stripped(std::string(kImport) + "export const = ;"),
              std::string(kImport) + "export const = ;");
    // Checked before kit becomes a home instance, so this covers the non-entry and unparsable
    // texts by themselves.
    EXPECT_TRUE(provider_->package_code_imports().empty());
    provider_->set_home_instances({kit_});
    EXPECT_EQ(stripped(source), source);
    EXPECT_TRUE(provider_->package_code_imports().empty());
}

TEST(BlankSourceRange, KeepsLineBreaksAndGivesOneSpacePerCharacter) {
    // The line break survives as CR LF, and c, é and € give three spaces for their six bytes.
    EXPECT_EQ(blank_source_range("ab\r\nc\xC3\xA9\xE2\x82\xAC"), "  \r\n   ");
}

} // namespace
} // namespace tarvex_script::module_loader
