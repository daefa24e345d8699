/*
 * Tests the tooling that transpiles and parses TypeScript in the background, from single requests
 * to its caches and its shutdown. Requests return futures or call back, and a helper with a
 * deadline waits for the futures. Transpiled code is judged by its text, by its source map, or by
 * running it in a separate V8 isolate whose one resolvable import is a JSX stub. Most tests share
 * one tooling, so its counters and cached results carry over from test to test. Cache and shutdown
 * tests start their own in a temporary folder, because they depend on when a tooling starts and
 * ends.
 */
#include "typescript/tooling.hpp"

#include "embedded/embedded_file.hpp"
#include "polyfill/polyfill.hpp"
#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"
#include "typescript/code_cache.hpp"
#include "v8_process/v8_platform.hpp"

#include <gtest/gtest.h>
#include <v8.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_jsrt::typescript {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// Applies to each wait separately. It is long because the first request may have to load the whole
// compiler.
constexpr std::chrono::seconds kDeadline{60};

// A request that is never answered turns into an ordinary error result here, so the test fails
// with a message instead of hanging.
template <typename T> Result<T> await(std::future<Result<T>> future) {
    if (future.wait_for(kDeadline) != std::future_status::ready) {
        return std::unexpected(Error("no answer before the deadline"));
    }
    return future.get();
}

// The media type is left empty, so the extension of `file_name` decides how the source is treated.
TranspileRequest transpile_request(std::string file_name, std::string source,
                                   SourceMapMode maps = SourceMapMode::Separate) {
    return {.file_name = std::move(file_name),
            .source = std::move(source),
            .media_type = std::nullopt,
            .source_maps = maps};
}

ParseRequest parse_request(std::string file_name, std::string source) {
    return {.file_name = std::move(file_name), .source = std::move(source), .media_type = {}};
}

// EXPECT_THAT records a failure without leaving the function, so a failed start returns null.
// Callers must check the pointer before using it.
std::unique_ptr<Tooling> start_tooling(const std::filesystem::path& cache_folder) {
    auto tooling = Tooling::start({.cache_folder = cache_folder});
    EXPECT_THAT(tooling, IsOk());
    return tooling ? std::move(*tooling) : nullptr;
}

// Binary mode keeps the bytes of a cache file as they are. A file that cannot be opened reads as
// empty.
std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::filesystem::path& file, std::string_view bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a tooling opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs ES modules in an isolate of the test's own, polyfilled as runtimes are. The JSX runtime
// import is served by a stub that records what JSX built.
class ModuleRunner {
public:
    // The platform must be set up before any isolate is made. If there is no polyfilled snapshot
    // the isolate starts from V8's default, and code that leans on polyfills would then fail when
    // it runs.
    ModuleRunner() : allocator_(v8::ArrayBuffer::Allocator::NewDefaultAllocator()) {
        v8_process::initialize_v8_platform();
        v8::Isolate::CreateParams params;
        params.array_buffer_allocator = allocator_.get();
        params.snapshot_blob = polyfill::polyfilled_snapshot().value_or(nullptr);
        isolate_ = v8::Isolate::New(params);
    }
    // The isolate is disposed of here in the body, before the members are destroyed, because it
    // still uses the allocator until then.
    ~ModuleRunner() { isolate_->Dispose(); }
    ModuleRunner(const ModuleRunner&) = delete;
    ModuleRunner& operator=(const ModuleRunner&) = delete;

    // The module's `result` export as text, or "threw: <exception>".
    std::string result_of(const std::string& code) {
        v8::Isolate::Scope isolate_scope(isolate_);
        v8::HandleScope handle_scope(isolate_);
        // Each call gets a fresh context, so globals set by one module cannot affect the next.
        v8::Local<v8::Context> context = v8::Context::New(isolate_);
        v8::Context::Scope context_scope(context);
        // Declared before the first compile so that it catches syntax errors, failed imports and
        // errors in converting values alike.
        v8::TryCatch try_catch(isolate_);

        v8::Local<v8::Module> runtime;
        if (!compile("tarvex-widgets:///jsx-runtime",
                     "export function jsx(type, props) { return { type, props }; }\n"
                     "export const jsxs = jsx;\nexport const Fragment = 'fragment';\n")
                 .ToLocal(&runtime)) {
            return "cannot compile the jsx runtime stub";
        }
        v8::Global<v8::Module> runtime_global(isolate_, runtime);
        // `resolve` is a static callback with no access to the runner, so it finds the stub
        // through this static pointer. It must be set before the module is instantiated, which is
        // when imports are resolved. As it is shared by all runners, only one may be in this
        // method at a time.
        jsx_runtime_ = &runtime_global;
        v8::Local<v8::Module> main;
        v8::Local<v8::Value> completion;
        // The steps depend on each other in this order, and the first to fail skips the rest. Its
        // exception is then waiting in `try_catch`.
        if (!compile("file:///main.js", code).ToLocal(&main) ||
            !main->InstantiateModule(context, &ModuleRunner::resolve).FromMaybe(false) ||
            !main->Evaluate(context).ToLocal(&completion)) {
            return "threw: " + text(try_catch.Exception());
        }
        jsx_runtime_ = nullptr;
        // Evaluating a module yields a promise. An exception thrown by the module's own code
        // therefore arrives as a rejection, not through `try_catch`.
        if (completion.As<v8::Promise>()->State() != v8::Promise::kFulfilled) {
            return "threw: " + text(completion.As<v8::Promise>()->Result());
        }
        v8::Local<v8::Value> result;
        if (!main->GetModuleNamespace()
                 .As<v8::Object>()
                 ->Get(context, v8::String::NewFromUtf8Literal(isolate_, "result"))
                 .ToLocal(&result)) {
            return "no result export";
        }
        return text(result);
    }

private:
    v8::MaybeLocal<v8::Module> compile(const char* name, const std::string& code) {
        // The last argument marks the source as a module, which CompileModule requires.
        v8::ScriptOrigin origin(isolate_, v8::String::NewFromUtf8(isolate_, name).ToLocalChecked(),
                                0, 0, false, -1, v8::Local<v8::Value>(), false, false, true);
        v8::ScriptCompiler::Source source(
            v8::String::NewFromUtf8(isolate_, code.c_str()).ToLocalChecked(), origin);
        return v8::ScriptCompiler::CompileModule(isolate_, &source);
    }

    std::string text(v8::Local<v8::Value> value) {
        v8::String::Utf8Value utf8(isolate_, value);
        // The conversion gives null when the value cannot be turned into a string, for instance
        // because its toString throws.
        return *utf8 ? *utf8 : "?";
    }

    // V8 10.2's resolve callback carries no user data.
    static inline v8::Global<v8::Module>* jsx_runtime_ = nullptr;

    static v8::MaybeLocal<v8::Module> resolve(v8::Local<v8::Context> context,
                                              v8::Local<v8::String> specifier,
                                              v8::Local<v8::FixedArray>, v8::Local<v8::Module>) {
        v8::Isolate* isolate = context->GetIsolate();
        // Any specifier but the JSX runtime is refused. A type-only import that survived
        // transpiling would thus fail the test that runs the code.
        if (std::string(*v8::String::Utf8Value(isolate, specifier)) !=
                "tarvex:widgets/jsx-runtime" ||
            jsx_runtime_ == nullptr) {
            isolate->ThrowException(
                v8::Exception::Error(v8::String::NewFromUtf8Literal(isolate, "unexpected import")));
            // An empty result has to go with a pending exception; V8 then gives up the
            // instantiation.
            return {};
        }
        return jsx_runtime_->Get(isolate);
    }

    std::unique_ptr<v8::ArrayBuffer::Allocator> allocator_;
    v8::Isolate* isolate_ = nullptr;
};

// One source map segment: generated column, then the original line and column.
struct Mapping {
    // All four numbers count from zero, as they do in the map, while the diagnostics tested below
    // count lines and columns from one.
    int generated_line;
    int generated_column;
    int original_line;
    int original_column;
};

// Decodes a version 3 source map's base64 VLQ "mappings" field (one source, no names).
std::vector<Mapping> decode_mappings(std::string_view map_json) {
    const std::string_view key = R"("mappings":")";
    // The key is matched as written, without a space after the colon. Neither base64 digits nor
    // the separators contain a quote, so the next quote ends the field.
    const std::size_t begin = map_json.find(key) + key.size();
    const std::string_view mappings = map_json.substr(begin, map_json.find('"', begin) - begin);
    constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<Mapping> decoded;
    // Every number in a segment is a difference from the one before it. The running totals are
    // kept here across segments and lines.
    std::array<int, 4> previous{}; // column, source, line, original column
    int line = 0;
    std::vector<int> fields;
    int value = 0;
    int shift = 0;
    const auto end_segment = [&] {
        // A segment with a single number covers output that comes from no source: it moves the
        // column and yields no mapping. An empty segment, as between two semicolons, changes
        // nothing.
        if (fields.size() >= 4) {
            for (std::size_t i = 0; i < 4; ++i)
                previous[i] += fields[i];
            decoded.push_back({line, previous[0], previous[2], previous[3]});
        } else if (!fields.empty()) {
            previous[0] += fields[0];
        }
        fields.clear();
    };
    for (char c : mappings) {
        if (c == ',' || c == ';') {
            end_segment();
            if (c == ';') {
                ++line;
                // Only the generated column starts again on a new line. The source, original line
                // and original column keep counting from the previous segment.
                previous[0] = 0;
            }
            continue;
        }
        const int digit = static_cast<int>(kDigits.find(c));
        // Each digit carries five bits of the number, lowest first, and 32 is the sign that
        // another digit follows. In 'gB', 'g' is 32, which adds 0 and continues, and 'B' is 1,
        // which adds 1 << 5 = 32.
        value += (digit & 31) << shift;
        shift += 5;
        if ((digit & 32) != 0) continue;
        // The lowest bit holds the sign and the rest the size. The 32 from 'gB' is even and gives
        // 16; 'D' is 3, which is odd, and gives -1.
        fields.push_back((value & 1) != 0 ? -(value >> 1) : value >> 1);
        value = 0;
        shift = 0;
    }
    // The last segment has no separator after it, so it must be closed here.
    end_segment();
    return decoded;
}

// Collects six bits per character and emits a byte whenever eight are there. For 'TW' the digits
// 19 and 22 make 19 * 64 + 22 = 1238 in twelve bits; shifted right by four this is 77, the letter
// 'M', and four bits wait for the next character.
std::string decode_base64(std::string_view text) {
    constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        // Padding ends the data. Bits left over at this point are filler and are dropped.
        if (c == '=') break;
        bits = (bits << 6) | static_cast<std::uint32_t>(kDigits.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            // `bits` is never cleared. The mask hides bytes already emitted, and older bits fall
            // off the top of the unsigned value.
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// Most tests share one tooling; those about caches start their own.
class ToolingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder must exist before the tooling starts, since its cache goes there.
        home_ = new tarvex_testing::TempDir();
        tooling_ = start_tooling(home_->path()).release();
    }
    static void TearDownTestSuite() {
        // The reverse of the set-up: the tooling stops before the folder it writes to is removed.
        delete tooling_;
        delete home_;
    }

    static inline tarvex_testing::TempDir* home_ = nullptr;
    // Stays null if the start failed. As the cache is shared too, a test that expects a fresh
    // compile needs a request that no other test has made.
    static inline Tooling* tooling_ = nullptr;
};

// Covers constructs that types alone do not explain. The default level is High, so the label's
// count of 2 becomes 2 * 5 = 10, and Level[Level.Low] needs the enum's reverse lookup from number
// to name.
TEST_F(ToolingTest, TranspiledTypesEnumsAndJsxRun) {
    const std::string source = R"(import type { Props } from "./props.ts";
interface Item { label: string; count: number }
enum Level { Low = 1, High = 5 }
function describe<T extends Item>(item: T, level: Level = Level.High): string {
    return `${item.label}:${item.count * level}`;
}
const view = <row id="main"><text>{describe({ label: "hp", count: 2 })}</text></row>;
export const result: string = JSON.stringify({ view, low: Level[Level.Low] });
)";
    auto module = await(tooling_->transpile(transpile_request("file:///scripts/view.tsx", source)));
    ASSERT_THAT(module, IsOk());
    // The JSX import is added by the compiler; the source does not mention it. Its specifier must
    // be the one the runner's resolver knows.
    EXPECT_NE(module->code.find(R"(from "tarvex:widgets/jsx-runtime")"), std::string::npos)
        << module->code;
    // With a separate map the code itself must not refer to one.
    EXPECT_EQ(module->code.find("sourceMappingURL"), std::string::npos);
    EXPECT_FALSE(module->from_cache);

    ModuleRunner runner;
    EXPECT_EQ(runner.result_of(module->code),
              R"({"view":{"type":"row","props":{"id":"main","children":)"
              R"({"type":"text","props":{"children":"hp:10"}}}},"low":"Low"})");
}

TEST_F(ToolingTest, SyntaxTheEngineLacksIsLoweredForTypeScript) {
    // Decorators, `accessor` and `using` do not parse on this engine; the ES2022 target
    // rewrites them, leaning on polyfilled `Symbol.dispose`.
    const std::string source = R"(const log: string[] = [];
function logged(value: Function, context: ClassMethodDecoratorContext) {
    return function (this: unknown, ...args: unknown[]) {
        log.push(`call ${String(context.name)}`);
        return value.apply(this, args);
    };
}
class Door {
    @logged open() { return "opened"; }
    accessor count = 1;
}
function enter() {
    using lock = { [Symbol.dispose]() { log.push("released"); } };
    log.push(new Door().open(), String(new Door().count));
}
enter();
export const result = log.join(",");
)";
    auto module = await(tooling_->transpile(transpile_request("file:///door.ts", source)));
    ASSERT_THAT(module, IsOk());
    ModuleRunner runner;
    // The order is part of the check. Arguments are evaluated before the outer push, so the
    // decorator logs its call first, and `lock` is released only when the function's block ends.
    EXPECT_EQ(runner.result_of(module->code), "call open,opened,1,released");
}

TEST_F(ToolingTest, SourceMapLeadsFromTheOutputBackToTheTypeScriptLine) {
    const std::string source = R"(// Types vanish, so output lines move up.
interface Unused {
    a: number;
}
type Alias = string;

export function fail(reason: Alias): never {
    throw new Error(reason);
}
)";
    auto module = await(tooling_->transpile(transpile_request("file:///scripts/fail.ts", source)));
    ASSERT_THAT(module, IsOk());
    const std::string& map = module->source_map;
    // The map names the source exactly as the request did, so positions in errors can be shown
    // under that name.
    EXPECT_NE(map.find(R"("sources":["file:///scripts/fail.ts"])"), std::string::npos) << map;
    EXPECT_NE(map.find(R"("sourcesContent":["// Types vanish)"), std::string::npos) << map;
    EXPECT_EQ(map.find(R"("file":)"), std::string::npos) << map;

    // The output keeps the source's lines: the `throw` is on line 7 (zero-based) in both.
    const std::size_t throw_at = module->code.find("throw new Error");
    ASSERT_NE(throw_at, std::string::npos);
    // Counting the line feeds before the match gives its line, counted from zero as in the map.
    const int throw_line =
        static_cast<int>(std::count(module->code.begin(), module->code.begin() + throw_at, '\n'));
    EXPECT_EQ(throw_line, 7) << module->code;
    // Without this flag the loop would also pass if the map had no segment at all for that line.
    bool mapped = false;
    for (const Mapping& mapping : decode_mappings(map)) {
        if (mapping.generated_line != throw_line) continue;
        EXPECT_EQ(mapping.original_line, 7); // zero-based: the `throw` line of the source
        mapped = true;
    }
    EXPECT_TRUE(mapped) << map;

    // The inline form carries the same map in a data URL at the end of the code.
    auto inline_module = await(tooling_->transpile(
        transpile_request("file:///scripts/fail.ts", source, SourceMapMode::Inline)));
    ASSERT_THAT(inline_module, IsOk());
    const std::string prefix = "//# sourceMappingURL=data:application/json;base64,";
    // Searching from the end finds the comment that closes the output, even if the code contained
    // the same text earlier.
    const std::size_t comment = inline_module->code.rfind(prefix);
    ASSERT_NE(comment, std::string::npos);
    // Asking for an inline map must not change the code in front of the comment.
    EXPECT_EQ(inline_module->code.substr(0, comment), module->code);
    std::string encoded = inline_module->code.substr(comment + prefix.size());
    ASSERT_TRUE(encoded.ends_with('\n'));
    // The comment ends with a line feed that is not part of the base64 text, and the decoder does
    // not skip foreign characters.
    encoded.pop_back();
    EXPECT_EQ(decode_base64(encoded), map);
    // The map is delivered in one place only, so the separate field stays empty here.
    EXPECT_TRUE(inline_module->source_map.empty());
}

TEST_F(ToolingTest, OutputStatementsStayOnTheLinesTheyWereWrittenOn) {
    // Each row: a source whose line marked "// here" must be the output's line of the same
    // number, with or without a map asked for; literals spanning lines keep their text.
    struct Case {
        std::string_view name;
        std::string_view source;
        std::string_view marked_text; // what the output's marked line starts with, trimmed
        std::string_view result;      // what the module's `result` export reads
    };
    // Each source has something before the marked line that is removed or could be reflowed:
    // types, a string or template spanning lines, or class members. The `result` values show that
    // keeping the lines did not change what those literals contain.
    const std::vector<Case> cases = {
        {"types and a type-only import before the statement",
         "import type { A } from \"./a.ts\";\ninterface B {\n  x: number;\n}\n"
         "type C = string;\nexport const result: C = \"ok\"; // here\n",
         "export const result", "ok"},
        {"a template literal over lines after removed types",
         "type T = number;\ntype U = T;\nconst t = `a\nb`;\ninterface V {}\n"
         "export const result = t.replace(\"\\n\", \"+\"); // here\n",
         "export const result", "a+b"},
        {"a continued string after removed types",
         "type T = number;\nconst s = \"a\\\nb\";\ninterface V {}\n\n"
         "export const result = s; // here\n",
         "export const result", "ab"},
        {"class members with types spread over lines",
         "class Door {\n  private open: boolean =\n    false;\n  declare shut: number;\n"
         "  toggle(): string {\n    return String(!this.open); // here\n  }\n}\n"
         "export const result = new Door().toggle();\n",
         "return String", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source(c.source);
        const std::size_t here = source.find("// here");
        ASSERT_NE(here, std::string::npos);
        // Counted from zero, so that the loop below reads `marked_line` + 1 lines and leaves the
        // marked one in `line`.
        const long marked_line = std::count(source.begin(), source.begin() + here, '\n');
        // Lines must hold without a map too, since an error position then has nothing else to lead
        // it back to the source.
        for (SourceMapMode maps : {SourceMapMode::Separate, SourceMapMode::None}) {
            auto module =
                await(tooling_->transpile(transpile_request("file:///lines.ts", source, maps)));
            ASSERT_THAT(module, IsOk());
            std::istringstream lines(module->code);
            std::string line;
            for (long at = 0; at <= marked_line && std::getline(lines, line); ++at) {
            }
            // Indentation may change in the output, so only the text after the leading spaces is
            // compared.
            const std::size_t text = line.find_first_not_of(' ');
            EXPECT_TRUE(text != std::string::npos && line.substr(text).starts_with(c.marked_text))
                << module->code;
            // Lines in the right place are not enough; the module must also still compute the
            // expected value.
            ModuleRunner runner;
            EXPECT_EQ(runner.result_of(module->code), c.result);
        }
    }
}

TEST_F(ToolingTest, SyntaxErrorsNameFileLineAndColumn) {
    // The error sits after a two-byte character: columns count UTF-16 units, offsets bytes.
    const std::string source = "const a = 1;\nconst \xC3\xA9 = ;\n";
    // Transpiling turns the syntax error into a failed result whose text gives file, line and
    // column, counted from one.
    EXPECT_THAT(await(tooling_->transpile(transpile_request("file:///bad.ts", source))),
                HasError("cannot transpile file:///bad.ts: "
                         "file:///bad.ts:2:11 - error TS1109: Expression expected."));

    // Parsing the same source succeeds and reports the error as a diagnostic beside the tree, so
    // callers must look at the diagnostics themselves.
    auto tree = await(tooling_->parse(parse_request("file:///bad.ts", source)));
    ASSERT_THAT(tree, IsOk());
    ASSERT_EQ(tree->diagnostics.size(), 1u);
    const Diagnostic& diagnostic = tree->diagnostics[0];
    EXPECT_EQ(diagnostic.line, 2u);
    // In 'const é = ;' the semicolon is the eleventh character, with 'é' counted once.
    EXPECT_EQ(diagnostic.column, 11u);
    // The first line takes 13 bytes with its line feed, and 11 more precede the semicolon because
    // 'é' takes two: 13 + 11 = 24.
    EXPECT_EQ(diagnostic.start, 24u);
    EXPECT_EQ(diagnostic.length, 1u);
    EXPECT_EQ(diagnostic.code, 1109u);
}

// The index of the first node of `kind` (with `text`, when given) at or after `from`.
std::optional<std::uint32_t> find_node(const SyntaxTree& tree, std::string_view kind,
                                       std::string_view text = {}, std::uint32_t from = 0) {
    // Nodes are stored parent first, so the match is the outermost and earliest one, and passing
    // the last match plus one continues the search.
    for (std::uint32_t i = from; i < tree.nodes.size(); ++i) {
        if (tree.kind_name(tree.nodes[i]) == kind && (text.empty() || tree.nodes[i].text == text)) {
            return i;
        }
    }
    return std::nullopt;
}

std::string_view slice(std::string_view source, const SyntaxNode& node) {
    // Positions are half-open byte ranges into the source without a byte-order mark, so `source`
    // must not include one.
    return source.substr(node.start, node.end - node.start);
}

TEST_F(ToolingTest, SyntaxTreePositionsAreUtf8ByteOffsets) {
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the 'e' of the word would count as one.
    const std::string source = "/** Gr\xC3\xBC\xC3\x9F"
                               "e \xF0\x9F\x8E\x89 */\n"                            // Grüße 🎉
                               "import type { \xC3\x84 } from \"./\xC3\xA4.ts\";\n" // Ä, ä
                               "export const \xE5\x90\x8D\xE5\x89\x8D: string = "   // 名前
                               "\"\xE5\x80\xA4\xF0\x9F\x8E\x89\"; // \xC3\xBC\n"    // "値🎉" ü
                               "export default \xE5\x90\x8D\xE5\x89\x8D;\n";
    // Everything below must come out the same with and without the mark, as positions count from
    // the first byte after it.
    for (const std::string& prefix : {std::string(), std::string("\xEF\xBB\xBF")}) {
        SCOPED_TRACE(prefix.empty() ? "without byte-order mark" : "with byte-order mark");
        auto parsed = await(tooling_->parse(parse_request("file:///names.ts", prefix + source)));
        ASSERT_THAT(parsed, IsOk());
        const SyntaxTree& tree = *parsed;
        ASSERT_FALSE(tree.nodes.empty());
        EXPECT_EQ(tree.kind_name(tree.nodes[0]), "SourceFile");
        // With the mark the input is three bytes longer, yet the end is still the size of the
        // source without it.
        EXPECT_EQ(tree.nodes[0].end, source.size());
        EXPECT_TRUE(tree.is_module);
        EXPECT_TRUE(tree.diagnostics.empty());

        std::vector<std::string_view> top_level;
        // Node 0 is the root. `children` gives indices into `nodes`, not the nodes themselves.
        for (std::uint32_t child : tree.children(0)) {
            top_level.push_back(tree.kind_name(tree.nodes[child]));
        }
        EXPECT_EQ(top_level,
                  (std::vector<std::string_view>{"ImportDeclaration", "VariableStatement",
                                                 "ExportAssignment", "EndOfFileToken"}));

        const auto import = find_node(tree, "ImportDeclaration");
        ASSERT_TRUE(import);
        EXPECT_EQ(tree.nodes[*import].start, 20u); // after the 19-byte comment and its line feed
        EXPECT_TRUE(slice(source, tree.nodes[*import]).starts_with("import type {"));
        // The doc comment is the declaration's first child although it lies before the
        // declaration's own start, so a child's range need not be inside its parent's.
        const auto doc = tree.children(*import).at(0);
        EXPECT_EQ(tree.kind_name(tree.nodes[doc]), "JSDoc");
        EXPECT_EQ(slice(source, tree.nodes[doc]), "/** Gr\xC3\xBC\xC3\x9F"
                                                  "e \xF0\x9F\x8E\x89 */");
        const auto clause = find_node(tree, "ImportClause");
        ASSERT_TRUE(clause);
        EXPECT_TRUE(has_flag(tree.nodes[*clause].flags, NodeFlag::TypeOnly));

        // A string literal's `text` is its value without quotes, while its range in the source
        // includes them. The value is what a search has to use.
        const auto path = find_node(tree, "StringLiteral", "./\xC3\xA4.ts");
        ASSERT_TRUE(path);
        EXPECT_EQ(slice(source, tree.nodes[*path]), "\"./\xC3\xA4.ts\"");

        const std::string name = "\xE5\x90\x8D\xE5\x89\x8D";
        const auto declared = find_node(tree, "Identifier", name);
        ASSERT_TRUE(declared);
        EXPECT_EQ(tree.nodes[*declared].start, 68u);
        EXPECT_EQ(slice(source, tree.nodes[*declared]), name);
        // Starting one past the declaration skips it and finds the next use of the same name.
        const auto exported = find_node(tree, "Identifier", name, *declared + 1);
        ASSERT_TRUE(exported);
        EXPECT_EQ(slice(source, tree.nodes[*exported]), name);
        // `parent` is an index as well. Comparing it with a known node's kind shows that this use
        // belongs to the default export.
        EXPECT_EQ(tree.nodes[tree.nodes[*exported].parent].kind,
                  tree.nodes[*find_node(tree, "ExportAssignment")].kind);

        const auto value = find_node(tree, "StringLiteral", "\xE5\x80\xA4\xF0\x9F\x8E\x89");
        ASSERT_TRUE(value);
        EXPECT_EQ(slice(source, tree.nodes[*value]), "\"\xE5\x80\xA4\xF0\x9F\x8E\x89\"");
    }
}

TEST_F(ToolingTest, TellsModulesFromScripts) {
    struct Case {
        const char* source;
        bool is_module;
    };
    // An import, an export or import.meta makes a module. The first case has none of these and
    // remains a script, type annotation or not.
    constexpr Case kCases[] = {
        {"let a: number = 1;", false},
        {"export {};", true},
        {"import './side-effect.ts';", true},
        {"console.log(import.meta.url);", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.source);
        auto tree = await(tooling_->parse(parse_request("file:///a.ts", c.source)));
        ASSERT_THAT(tree, IsOk());
        EXPECT_EQ(tree->is_module, c.is_module);
    }
}

TEST_F(ToolingTest, TypeArgumentsAreFlaggedApartFromArguments) {
    const std::string source = "f<Map<K, V>, string>(T, () => 1);";
    auto tree = await(tooling_->parse(parse_request("file:///a.ts", source)));
    ASSERT_THAT(tree, IsOk());
    const auto call = find_node(*tree, "CallExpression");
    ASSERT_TRUE(call);
    std::vector<std::string> flagged;
    std::vector<std::string> plain;
    // The callee, the type arguments and the arguments all sit in one list of children, so the
    // flag is the only thing here that tells `string` from `T`.
    for (std::uint32_t child : tree->children(*call)) {
        const SyntaxNode& node = tree->nodes[child];
        auto& list = has_flag(node.flags, NodeFlag::TypeArgument) ? flagged : plain;
        list.emplace_back(slice(source, node));
    }
    EXPECT_EQ(flagged, (std::vector<std::string>{"Map<K, V>", "string"}));
    EXPECT_EQ(plain, (std::vector<std::string>{"f", "T", "() => 1"}));
    // Three past the call skips the callee and the outer Map<K, V>, so the next type reference is
    // K. The offset relies on a node being stored before its descendants.
    const auto inner = find_node(*tree, "TypeReference", "", *call + 3);
    ASSERT_TRUE(inner);
    EXPECT_EQ(slice(source, tree->nodes[*inner]), "K");
    EXPECT_TRUE(has_flag(tree->nodes[*inner].flags, NodeFlag::TypeArgument));
}

TEST_F(ToolingTest, JavaScriptAndJsonPassThroughUntouched) {
    // The tooling is shared, so earlier tests have already raised this counter; only the
    // difference says something.
    const std::uint64_t runs_before = tooling_->statistics().compiler_runs;
    // Not valid TypeScript: proof that nothing parsed it.
    for (const char* name : {"file:///plain.js", "file:///data.json"}) {
        SCOPED_TRACE(name);
        auto module =
            await(tooling_->transpile(transpile_request(name, "\xEF\xBB\xBF"
                                                              "let x = <b>not jsx</b>;")));
        ASSERT_THAT(module, IsOk());
        // The text comes back as it was apart from the byte-order mark, which is removed.
        EXPECT_EQ(module->code, "let x = <b>not jsx</b>;");
        EXPECT_TRUE(module->source_map.empty());
    }
    EXPECT_EQ(tooling_->statistics().compiler_runs, runs_before);
}

TEST_F(ToolingTest, InteropHandlesGetTheirConstantsNamesAsFirstArgument) {
    struct Case {
        const char* label;
        std::string source;
        std::string expected;
    };
    const std::string imports = "import { createState, createEvent, createProcedure } from "
                                "\"tarvex:core\";\n";
    // A call gets its constant's name when the constant is declared at the top level and the
    // function was imported by value from tarvex:core, under whatever local name. A string literal
    // as first argument counts as a name and stays, whereas a template literal does not and moves
    // to second place. Calls inside functions, default exports and destructured constants are left
    // alone.
    const Case cases[] = {
        {"no arguments", imports + "export const vitals = createState();\n",
         imports + "export const vitals = createState(\"vitals\");\n"},
        {"arguments, spread and template",
         imports + "const a = createProcedure((x) => x), b = createEvent(...rest), c = "
                   "createState(`c`);\n",
         imports + "const a = createProcedure(\"a\", (x) => x), b = createEvent(\"b\", ...rest), "
                   "c = createState(\"c\", `c`);\n"},
        {"explicit name, nested and non-handle calls stay",
         imports +
             "export const hp = createState(\"HP\");\nfunction f() { const x = createState(); }\n"
             "export default createEvent();\nconst { d } = createState();\n",
         imports +
             "export const hp = createState(\"HP\");\nfunction f() { const x = createState(); }\n"
             "export default createEvent();\nconst { d } = createState();\n"},
        {"renamed import, paren after spaces and lines, offsets after non-ASCII",
         "import { createState as state } from \"tarvex:core\";\nconst \u00e9t\u00e9 = "
         "\"\u00e9\";\n"
         "export const s = state(\n  );\n",
         "import { createState as state } from \"tarvex:core\";\nconst \u00e9t\u00e9 = "
         "\"\u00e9\";\n"
         "export const s = state(\n  \"s\");\n"},
        {"type-only and other modules recognise nothing",
         "import type { createState } from \"tarvex:core\";\n"
         "import { createEvent } from \"tarvex:Core\";\nconst a = createState(), b = "
         "createEvent();\n",
         "import type { createState } from \"tarvex:core\";\n"
         "import { createEvent } from \"tarvex:Core\";\nconst a = createState(), b = "
         "createEvent();\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A .js name keeps the compiler from rewriting the text, so the comparison shows the
        // inserted names and nothing else, spaces and line feeds included.
        auto module = await(tooling_->transpile(transpile_request("file:///handles.js", c.source)));
        ASSERT_THAT(module, IsOk());
        EXPECT_EQ(module->code, c.expected);
    }

    // In TypeScript the name has to be inserted before the types are removed, and the type
    // argument between the function and its parenthesis must not get in the way.
    auto typed = await(tooling_->transpile(transpile_request(
        "file:///handles.ts", imports + "interface Vitals { hp: number }\n"
                                        "export const vitals = createState<Vitals>();\n")));
    ASSERT_THAT(typed, IsOk());
    EXPECT_TRUE(typed->code.contains("export const vitals = createState(\"vitals\");"))
        << typed->code;
    // The map shows the text that was compiled, names included.
    EXPECT_TRUE(typed->source_map.contains("createState<Vitals>(\\\"vitals\\\")"))
        << typed->source_map;
}

TEST_F(ToolingTest, AnswersRequestsFromManyThreads) {
    constexpr int kThreads = 4;
    constexpr int kRequestsEach = 3;
    std::mutex mutex;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop changes it while the threads run; the rest is
        // shared and outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            std::vector<std::future<Result<TranspiledModule>>> answers;
            for (int r = 0; r < kRequestsEach; ++r) {
                // Every request has its own number, such as 2 * 100 + 1 = 201, so an answer
                // delivered to the wrong request would show.
                const std::string value = std::to_string(t * 100 + r);
                answers.push_back(tooling_->transpile(transpile_request(
                    "file:///t" + value + ".ts", "export const v: number = " + value + ";\n")));
            }
            // Waiting begins only after the thread has sent all its requests, so that several are
            // pending at once.
            for (int r = 0; r < kRequestsEach; ++r) {
                const std::string value = std::to_string(t * 100 + r);
                auto module = await(std::move(answers[static_cast<std::size_t>(r)]));
                if (!module || module->code != "export const v = " + value + ";\n") {
                    // The failure list is the one thing all the threads write to.
                    std::lock_guard lock(mutex);
                    failures.push_back(module ? module->code : module.error().full_text());
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The message after << is evaluated only when the check fails, so `front` is not called on an
    // empty list.
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST(ToolingCache, RepeatedTranspilesComeFromTheCacheWithoutTheCompiler) {
    tarvex_testing::TempDir home;
    const TranspileRequest request =
        transpile_request("file:///cached.ts", "export const n: number = 1;\n");
    // Kept outside the block so that the result can be compared after the first tooling is gone.
    TranspiledModule first;
    {
        auto tooling = start_tooling(home.path());
        ASSERT_TRUE(tooling);
        auto compiled = await(tooling->transpile(request));
        ASSERT_THAT(compiled, IsOk());
        EXPECT_FALSE(compiled->from_cache);
        first = *compiled;

        auto again = await(tooling->transpile(request));
        ASSERT_THAT(again, IsOk());
        EXPECT_TRUE(again->from_cache);
        EXPECT_EQ(again->code, first.code);
        EXPECT_EQ(again->source_map, first.source_map);
        // The two identical requests count as one compiler run and one cache hit.
        EXPECT_EQ(tooling->statistics().compiler_runs, 1u);
        EXPECT_EQ(tooling->statistics().cache_hits, 1u);

        // Any change to the request is a different entry.
        TranspileRequest changed = request;
        // Name and source stay the same, so the map mode must be part of what identifies an entry;
        // otherwise this request would get a result with a map it did not ask for.
        changed.source_maps = SourceMapMode::None;
        auto other = await(tooling->transpile(changed));
        ASSERT_THAT(other, IsOk());
        EXPECT_FALSE(other->from_cache);
        EXPECT_EQ(tooling->statistics().compiler_runs, 2u);
    }
    // The cache outlives the process's tooling.
    auto restarted = start_tooling(home.path());
    ASSERT_TRUE(restarted);
    auto cached = await(restarted->transpile(request));
    ASSERT_THAT(cached, IsOk());
    EXPECT_TRUE(cached->from_cache);
    EXPECT_EQ(cached->code, first.code);
    EXPECT_EQ(restarted->statistics().compiler_runs, 0u);
    // Nothing needed the compiler, so its isolate was never made.
    EXPECT_FALSE(restarted->statistics().code_cache.has_value());
}

TEST(ToolingCache, DamagedOrForeignCodeCacheIsIgnoredAndRewritten) {
    tarvex_testing::TempDir home;
    const std::filesystem::path cache_file = home.path() / "typescript" / "compiler.v8cache";
    // Must be built from the same four values the tooling uses: engine version, snapshot name,
    // TypeScript version and the size of the embedded compiler. If they differ, the first decode
    // below fails.
    const std::string identity = code_cache_identity(
        v8::V8::GetVersion(), polyfill::polyfilled_snapshot_name(), kTypescriptVersion,
        embedded::embedded_file("typescript/typescript.js")->size());
    const auto load_compiler = [&](Tooling& tooling) {
        // A parse always needs the compiler, so it has loaded once this is answered.
        EXPECT_THAT(await(tooling.parse(parse_request("file:///a.ts", "let a: number = 1;"))),
                    IsOk());
        return tooling.statistics().code_cache;
    };
    {
        auto tooling = start_tooling(home.path());
        ASSERT_TRUE(tooling);
        // A new folder has no code cache yet. Loading the compiler writes one, which the following
        // cases start from.
        EXPECT_EQ(load_compiler(*tooling), CodeCacheUse::Absent);
    }
    // Read after the block has ended, when the tooling that wrote the file has stopped.
    const std::string valid = read_file(cache_file);
    const auto payload = decode_code_cache(valid, identity);
    ASSERT_TRUE(payload.has_value());

    struct Case {
        const char* label;
        std::string file;
        CodeCacheUse expected;
    };
    std::string flipped = valid;
    // Flipping one bit in the middle leaves the size unchanged.
    flipped[valid.size() / 2] ^= 0x10;
    // Invalid means the wrapper was refused, for its contents or its identity. Rejected means the
    // wrapper was in order but V8 would not take the payload, which is why the last case is
    // encoded with the right identity.
    const Case kCases[] = {
        {"flipped byte", flipped, CodeCacheUse::Invalid},
        {"truncated", valid.substr(0, valid.size() / 3), CodeCacheUse::Invalid},
        {"empty", "", CodeCacheUse::Invalid},
        {"made by another engine",
         encode_code_cache(code_cache_identity("9.9.9", polyfill::polyfilled_snapshot_name(),
                                               kTypescriptVersion, 1),
                           *payload),
         CodeCacheUse::Invalid},
        {"intact but not v8's", encode_code_cache(identity, std::string(4096, '\x5a')),
         CodeCacheUse::Rejected},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // The file has to be in place before the tooling starts and loads its compiler.
        write_file(cache_file, c.file);
        auto tooling = start_tooling(home.path());
        ASSERT_TRUE(tooling);
        EXPECT_EQ(load_compiler(*tooling), c.expected);
        // A bad cache must cost time only: the compiler is built from source and still answers.
        EXPECT_THAT(await(tooling->transpile(transpile_request("file:///b.ts", "let b = 2;"))),
                    IsOk());
        // Checks the file on disk while this tooling is still running, so the replacement has been
        // written by the time its requests are answered.
        EXPECT_TRUE(decode_code_cache(read_file(cache_file), identity).has_value());
    }
    auto tooling = start_tooling(home.path());
    ASSERT_TRUE(tooling);
    // The last case left a rewritten file behind, and this shows that V8 itself takes it, beyond
    // its decoding correctly.
    EXPECT_EQ(load_compiler(*tooling), CodeCacheUse::Accepted);
}

TEST(ToolingLifetime, StoppingAnswersEveryPendingRequest) {
    // Stopped before the compiler loads, and while it works through a queue.
    for (const bool wait_for_compiler : {false, true}) {
        SCOPED_TRACE(wait_for_compiler ? "compiler loaded" : "compiler not loaded");
        tarvex_testing::TempDir home;
        constexpr int kRequests = 6;
        // The counter, mutex and list are declared outside the block because callbacks may still
        // use them while the tooling is being destroyed.
        std::atomic<int> answered{0};
        std::mutex mutex;
        std::vector<std::string> unexpected_failures;
        {
            auto tooling = start_tooling(home.path());
            ASSERT_TRUE(tooling);
            if (wait_for_compiler) {
                // A parse cannot be answered without the compiler, so it is loaded once this
                // returns. Without the wait, the requests below are queued while it is still to be
                // loaded.
                ASSERT_THAT(await(tooling->parse(parse_request("file:///p.ts", "let p = 1;"))),
                            IsOk());
            }
            for (int i = 0; i < kRequests; ++i) {
                // This form reports through a callback, possibly on another thread, hence the
                // atomic counter and the lock around the list.
                tooling->transpile(transpile_request("file:///s" + std::to_string(i) + ".ts",
                                                     "let s: number = 1;"),
                                   [&](Result<TranspiledModule> result) {
                                       ++answered;
                                       // Either outcome is right, depending on how far the work
                                       // had got: a finished module, or an error that says the
                                       // tooling stopped.
                                       if (result || result.error().full_text().find("stopped") !=
                                                         std::string::npos) {
                                           return;
                                       }
                                       std::lock_guard lock(mutex);
                                       unexpected_failures.push_back(result.error().full_text());
                                   });
            }
        }
        // The block's end destroyed the tooling, so all six callbacks must have run by the time
        // its destructor returned. A lower count would mean a caller left waiting for good.
        EXPECT_EQ(answered.load(), kRequests);
        EXPECT_TRUE(unexpected_failures.empty()) << unexpected_failures.front();
    }
}

} // namespace
} // namespace tarvex_jsrt::typescript
