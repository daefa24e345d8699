/*
 * Checks which interop handles a scan finds in a module's source text, and what it reports about
 * them. Each test feeds small modules through `scan`, which runs the asynchronous scanner to its
 * end, and most compare the result as the lines made by `describe`. That flat form covers kind,
 * name, binding, export state, types, docs, duplicates and warnings at once, so an unexpected
 * extra handle or warning fails a case as surely as a missing one. The last test looks at the
 * failure value instead.
 */
#include "interop/interop_scan.hpp"

#include "run_task.hpp"
#include "tooling_suite.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarvex_script::interop {
namespace {

// Static access to `tooling_` lets `scan` be a static helper; the tooling is shared and not built
// anew for each scan.
class InteropScanTest : public testing::ToolingSuite {
protected:
    static std::expected<InteropScan, InteropParseFailure>
    scan(std::string source, std::string specifier = "tarvex-pkg:///o/p/1.0.0/index.ts") {
        auto scanned = testing::run_task(
            scan_interop_declarations(tooling_, std::move(specifier), std::move(source)));
        // The outer result says whether the task ended, the inner one whether the text parsed.
        // Folding the first into an `InteropParseFailure` lets tests check a single result; its
        // message "no answer" tells the two apart.
        if (!scanned) return std::unexpected(InteropParseFailure{"", "no answer", ""});
        return std::move(*scanned);
    }
};

// One line per handle ("state hp=vitals exported alias=Vitals payload=... doc=..."), then the
// duplicates and each warning.
std::vector<std::string> describe(const InteropScan& scan) {
    // Indexed by the numeric value of the handle's kind, so the order here must follow the enum's.
    constexpr std::string_view kKinds[] = {"state", "event", "procedure"};
    std::vector<std::string> lines;
    for (const InteropHandleDecl& h : scan.handles) {
        std::string line =
            fmt::format("{} {}={}", kKinds[static_cast<int>(h.kind)], h.name, h.binding);
        if (h.exported) line += " exported";
        if (h.type_alias) line += " alias=" + *h.type_alias;
        if (h.payload_type) line += " payload=" + *h.payload_type;
        if (h.payload_type_export) line += " payload_export=" + *h.payload_type_export;
        if (h.doc) line += " doc=" + *h.doc;
        lines.push_back(std::move(line));
    }
    if (!scan.duplicates.empty()) {
        lines.push_back(fmt::format("duplicates: {}", fmt::join(scan.duplicates, ", ")));
    }
    for (const std::string& warning : scan.warnings)
        lines.push_back("warning: " + warning);
    return lines;
}

constexpr std::string_view kImport =
    "import { createState, createEvent, createProcedure, createDerived } from \"tarvex:core\";\n";

// Recognition follows the import binding, not the spelling of the call. In the renamed case
// `createState` is the local name of the imported `createEvent`, so calling it declares an event.
TEST_F(InteropScanTest, FindsTopLevelFactoryCallsOfImportedFactoriesOnly) {
    struct Case {
        std::string_view name;
        std::string source;
        std::vector<std::string> expected;
    };
    // A `std::string`, because a `string_view` cannot begin a chain of `+` with literals.
    const std::string plain = std::string(kImport);
    // In the first case the name comes from the string literal when there is one, so `died` is
    // named Died. Otherwise it is the binding's name, which also holds for a template literal
    // (`later`, not tpl) and for a first argument that is no string. A derived value is listed as
    // a state.
    const Case cases[] = {
        {"every factory, explicit and implicit names",
         plain + "export const vitals = createState();\n"
                 "export const died = createEvent(\"Died\");\n"
                 "export const heal = createProcedure((n: number) => n);\n"
                 "export const hpPct = createDerived(vitals, v => v);\n"
                 "let later = createState(`tpl`);\n",
         {"state vitals=vitals exported", "event Died=died exported",
          "procedure heal=heal exported", "state hpPct=hpPct exported", "state later=later"}},
        {"nested declarations and bare calls declare nothing",
         plain + "function f() { const a = createState(); }\n"
                 "{ const b = createState(); }\n"
                 "class C { c = createState(); }\n"
                 "export default createState();\n"
                 "createEvent();\n"
                 "const { d } = createState();\n"
                 "const e = (createState());\n",
         {}},
        {"a renamed import counts, under its local name",
         "import { createState as cs, createEvent as createState } from \"tarvex:core\";\n"
         "export const hp = cs();\nexport const ev = createState();\n",
         {"state hp=hp exported", "event ev=ev exported"}},
        {"namespace, default and type-only imports recognise nothing",
         "import * as core from \"tarvex:core\";\nimport api from \"tarvex:core\";\n"
         "import type { createEvent } from \"tarvex:core\";\n"
         "import { type createProcedure } from \"tarvex:core\";\n"
         "export const a = core.createState();\nexport const b = api();\n"
         "export const c = createEvent();\nexport const d = createProcedure();\n",
         {}},
        {"another module text, even in other letter case",
         "import { createState } from \"Tarvex:core\";\nexport const a = createState();\n",
         {}},
        {"a module without the import", "export const a = createState();\n", {}},
        {"a script", "var createState = f;\nvar a = createState();\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scanned = scan(c.source);
        // A fatal assertion leaves the whole test, so cases after a failed parse do not run; the
        // trace names the one that stopped it.
        ASSERT_TRUE(scanned) << scanned.error().message;
        EXPECT_EQ(describe(*scanned), c.expected);
    }
}

// Payload types are resolved one step: a name declared in the module gives its declaration's text,
// while `Array<Room>` and `number` stay as written. `payload_export` appears for `Room`, which is
// exported, and not for `Prompt`, which is not.
TEST_F(InteropScanTest, ReadsPayloadTypesAliasesAndDocComments) {
    // The byte order mark and the non-ASCII characters make byte offsets differ from character
    // offsets: the emoji is four bytes in UTF-8 but two UTF-16 units. Text cut out at unconverted
    // positions would come out shifted. The comments pin what counts as a doc: neither a plain
    // block, nor one trailing on the previous statement's line, nor a doc block followed by a line
    // comment is taken.
    const std::string source =
        "\xEF\xBB\xBF// \xC3\xBC line comment, not a doc\n" + std::string(kImport) +
        "interface Prompt { hp: number; t\xC3\xA9xt: string }\n"
        "export type Room = { id: string };\n"
        "/** The prompt, \xF0\x9F\x8E\x89. */\n"
        "export const prompt = createState<Prompt>();\n"
        "export type PromptHandle = typeof prompt;\n"
        "/* plain block */\n"
        "export const room = createEvent<Room>(); /** trailing, not leading */\n"
        "/** first */ // last\n"
        "export const list = createState<Array<Room>>();\n"
        "export const counter = createState<number>();\n";
    auto scanned = scan(source);
    ASSERT_TRUE(scanned) << scanned.error().message;
    const std::vector<std::string> expected = {
        "state prompt=prompt exported alias=PromptHandle payload=interface Prompt { hp: number; "
        "t\xC3\xA9xt: string } doc=/** The prompt, \xF0\x9F\x8E\x89. */",
        "event room=room exported payload=export type Room = { id: string }; "
        "payload_export=Room",
        "state list=list exported payload=Array<Room>",
        "state counter=counter exported payload=number",
    };
    EXPECT_EQ(describe(*scanned), expected);
}

// Warnings do not stop a scan: the handles are still listed beside them. Repeated names, by
// contrast, lose their later declarations and appear under duplicates.
TEST_F(InteropScanTest, WarnsAboutExportSpellingsAndDropsRepeatedNames) {
    struct Case {
        std::string_view name;
        std::string source;
        std::vector<std::string> expected;
    };
    const std::string plain = std::string(kImport);
    // The ending shared by the warnings for a differing explicit name and for a default export.
    const std::string must_match = " — the export spelling must match the handle's name (rename "
                                   "the binding, or pass the name explicitly to pin the identity)";
    // Exporting `mp as MP` differs in case alone, which gives neither an exported handle nor a
    // warning. In the co-declared case `limit` brings the warning on hp and mp, while the
    // statement declaring a and b holds handles only and passes. Names repeat per kind and without
    // regard to case: Hp stays, hp and the explicit "HP" are dropped and reported once, and the
    // event HP is unaffected.
    const Case cases[] = {
        {"an explicit name unlike the export",
         plain + "export const thisStateIsCalled_promptState = createState(\"promptState\");\n",
         {"state promptState=thisStateIsCalled_promptState exported",
          "warning: interop handle \"promptState\" is exported as "
          "\"thisStateIsCalled_promptState\"" +
              must_match}},
        {"exported later under its own name, or in other case",
         plain + "const hp = createState();\nconst mp = createState();\n"
                 "export { hp, mp as MP };\n",
         {"state hp=hp exported", "state mp=mp"}},
        {"exported only as default",
         plain + "const hp = createState();\nexport default hp;\n",
         {"state hp=hp", "warning: interop handle \"hp\" is exported as \"default\"" + must_match}},
        {"exported under two names",
         plain + "export const hp = createState();\nexport { hp as health };\n",
         {"state hp=hp exported", "warning: interop handle \"hp\" is exported under more than "
                                  "one name (hp, health) — one export spelling per handle"}},
        {"co-declared with a plain export",
         plain + "export const hp = createState(), limit = 5, mp = createState();\n"
                 "export const a = createState(), b = createEvent();\n",
         {"state hp=hp exported", "state mp=mp exported", "state a=a exported",
          "event b=b exported",
          "warning: interop handle(s) \"hp\", \"mp\" are co-declared with non-handle exports in "
          "one `export const` statement — declare handles in their own statement (a "
          "code-imported copy loses the whole statement's export-ness)"}},
        {"repeated names per kind",
         plain + "export const Hp = createState();\nexport const hp = createState();\n"
                 "export const HP = createEvent();\nconst again = createState(\"HP\");\n",
         {"state Hp=Hp exported", "event HP=HP exported", "duplicates: hp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scanned = scan(c.source);
        ASSERT_TRUE(scanned) << scanned.error().message;
        EXPECT_EQ(describe(*scanned), c.expected);
    }
}

// The failure carries the module's specifier and its complete source, so a caller can report it
// without keeping either.
TEST_F(InteropScanTest, ATextThatDoesNotParseIsAFailureNamingTheModule) {
    const std::string source = std::string(kImport) + "export const = createState(;\n";
    auto scanned = scan(source, "tarvex-pkg:///o/p/1.0.0/index.ts");
    ASSERT_FALSE(scanned);
    EXPECT_EQ(scanned.error().specifier, "tarvex-pkg:///o/p/1.0.0/index.ts");
    EXPECT_EQ(scanned.error().source, source);
    EXPECT_TRUE(scanned.error().message.starts_with("tarvex-pkg:///o/p/1.0.0/index.ts:2:"))
        << scanned.error().message;

    // A name without a dialect is read as TypeScript, where JSX does not parse.
    const std::string jsx = "export const a = <b>hi</b>;\n";
    // The extension picks the dialect: the same text parses as .js and as .tsx.
    EXPECT_TRUE(scan(jsx, "tarvex-pkg:///o/p/1.0.0/main.js"));
    EXPECT_TRUE(scan(jsx, "tarvex-pkg:///o/p/1.0.0/main.tsx"));
    EXPECT_FALSE(scan(jsx, "tarvex-pkg:///o/p/1.0.0/main"));
}

} // namespace
} // namespace tarvex_script::interop
