/*
 * Runs the declaration generator on small in-memory packages and compares the files and
 * diagnostics it returns. One-off calls to generate_declarations are checked first, then a
 * WarmDeclarationGenerator that serves several runs and must give the same results without leaking
 * one run into the next. Some tests move TMPDIR to a folder of their own, so that whatever the
 * generator leaves on disk can be seen by looking there.
 */
#include "script_runtime/declaration_generator.hpp"

#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace tarvex_script::script_runtime {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// Matches a fragment, so a test does not depend on the rest of a message or on how many others
// come with it.
bool has_diagnostic_containing(const GeneratedDeclarations& generated, std::string_view text) {
    return std::ranges::any_of(generated.diagnostics, [&](const std::string& diagnostic) {
        return diagnostic.find(text) != std::string::npos;
    });
}

// Points the system's temporary folder at a test folder for the test's life.
class TemporaryFolderOverride {
public:
    explicit TemporaryFolderOverride(const std::filesystem::path& folder) {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid once the variable changes.
        if (const char* old = std::getenv("TMPDIR")) previous_ = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderOverride() {
        if (previous_) {
            setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            // A variable that was unset is removed again; an empty TMPDIR would be a different
            // state.
            unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> previous_;
};

// One compilation covers the package shapes publishing meets, so the compiler loads once.
TEST(DeclarationGenerator, EmitsDeclarationsOfAPackageInMemory) {
    tarvex_testing::TempDir temporary;
    // Declared after the folder and so destroyed before it: TMPDIR is restored while the folder it
    // names still exists.
    TemporaryFolderOverride override_tmp(temporary.path());
    const SourceFiles sources = {
        {"index.ts", "import { twice } from './src/math.ts';\n"
                     "import config from './config.json';\n"
                     "export { panel } from './ui/panel.tsx';\n"
                     "export const answer = twice(config.base);\n"},
        {"src/math.ts", "export function twice(value: number): number { return value * 2; }\n"},
        {"config.json", "{\"base\": 21}"},
        {"ui/panel.tsx", "export const panel = () => <box title=\"status\" />;\n"},
        {"broken.ts", "export const count: number = 'not a number';\n"
                      "import { gone } from './elsewhere.ts';\n"
                      "export const again = gone;\n"},
        {"api.d.ts", "export declare const fromSources: string;\n"},
    };
    const SourceFiles extra_files = {
        {"api.d.ts", "export declare const fromExtras: number;\n"},
        {"tarvex-core.d.ts", "export declare function send(text: string): void;\n"},
    };

    auto generated = generate_declarations(sources, extra_files);
    ASSERT_THAT(generated, IsOk());

    EXPECT_EQ(generated->files.at("src/math.d.ts"),
              "export declare function twice(value: number): number;\n");
    // The import of twice and config is gone since no declaration needs it, and answer gets its
    // type from the return type of twice. The re-export keeps its .tsx specifier as written.
    EXPECT_EQ(generated->files.at("index.d.ts"), "export { panel } from './ui/panel.tsx';\n"
                                                 "export declare const answer: number;\n");
    EXPECT_TRUE(generated->files.contains("ui/panel.d.ts"));
    // Type errors do not fail the call: broken.ts still gets a declaration file, and its faults
    // arrive as the diagnostics checked below.
    EXPECT_TRUE(generated->files.contains("broken.d.ts"));
    EXPECT_FALSE(generated->files.contains("config.d.ts"));
    EXPECT_FALSE(generated->files.contains("config.json"));
    // Names come back relative to the package, in the form the sources were given.
    for (const auto& [name, text] : generated->files) {
        EXPECT_FALSE(name.starts_with('/')) << name;
    }
    // The JSX runtime is imported from the widgets module, which only the session provides.
    EXPECT_TRUE(has_diagnostic_containing(*generated, "tarvex:widgets/jsx-runtime"));
    EXPECT_TRUE(
        has_diagnostic_containing(*generated, "Type 'string' is not assignable to type 'number'."));
    // Only the given files exist for the compiler: no disk, no network.
    EXPECT_TRUE(has_diagnostic_containing(*generated, "'./elsewhere.ts'"));
    // The private folder the runtime used is gone.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

// The two texts differ in the type of kind, so the emitted type tells which was compiled: number
// means the extra file won.
TEST(DeclarationGenerator, AnExtraFileReplacesTheSourceOfTheSameName) {
    auto generated =
        generate_declarations({{"values.ts", "export const kind: string = 'source';\n"}},
                              {{"values.ts", "export const kind: number = 1;\n"}});
    ASSERT_THAT(generated, IsOk());
    EXPECT_EQ(generated->files.at("values.d.ts"), "export declare const kind: number;\n");
}

TEST(DeclarationGenerator, NoSourcesGiveNoFilesAndTextThatIsNotUtf8IsRefused) {
    auto empty = generate_declarations({}, {});
    ASSERT_THAT(empty, IsOk());
    EXPECT_TRUE(empty->files.empty());

    // The byte 0xff occurs nowhere in valid UTF-8. The whole call fails and the error names the
    // file, unlike a type error, which is only a diagnostic.
    EXPECT_THAT(generate_declarations({{"bad.ts", "export const a = '\xff';"}}, {}),
                HasError("serialize dts generator input: bad.ts is not UTF-8 text"));
}

// Runs on one kept compiler give what a compiler of their own gives, each from its own files:
// a changed text is parsed again and a file no longer given is not emitted.
TEST(WarmDeclarationGenerator, EachRunSeesOnlyItsOwnFiles) {
    tarvex_testing::TempDir temporary;
    TemporaryFolderOverride override_tmp(temporary.path());
    {
        WarmDeclarationGenerator generator;
        generator.warm_up();
        const SourceFiles first = {
            {"a.ts", "export const a: number = 1;\n"},
            {"b.ts", "import { a } from './a.ts';\nexport const b = a + 1;\n"},
        };
        auto warm = generator.generate(first, {});
        ASSERT_THAT(warm, IsOk());
        // Compares the entire result with that of a fresh compiler, diagnostics included if there
        // are any.
        EXPECT_EQ(*warm, generate_declarations(first, {}).value());
        EXPECT_EQ(warm->files.at("b.d.ts"), "export declare const b: number;\n");

        // Reuses the name a.ts with another type and leaves out b.ts. A stale parse would still
        // declare a as number, and a stale file list would still emit b.d.ts.
        const SourceFiles second = {{"a.ts", "export const a: string = 'one';\n"}};
        auto again = generator.generate(second, {{"c.ts", "export const c: boolean = true;\n"}});
        ASSERT_THAT(again, IsOk());
        EXPECT_EQ(again->files.at("a.d.ts"), "export declare const a: string;\n");
        EXPECT_EQ(again->files.at("c.d.ts"), "export declare const c: boolean;\n");
        EXPECT_FALSE(again->files.contains("b.d.ts"));
        EXPECT_TRUE(again->diagnostics.empty());

        // A refused input must leave the generator usable, which the runs after it show.
        EXPECT_THAT(generator.generate({{"bad.ts", "export const a = '\xff';"}}, {}),
                    HasError("serialize dts generator input: bad.ts is not UTF-8 text"));
        // The type error of one run is not carried into the next.
        auto broken = generator.generate({{"a.ts", "export const a: number = 'x';\n"}}, {});
        ASSERT_THAT(broken, IsOk());
        EXPECT_FALSE(broken->diagnostics.empty());
        auto clean = generator.generate(second, {});
        ASSERT_THAT(clean, IsOk());
        EXPECT_TRUE(clean->diagnostics.empty());
        // While the generator lives its runtime keeps files in the temporary folder, so the
        // emptiness checked after this scope comes from its destruction.
        EXPECT_FALSE(std::filesystem::is_empty(temporary.path()));
    }
    // The kept runtime's folder goes with the generator.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

} // namespace
} // namespace tarvex_script::script_runtime
