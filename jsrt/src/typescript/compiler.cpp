/*
 * Runs the embedded TypeScript compiler in a V8 isolate of its own and turns its answers into C++
 * values. Loading reads the code cache, runs the compiler script, then the driver script, whose
 * functions it keeps; unless V8 accepted the cache, it runs a warm-up and writes a new one.
 * Transpile, parse and handle-name requests then take the same path: strip and size-check the
 * text, enter the isolate and context, call the driver function, and copy the result out of V8's
 * heap. Script errors, stops and a full heap come back as errors, and the isolate serves on.
 */
#include "typescript/compiler.hpp"

#include "embedded/embedded_file.hpp"
#include "files/folders.hpp"
#include "files/read_file.hpp"
#include "files/write_file_atomic.hpp"
#include "logging/log.hpp"
#include "polyfill/polyfill.hpp"
#include "typescript/code_cache.hpp"
#include "typescript/diagnostic.hpp"
#include "typescript/utf16_offsets.hpp"
#include "v8_process/v8_platform.hpp"

#include <fmt/format.h>
#include <pthread.h>
#include <v8.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvex_jsrt::typescript {
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_jsrt::typescript"};

using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr char kCompilerScript[] = "typescript/typescript.js";
constexpr char kDriverScript[] = "typescript/tooling.js";
// Positions travel as 32-bit integers and each UTF-16 unit of a text costs a 4-byte offset
// entry, so texts are capped well below both limits.
constexpr std::size_t kMaxSourceBytes = 64u << 20;
// Left below V8's stack limit for native frames (callbacks, sanitizers) after the last JS frame.
constexpr std::size_t kNativeStackReserve = 256u << 10;
// Extra heap granted when the limit is near, so the terminated script can unwind.
constexpr std::size_t kHeapHeadroomBytes = 64u << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kInlineMapPrefix = "//# sourceMappingURL=";

// The compiler script lives in the program image for the whole process, so V8 may read it in
// place instead of copying 9 MB into its heap.
class StaticOneByteText : public v8::String::ExternalOneByteStringResource {
public:
    // Keeps a view and copies nothing, so the text must outlive the isolate's use of it. V8 takes
    // each byte as one Latin-1 character, without decoding UTF-8.
    explicit StaticOneByteText(std::string_view text) : text_(text) {}
    const char* data() const override { return text_.data(); }
    std::size_t length() const override { return text_.size(); }

private:
    std::string_view text_;
};

// The length is narrowed to int and ToLocalChecked ends the process when V8 cannot make the
// string, so source texts pass the size cap of `compiler_input` before they come here.
v8::Local<v8::String> v8_string(v8::Isolate* isolate, std::string_view text) {
    return v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal,
                                   static_cast<int>(text.size()))
        .ToLocalChecked();
}

// Converts as JavaScript's String() would for most values, which may run script; a conversion that
// throws gives an empty string. Utf8Length counts three bytes for a lone surrogate, and the
// replacement character written in its place also takes three, so the buffer fits exactly. The
// buffer has no room for a terminator, hence the flag.
std::string to_utf8(v8::Isolate* isolate, v8::Local<v8::Value> value) {
    v8::Local<v8::String> text;
    if (!value->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return {};
    std::string out(static_cast<std::size_t>(text->Utf8Length(isolate)), '\0');
    text->WriteUtf8(isolate, out.data(), static_cast<int>(out.size()), nullptr,
                    v8::String::NO_NULL_TERMINATION | v8::String::REPLACE_INVALID_UTF8);
    return out;
}

// Reads a property without failing: a value that is no object, or a getter that throws, gives
// undefined. Callers then test the type they need, so one check covers both a missing and a wrong
// property.
v8::Local<v8::Value> property(v8::Local<v8::Context> context, v8::Local<v8::Value> object,
                              std::string_view name) {
    v8::Local<v8::Value> value;
    if (!object->IsObject() || !object.As<v8::Object>()
                                    ->Get(context, v8_string(context->GetIsolate(), name))
                                    .ToLocal(&value)) {
        return v8::Undefined(context->GetIsolate());
    }
    return value;
}

// Gives -1 when the read or the conversion throws, the same mark the driver uses for no place. An
// element that is absent reads as undefined and converts to 0, not to -1.
std::int32_t element_int(v8::Local<v8::Context> context, v8::Local<v8::Array> array,
                         std::uint32_t index) {
    v8::Local<v8::Value> value;
    if (!array->Get(context, index).ToLocal(&value)) return -1;
    return value->Int32Value(context).FromMaybe(-1);
}

std::string base64(std::string_view bytes) {
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Three bytes make 24 bits, cut into four 6-bit digits; a short last group is padded with '='.
    // For "Ma" the group is 0x4D6100, its digits are 19, 22 and 4, and the output is "TWE=".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // The cast to an unsigned byte comes first: a plain char above 0x7F may be negative and
        // would set bits outside its own eight.
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (left > 2) group |= static_cast<std::uint8_t>(bytes[i + 2]);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

// V8 assumes about 1 MB of stack; the tooling thread has far more, and the compiler recurses
// once per nesting level of the code it reads.
void set_stack_limit_from_thread(v8::Isolate* isolate) {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* lowest = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
    pthread_attr_destroy(&attributes);
    // With 512 KiB or less, or when the bounds are unknown, V8's own limit stays, since the
    // reserve would eat half the stack or more.
    if (!known || size <= 2 * kNativeStackReserve) return;
    // The stack grows down, so the limit is an address just above its lowest end: of an 8 MiB
    // stack, scripts get 7.75 MiB. The address belongs to the calling thread's stack, which ties
    // later calls into this isolate to the thread that loaded it.
    isolate->SetStackLimit(reinterpret_cast<std::uintptr_t>(lowest) + kNativeStackReserve);
}

// A TypeScript snippet touching what module transpiles use most, run before the code cache is
// written so the cache holds those functions compiled too.
constexpr std::string_view kWarmUpSource = R"(
import type { Options } from "./options.ts";
import { helper } from "./helper.ts";
/** A documented enum. */
export enum Mode { Quiet, Loud = "loud" }
interface Shape { readonly name: string; size?: number }
export abstract class Base<T extends Shape> {
    #count = 0;
    constructor(protected readonly item: T, private options?: Options) {}
    abstract render(): unknown;
    async *pairs(): AsyncGenerator<[string, number]> { yield [this.item.name, ++this.#count]; }
}
export default function view({ name }: { name: string }, ...rest: number[]) {
    const total = rest.reduce((sum, n) => sum + (n ?? 0), 0) satisfies number;
    return <row id="main"><text value={`${name}: ${total as number}`} />{helper?.()}</row>;
}
)";

std::string_view code_cache_use_name(CodeCacheUse use) {
    switch (use) {
    case CodeCacheUse::Absent:
        return "absent";
    case CodeCacheUse::Invalid:
        return "invalid";
    case CodeCacheUse::Rejected:
        return "rejected by v8";
    case CodeCacheUse::Accepted:
        return "accepted";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new enumerator lacks a case.
    return "unknown";
}

// The text the compiler reads: without its byte-order mark, and not beyond the size cap.
Result<std::string_view> compiler_input(std::string_view file_name, std::string_view text,
                                        std::string_view doing) {
    // The mark goes before the size is checked, so it does not count towards the cap: 67,108,864
    // bytes after it pass, one more is refused. The result views `text`, and positions the
    // compiler reports count from after the mark.
    const std::string_view source = without_byte_order_mark(text);
    if (source.size() <= kMaxSourceBytes) return source;
    return std::unexpected(
        Error(fmt::format("{} is too large to {} ({} bytes)", file_name, doing, source.size())));
}

} // namespace

std::string_view without_byte_order_mark(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text;
}

std::string source_map_data_url(std::string_view map) {
    return "data:application/json;base64," + base64(map);
}

// A cheap text search that spares a parse: both the module name and one factory name must occur.
// It errs towards true, as a name in a comment or inside a longer word such as "createStateful"
// matches too. A factory name without "tarvex:core" in the text gives false.
bool may_declare_handles(std::string_view source) {
    constexpr std::array<std::string_view, 4> kFactories = {"createState", "createEvent",
                                                            "createProcedure", "createDerived"};
    if (!source.contains("tarvex:core")) return false;
    return std::ranges::any_of(kFactories,
                               [source](std::string_view name) { return source.contains(name); });
}

// What a loaded compiler holds between calls. It stays at one heap address for life, because the
// near-heap-limit callback keeps a raw pointer to it; moving the owning unique_ptr does not move
// the object.
struct Compiler::State {
    // The isolate uses it until disposal, which the destructor's body does before members are
    // destroyed.
    std::unique_ptr<v8::ArrayBuffer::Allocator> allocator;
    // Null until `load` creates it; the destructor then has nothing to dispose.
    v8::Isolate* isolate = nullptr;
    v8::Global<v8::Context> context;
    v8::Global<v8::Function> transpile_function;
    v8::Global<v8::Function> parse_function;
    v8::Global<v8::Function> inject_function;
    // Names by syntax kind number, shared with each parsed tree, so a tree may outlive the
    // compiler.
    std::shared_ptr<const std::vector<std::string>> kind_names;
    // Stays Absent when there is no cache file or it cannot be read.
    CodeCacheUse code_cache_use = CodeCacheUse::Absent;
    // Set by the heap callback, so that the failure can be told from a stop asked for through
    // `terminate`.
    std::atomic<bool> out_of_memory{false};

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (isolate == nullptr) return;
        // The handles are let go by hand because member destructors run after this body, when the
        // isolate they point into would already be gone.
        transpile_function.Reset();
        parse_function.Reset();
        inject_function.Reset();
        context.Reset();
        v8_process::dispose_isolate(isolate);
    }

    // V8 calls this from inside an allocation and takes the returned value as the new limit.
    // Termination is a request that takes effect when the script next checks for it, so the limit
    // has to rise meanwhile; returning it unchanged would let V8 abort the whole process.
    static std::size_t on_near_heap_limit(void* data, std::size_t current_limit, std::size_t) {
        auto* state = static_cast<State*>(data);
        state->out_of_memory = true;
        state->isolate->TerminateExecution();
        return current_limit + kHeapHeadroomBytes;
    }

    // Runs `function` with `arguments`; the caller has entered the isolate and the context.
    // Calls a driver function that takes (source, compile name).
    Result<v8::Local<v8::Value>> call_on_source(v8::Local<v8::Context> context,
                                                const v8::Global<v8::Function>& function,
                                                std::string_view source, MediaType type) {
        std::array<v8::Local<v8::Value>, 2> arguments = {v8_string(isolate, source),
                                                         v8_string(isolate, compile_name(type))};
        return call(context, function, arguments);
    }

    // Calls with undefined as `this`. The returned handle lives in the caller's handle scope, so
    // the caller must copy out what it needs before that scope closes.
    Result<v8::Local<v8::Value>> call(v8::Local<v8::Context> context,
                                      const v8::Global<v8::Function>& function,
                                      std::span<v8::Local<v8::Value>> arguments) {
        v8::Local<v8::Value> result;
        std::optional<Error> failure;
        {
            v8::TryCatch try_catch(isolate);
            if (function.Get(isolate)
                    ->Call(context, v8::Undefined(isolate), static_cast<int>(arguments.size()),
                           arguments.data())
                    .ToLocal(&result)) {
                return result;
            }
            // Built while `try_catch` is still open and before the flag is cleared below, since
            // the message depends on both.
            failure = script_failure(context, try_catch);
        }
        // Termination sticks to the isolate until cancelled; the next call must run normally.
        isolate->CancelTerminateExecution();
        // Cleared after each failure, otherwise a later ordinary exception would be reported as
        // running out of memory.
        out_of_memory = false;
        return std::unexpected(*failure);
    }

    Error script_failure(v8::Local<v8::Context> context, const v8::TryCatch& try_catch) const {
        // Tested first because running out of memory also ends in a termination, which the next
        // test would report as a plain stop.
        if (out_of_memory) return Error("the typescript compiler ran out of memory");
        // A terminated isolate must run no more script, so this returns before the stack is read,
        // which can call into JavaScript.
        if (try_catch.HasTerminated() || !try_catch.HasCaught()) {
            return Error("the typescript compiler was stopped");
        }
        v8::Local<v8::Value> stack;
        if (try_catch.StackTrace(context).ToLocal(&stack) && stack->IsString()) {
            return Error("the typescript compiler failed: " + to_utf8(isolate, stack));
        }
        // Script may throw a value that carries no stack, such as a string; its text then stands
        // in.
        return Error("the typescript compiler failed: " + to_utf8(isolate, try_catch.Exception()));
    }

    // Runs a classic script; gives its completion value.
    Result<v8::Local<v8::Value>> run_script(v8::Local<v8::Context> context,
                                            v8::ScriptCompiler::Source& source,
                                            v8::ScriptCompiler::CompileOptions options,
                                            v8::Local<v8::Script>* compiled = nullptr) {
        // Catches compile and run failures alike, so a syntax error and a thrown exception take
        // the same way out. On failure `compiled` is left untouched.
        v8::TryCatch try_catch(isolate);
        v8::Local<v8::Script> script;
        v8::Local<v8::Value> result;
        if (!v8::ScriptCompiler::Compile(context, &source, options).ToLocal(&script) ||
            !script->Run(context).ToLocal(&result)) {
            Error failure = script_failure(context, try_catch);
            isolate->CancelTerminateExecution();
            return std::unexpected(failure);
        }
        // Handed out because the code cache is made from the script, not from its completion
        // value.
        if (compiled != nullptr) *compiled = script;
        return result;
    }

    Result<void> load_driver(v8::Local<v8::Context> context);
    void write_code_cache(const std::filesystem::path& file, std::string_view identity,
                          v8::Local<v8::UnboundScript> script) const;
    std::vector<Diagnostic> read_diagnostics(v8::Local<v8::Context> context,
                                             v8::Local<v8::Value> list, std::string_view file,
                                             std::string_view source) const;
};

// Runs the driver in the context where `load` has already run the compiler script. The driver's
// completion value is an object with the version, the functions and the kind names, and nothing is
// stored in the state until all of them have the right type.
Result<void> Compiler::State::load_driver(v8::Local<v8::Context> context) {
    const std::optional<std::string_view> driver = embedded::embedded_file(kDriverScript);
    assert(driver && "the build embeds the tooling driver");
    v8::ScriptOrigin origin(isolate, v8_string(isolate, "tarvex:typescript/tooling.js"));
    v8::ScriptCompiler::Source source(v8_string(isolate, driver.value_or("")), origin);
    auto api = run_script(context, source, v8::ScriptCompiler::kNoCompileOptions);
    if (!api) return std::unexpected(std::move(api.error()));

    const std::string version = to_utf8(isolate, property(context, *api, "version"));
    // The expected version is also part of the code cache's identity, so a different compiler must
    // not go on under that name.
    if (version != kTypescriptVersion) {
        return std::unexpected(
            Error(fmt::format("the built-in typescript compiler is version {}, expected {}",
                              version, kTypescriptVersion)));
    }
    const v8::Local<v8::Value> transpile = property(context, *api, "transpile");
    const v8::Local<v8::Value> parse = property(context, *api, "parse");
    const v8::Local<v8::Value> names = property(context, *api, "kindNames");
    const v8::Local<v8::Value> inject = property(context, *api, "injectHandleNames");
    if (!transpile->IsFunction() || !parse->IsFunction() || !names->IsArray() ||
        !inject->IsFunction()) {
        return std::unexpected(Error("the typescript tooling driver is incomplete"));
    }
    transpile_function.Reset(isolate, transpile.As<v8::Function>());
    parse_function.Reset(isolate, parse.As<v8::Function>());
    inject_function.Reset(isolate, inject.As<v8::Function>());

    auto kinds = std::make_shared<std::vector<std::string>>();
    const v8::Local<v8::Array> name_list = names.As<v8::Array>();
    kinds->reserve(name_list->Length());
    for (std::uint32_t i = 0; i < name_list->Length(); ++i) {
        v8::Local<v8::Value> name;
        // An unreadable name becomes an empty string instead of being skipped, which keeps each
        // later name at the index equal to its kind number.
        kinds->push_back(name_list->Get(context, i).ToLocal(&name) && name->IsString()
                             ? to_utf8(isolate, name)
                             : std::string());
    }
    kind_names = std::move(kinds);
    return {};
}

// A failure here is logged and goes no further: the compiler is already usable, and the next load
// simply finds no fitting cache.
void Compiler::State::write_code_cache(const std::filesystem::path& file, std::string_view identity,
                                       v8::Local<v8::UnboundScript> script) const {
    // The caller owns what CreateCodeCache returns. `payload` views its bytes, so it has to live
    // until the file has been encoded.
    const std::unique_ptr<v8::ScriptCompiler::CachedData> cache(
        v8::ScriptCompiler::CreateCodeCache(script));
    if (!cache || cache->length <= 0) {
        logging::warn(kLog, "v8 made no code cache for the typescript compiler");
        return;
    }
    const std::string_view payload(reinterpret_cast<const char*>(cache->data),
                                   static_cast<std::size_t>(cache->length));
    auto written = tarvex_platform::files::create_dirs(file.parent_path());
    if (written) {
        // Runs only once the folder exists; `written` carries the error of whichever step failed
        // to the one warning below.
        written =
            tarvex_platform::files::write_file_atomic(file, encode_code_cache(identity, payload));
    }
    if (!written) {
        logging::warn(kLog, "cannot write the typescript code cache: {}",
                      written.error().full_text());
        return;
    }
    logging::info(kLog, "wrote the typescript code cache {} ({} bytes)", file.string(),
                  payload.size());
}

// Turns the driver's rows into diagnostics with byte offsets into `source`, which must be the very
// text the compiler read, without its byte-order mark. A row that is no array is skipped.
std::vector<Diagnostic> Compiler::State::read_diagnostics(v8::Local<v8::Context> context,
                                                          v8::Local<v8::Value> list,
                                                          std::string_view file,
                                                          std::string_view source) const {
    std::vector<Diagnostic> diagnostics;
    if (!list->IsArray() || list.As<v8::Array>()->Length() == 0) return diagnostics;
    // Built only after the early return, as the map costs memory for the whole text and most of
    // its use is for texts with errors.
    const Utf16OffsetMap offsets(source);
    const v8::Local<v8::Array> entries = list.As<v8::Array>();
    for (std::uint32_t i = 0; i < entries->Length(); ++i) {
        v8::Local<v8::Value> value;
        if (!entries->Get(context, i).ToLocal(&value) || !value->IsArray()) continue;
        // [start, length, line, column, code, message], -1 where there is no place.
        const v8::Local<v8::Array> entry = value.As<v8::Array>();
        const std::int32_t start = element_int(context, entry, 0);
        const std::int32_t length = element_int(context, entry, 1);
        const std::int32_t line = element_int(context, entry, 2);
        const std::int32_t column = element_int(context, entry, 3);
        v8::Local<v8::Value> message;
        Diagnostic diagnostic;
        diagnostic.file = file;
        // Negative codes, including the -1 of a failed read, become 0 before the cast, which would
        // otherwise give a huge number.
        diagnostic.code = static_cast<std::uint32_t>(std::max(element_int(context, entry, 4), 0));
        if (entry->Get(context, 5).ToLocal(&message)) {
            diagnostic.message = to_utf8(isolate, message);
        }
        // A row without a place keeps its message and code, and its position fields keep their
        // defaults.
        if (start >= 0 && line >= 0 && column >= 0) {
            const auto from = static_cast<std::uint32_t>(start);
            // A negative length counts as an empty range.
            const auto to = from + static_cast<std::uint32_t>(std::max(length, 0));
            diagnostic.line = static_cast<std::uint32_t>(line) + 1;
            diagnostic.column = static_cast<std::uint32_t>(column) + 1;
            diagnostic.start = offsets.to_utf8(from);
            // Both ends are converted and then subtracted, as lengths differ between encodings:
            // for an "é" at the start of a text, start 0 and length 1 become bytes 0 to 2, so
            // length 2.
            diagnostic.length = offsets.to_utf8(to) - diagnostic.start;
        }
        diagnostics.push_back(std::move(diagnostic));
    }
    return diagnostics;
}

Compiler::Compiler(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defaulted here, where State is a complete type; the unique_ptr cannot delete it anywhere it is
// only declared.
Compiler::~Compiler() = default;

Result<std::unique_ptr<Compiler>> Compiler::load(const std::filesystem::path& code_cache_file) {
    // V8 needs its platform before the first isolate is made.
    v8_process::initialize_v8_platform();
    // Live isolates must all come from one snapshot; the program's is the polyfilled one.
    auto snapshot = polyfill::polyfilled_snapshot();
    if (!snapshot)
        return std::unexpected(std::move(snapshot.error()).context("cannot load typescript"));
    const auto started = std::chrono::steady_clock::now();
    // Declared before the scopes below, so that an early return leaves them first and disposes the
    // isolate after that.
    auto state = std::make_unique<State>();
    state->allocator.reset(v8::ArrayBuffer::Allocator::NewDefaultAllocator());
    v8::Isolate::CreateParams params;
    params.array_buffer_allocator = state->allocator.get();
    params.snapshot_blob = *snapshot;
    state->isolate = v8_process::new_isolate(params);
    v8::Isolate* isolate = state->isolate;
    // Set before any script runs, since the compiler script itself may nest deeply.
    set_stack_limit_from_thread(isolate);
    isolate->AddNearHeapLimitCallback(&State::on_near_heap_limit, state.get());

    v8::Isolate::Scope isolate_scope(isolate);
    v8::HandleScope handle_scope(isolate);
    const v8::Local<v8::Context> context = v8::Context::New(isolate);
    v8::Context::Scope context_scope(context);
    state->context.Reset(isolate, context);

    const std::optional<std::string_view> script = embedded::embedded_file(kCompilerScript);
    assert(script && "the build embeds the typescript compiler");
    const std::string identity =
        code_cache_identity(v8::V8::GetVersion(), polyfill::polyfilled_snapshot_name(),
                            kTypescriptVersion, script.value_or("").size());
    std::optional<std::string> cache_file;
    // Neither a missing nor an unreadable file stops the load; an unreadable one is logged as
    // well.
    if (auto read = tarvex_platform::files::read_file_bytes_if_exists(code_cache_file); read) {
        cache_file = std::move(*read);
    } else {
        logging::warn(kLog, "cannot read the typescript code cache: {}", read.error().full_text());
    }
    std::optional<std::string_view> payload;
    if (cache_file) {
        payload = decode_code_cache(*cache_file, identity);
        // A file that does not fit never reaches V8, which would not notice every mismatch itself.
        // It is replaced further down.
        if (!payload) state->code_cache_use = CodeCacheUse::Invalid;
    }

    v8::Local<v8::String> source_text;
    // V8 takes over the resource object and deletes it when the string dies; the text it points at
    // is not freed.
    if (!v8::String::NewExternalOneByte(isolate, new StaticOneByteText(script.value_or("")))
             .ToLocal(&source_text)) {
        return std::unexpected(Error("cannot hand the typescript compiler to v8"));
    }
    v8::ScriptOrigin origin(isolate, v8_string(isolate, "tarvex:typescript/typescript.js"));
    // The source owns the cached-data wrapper, not the bytes, which `cache_file` holds.
    auto* cached = payload ? new v8::ScriptCompiler::CachedData(
                                 reinterpret_cast<const std::uint8_t*>(payload->data()),
                                 static_cast<int>(payload->size()))
                           : nullptr;
    // `source` deletes `cached` when it goes, and `cached` is not touched after that. `cache_file`
    // must stay unchanged until the script is compiled, as the bytes are read in place.
    v8::ScriptCompiler::Source source(source_text, origin, cached);
    v8::Local<v8::Script> compiled;
    auto ran = state->run_script(context, source,
                                 cached ? v8::ScriptCompiler::kConsumeCodeCache
                                        : v8::ScriptCompiler::kNoCompileOptions,
                                 &compiled);
    if (!ran) return std::unexpected(std::move(ran.error()).context("cannot load typescript"));
    // V8 sets the rejected mark while compiling, so it can be read only now. A rejected cache is
    // no error: V8 has compiled the script from its text instead.
    if (cached) {
        state->code_cache_use =
            source.GetCachedData()->rejected ? CodeCacheUse::Rejected : CodeCacheUse::Accepted;
    }
    if (auto loaded = state->load_driver(context); !loaded) {
        return std::unexpected(std::move(loaded.error()).context("cannot load typescript"));
    }

    std::unique_ptr<Compiler> compiler(new Compiler(std::move(state)));
    // Absent, invalid and rejected caches all lead here. The warm-up goes first because V8
    // compiles most functions on their first call, and the cache holds just those compiled by the
    // time it is made. `compiled` is still valid, as the handle scope is open.
    if (compiler->code_cache_use() != CodeCacheUse::Accepted) {
        compiler->warm_up();
        compiler->state_->write_code_cache(code_cache_file, identity, compiled->GetUnboundScript());
    }
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - started;
    logging::info(kLog, "typescript {} loaded in {:.0f} ms, code cache {}", kTypescriptVersion,
                  took.count(), code_cache_use_name(compiler->code_cache_use()));
    return compiler;
}

CodeCacheUse Compiler::code_cache_use() const { return state_->code_cache_use; }

// Asks for a separate source map so that the functions writing maps get compiled too, then parses
// the same text for those the tree needs. The results are dropped.
void Compiler::warm_up() {
    // Failures here would show again on the first real request.
    const TranspileRequest request{.file_name = "tarvex:warm-up.tsx",
                                   .source = std::string(kWarmUpSource),
                                   .media_type = MediaType::Tsx,
                                   .source_maps = SourceMapMode::Separate};
    (void)transpile(request, MediaType::Tsx);
    (void)parse({.file_name = request.file_name, .source = request.source, .media_type = {}},
                MediaType::Tsx);
}

// V8 allows this from another thread while a call runs; that call then returns the "was stopped"
// error and clears the request. A request made when nothing runs stays pending and stops the next
// call.
void Compiler::terminate() { state_->isolate->TerminateExecution(); }

// Compiles as `type` says; the request's own `media_type` is not read here. The type must be one
// that needs transpiling.
Result<TranspiledModule> Compiler::transpile(const TranspileRequest& request, MediaType type) {
    assert(needs_transpile(type));
    const auto checked = compiler_input(request.file_name, request.source, "transpile");
    if (!checked) return std::unexpected(checked.error());
    const std::string_view source = *checked;
    v8::Isolate* isolate = state_->isolate;
    v8::Isolate::Scope isolate_scope(isolate);
    // Handles made from here on end with this scope, so everything returned is copied into C++
    // strings first.
    v8::HandleScope handle_scope(isolate);
    const v8::Local<v8::Context> context = state_->context.Get(isolate);
    v8::Context::Scope context_scope(context);

    const bool with_map = request.source_maps != SourceMapMode::None;
    std::array<v8::Local<v8::Value>, 4> arguments = {
        v8_string(isolate, source), v8_string(isolate, request.file_name),
        v8_string(isolate, compile_name(type)), v8::Boolean::New(isolate, with_map)};
    auto result = state_->call(context, state_->transpile_function, arguments);
    if (!result) {
        return std::unexpected(
            std::move(result.error()).context("cannot transpile " + request.file_name));
    }
    const std::vector<Diagnostic> diagnostics = state_->read_diagnostics(
        context, property(context, *result, "diagnostics"), request.file_name, source);
    // Any diagnostic fails the whole request, and the code the driver may have produced beside it
    // is dropped.
    if (!diagnostics.empty()) {
        return std::unexpected(Error(format_diagnostics(diagnostics))
                                   .context("cannot transpile " + request.file_name));
    }

    TranspiledModule module;
    module.code = to_utf8(isolate, property(context, *result, "code"));
    // The driver is not asked for a map in mode None, so the property is not read either;
    // converting an undefined one would give the text "undefined".
    std::string map = with_map ? to_utf8(isolate, property(context, *result, "map")) : "";
    switch (request.source_maps) {
    case SourceMapMode::None:
        break;
    // The map travels inside the code as a base64 data URL, and `source_map` is left unset.
    case SourceMapMode::Inline:
        module.code += kInlineMapPrefix;
        module.code += source_map_data_url(map);
        module.code += '\n';
        break;
    case SourceMapMode::Separate:
        module.source_map = std::move(map);
        break;
    }
    return module;
}

// Lets the driver rewrite the source; a text in the answer is the new source, anything else means
// nothing was changed and gives nullopt. That differs from an error, which means the driver
// failed.
Result<std::optional<std::string>> Compiler::inject_handle_names(const TranspileRequest& request,
                                                                 MediaType type) {
    const auto source = compiler_input(request.file_name, request.source, "transpile");
    if (!source) return std::unexpected(source.error());
    v8::Isolate* isolate = state_->isolate;
    v8::Isolate::Scope isolate_scope(isolate);
    v8::HandleScope handle_scope(isolate);
    const v8::Local<v8::Context> context = state_->context.Get(isolate);
    v8::Context::Scope context_scope(context);

    auto result = state_->call_on_source(context, state_->inject_function, *source, type);
    if (!result) {
        return std::unexpected(
            std::move(result.error()).context("cannot transpile " + request.file_name));
    }
    if (!(*result)->IsString()) return std::nullopt;
    return to_utf8(isolate, *result);
}

// Syntax errors do not fail a parse: they come back in the tree's diagnostics beside whatever
// nodes the driver gave. An error means the text was too large, the driver failed or its answer
// had the wrong shape.
Result<SyntaxTree> Compiler::parse(const ParseRequest& request, MediaType type) {
    const auto checked = compiler_input(request.file_name, request.source, "parse");
    if (!checked) return std::unexpected(checked.error());
    const std::string_view source = *checked;
    v8::Isolate* isolate = state_->isolate;
    v8::Isolate::Scope isolate_scope(isolate);
    v8::HandleScope handle_scope(isolate);
    const v8::Local<v8::Context> context = state_->context.Get(isolate);
    v8::Context::Scope context_scope(context);

    auto result = state_->call_on_source(context, state_->parse_function, source, type);
    if (!result) {
        return std::unexpected(
            std::move(result.error()).context("cannot parse " + request.file_name));
    }
    const v8::Local<v8::Value> node_fields = property(context, *result, "nodes");
    const v8::Local<v8::Value> texts = property(context, *result, "texts");
    if (!node_fields->IsInt32Array() || !texts->IsArray()) {
        return std::unexpected(Error("the typescript tooling driver gave no syntax tree"));
    }

    // Six fields a node: kind, start, end, parent, descendants end, flags.
    constexpr std::size_t kFields = 6;
    const v8::Local<v8::Int32Array> typed = node_fields.As<v8::Int32Array>();
    std::vector<std::int32_t> fields(typed->Length());
    // The numbers are copied out of V8's heap in one go, which spares a property read for each
    // field; the size is in bytes.
    typed->CopyContents(fields.data(), fields.size() * sizeof(std::int32_t));
    // Rounds down, so an incomplete last node is dropped: 18 numbers make three nodes, and node 1
    // takes numbers 6 to 11.
    const std::size_t count = fields.size() / kFields;
    const Utf16OffsetMap offsets(source);
    SyntaxTree tree;
    tree.nodes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t* f = &fields[i * kFields];
        // Start and end arrive as UTF-16 offsets and are stored as byte offsets into the text
        // without its mark. `parent` stays signed, while `descendants_end` is a node index and
        // needs no conversion.
        tree.nodes[i] = SyntaxNode{.kind = static_cast<std::uint16_t>(f[0]),
                                   .flags = static_cast<NodeFlag>(f[5]),
                                   .start = offsets.to_utf8(static_cast<std::uint32_t>(f[1])),
                                   .end = offsets.to_utf8(static_cast<std::uint32_t>(f[2])),
                                   .parent = f[3],
                                   .descendants_end = static_cast<std::uint32_t>(f[4]),
                                   .text = {}};
    }
    const v8::Local<v8::Array> text_pairs = texts.As<v8::Array>();
    // Texts come as a flat list of node index and text, for just the nodes that have one: [0, "a",
    // 2, "b"] fills nodes 0 and 2 and leaves node 1 empty. An odd last element has no partner and
    // is ignored.
    for (std::uint32_t i = 0; i + 1 < text_pairs->Length(); i += 2) {
        const std::int32_t index = element_int(context, text_pairs, i);
        v8::Local<v8::Value> text;
        // The index comes from script, so it is checked before it is used on `nodes`; a bad pair
        // is skipped and the rest still count.
        if (index < 0 || static_cast<std::size_t>(index) >= count ||
            !text_pairs->Get(context, i + 1).ToLocal(&text)) {
            continue;
        }
        tree.nodes[static_cast<std::size_t>(index)].text = to_utf8(isolate, text);
    }
    tree.diagnostics = state_->read_diagnostics(context, property(context, *result, "diagnostics"),
                                                request.file_name, source);
    // Only a real `true` counts, so a missing property means the text is no module.
    tree.is_module = property(context, *result, "isModule")->IsTrue();
    tree.kind_names = state_->kind_names;
    return tree;
}

} // namespace tarvex_jsrt::typescript
