#include "modules/code_cache_store.hpp"

#include "files/folders.hpp"
#include "files/read_file.hpp"
#include "logging/log.hpp"
#include "polyfill/polyfill.hpp"
#include "process/v8_platform.hpp"
#include "typescript/code_cache.hpp"
#include "typescript/content_hash.hpp"

#include <fmt/format.h>
#include <unistd.h>
#include <v8.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <random>
#include <system_error>

namespace tarvex_jsrt::modules {
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_jsrt::modules"};

std::string_view kind_name(CompiledKind kind) {
    return kind == CompiledKind::Module ? "module" : "function";
}

/// A kept payload as V8 takes it; the source owns the wrapper, `payload` the bytes.
v8::ScriptCompiler::CachedData* cached_data(const std::optional<std::string>& payload) {
    if (!payload) return nullptr;
    return new v8::ScriptCompiler::CachedData(
        reinterpret_cast<const std::uint8_t*>(payload->data()), static_cast<int>(payload->size()));
}

// Whether V8 took the cache; a rejected one is removed, so the next compile keeps a new one.
bool note_use(const CodeCacheStore& store, CompiledKind kind, std::string_view text,
              const v8::ScriptCompiler::Source& source) {
    const v8::ScriptCompiler::CachedData* data = source.GetCachedData();
    const bool accepted = data != nullptr && !data->rejected;
    if (data != nullptr && data->rejected) store.discard(kind, text);
    store.count(accepted);
    return accepted;
}

void keep(const CodeCacheStore& store, CompiledKind kind, std::string_view text,
          v8::ScriptCompiler::CachedData* made) {
    const std::unique_ptr<v8::ScriptCompiler::CachedData> owned(made);
    if (!owned || owned->length <= 0) return;
    store.write(kind, text,
                std::string_view(reinterpret_cast<const char*>(owned->data),
                                 static_cast<std::size_t>(owned->length)));
}

} // namespace

CodeCacheStore::CodeCacheStore(std::filesystem::path folder, std::string engine)
    : folder_(std::move(folder)), engine_(std::move(engine)) {}

// One hash of what the text was compiled as and the text names the file and is checked in it.
std::string CodeCacheStore::identity(std::string_view hash) const {
    return fmt::format("{} sha256 {}", engine_, hash);
}

std::string CodeCacheStore::hash_of(CompiledKind kind, std::string_view text) {
    return typescript::content_hash({kind_name(kind), text});
}

std::filesystem::path CodeCacheStore::file_of(CompiledKind kind, std::string_view text) const {
    return file_named(hash_of(kind, text));
}

std::filesystem::path CodeCacheStore::file_named(std::string_view hash) const {
    return folder_ / fmt::format("{}.v8cache", hash);
}

std::optional<std::string> CodeCacheStore::read(CompiledKind kind, std::string_view text) const {
    const std::string hash = hash_of(kind, text);
    const std::filesystem::path file = file_named(hash);
    auto bytes = tarvex_platform::files::read_file_bytes_if_exists(file);
    if (!bytes || !*bytes) return std::nullopt;
    std::optional<std::string_view> payload =
        typescript::decode_code_cache(**bytes, identity(hash));
    if (!payload) {
        logging::info(kLog,
                      "dropping the code cache {}: made for another text or engine, or damaged",
                      file.string());
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return std::nullopt;
    }
    return std::string(*payload);
}

void CodeCacheStore::write(CompiledKind kind, std::string_view text,
                           std::string_view payload) const {
    if (auto made = tarvex_platform::files::create_dirs(folder_); !made) {
        logging::warn(kLog, "cannot keep a code cache: {}", made.error().full_text());
        return;
    }
    // No flush to disk: a file a crash cut short fails its check and is made again, and a
    // first start writes one per package file.
    static const unsigned process_tag = std::random_device{}();
    static std::atomic<unsigned> written{0};
    const std::string hash = hash_of(kind, text);
    const std::filesystem::path file = file_named(hash);
    const std::filesystem::path temporary =
        file.string() + fmt::format(".{:08x}-{}.tmp", process_tag, written++);
    std::error_code error;
    {
        const std::string bytes = typescript::encode_code_cache(identity(hash), payload);
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) error = std::make_error_code(std::errc::io_error);
    }
    if (!error) std::filesystem::rename(temporary, file, error);
    if (error) {
        logging::warn(kLog, "cannot keep the code cache {}: {}", file.string(), error.message());
        std::filesystem::remove(temporary, error);
    }
}

void CodeCacheStore::discard(CompiledKind kind, std::string_view text) const {
    std::error_code ignored;
    std::filesystem::remove(file_of(kind, text), ignored);
}

std::string engine_identity() {
    // The cache tag hashes the flags: read it once they are set.
    process::initialize_v8_platform();
    return fmt::format("v8 {} tag {} flags [{}] snapshot {}", v8::V8::GetVersion(),
                       v8::ScriptCompiler::CachedDataVersionTag(), process::v8_flags(),
                       polyfill::polyfilled_snapshot_name());
}

namespace {

// Compiles through `store`: `compile(source, options)` gives the compiled handle, `made(handle)`
// its new cache.
template <typename T, typename Compile, typename MakeCache>
v8::MaybeLocal<T> compile_cached(const CodeCacheStore* store, CompiledKind kind,
                                 std::string_view text, v8::Local<v8::String> code,
                                 const v8::ScriptOrigin& origin, Compile compile, MakeCache made) {
    const std::optional<std::string> payload = store ? store->read(kind, text) : std::nullopt;
    v8::ScriptCompiler::Source source(code, origin, cached_data(payload));
    v8::Local<T> compiled;
    if (!compile(source, payload ? v8::ScriptCompiler::kConsumeCodeCache
                                 : v8::ScriptCompiler::kNoCompileOptions)
             .ToLocal(&compiled)) {
        return {};
    }
    if (store && !note_use(*store, kind, text, source)) keep(*store, kind, text, made(compiled));
    return compiled;
}

} // namespace

v8::MaybeLocal<v8::Module> compile_module_cached(v8::Isolate* isolate, const CodeCacheStore* store,
                                                 std::string_view text, v8::Local<v8::String> code,
                                                 const v8::ScriptOrigin& origin) {
    return compile_cached<v8::Module>(
        store, CompiledKind::Module, text, code, origin,
        [isolate](v8::ScriptCompiler::Source& source, v8::ScriptCompiler::CompileOptions options) {
            return v8::ScriptCompiler::CompileModule(isolate, &source, options);
        },
        [](v8::Local<v8::Module> module) {
            return v8::ScriptCompiler::CreateCodeCache(module->GetUnboundModuleScript());
        });
}

v8::MaybeLocal<v8::Function> compile_function_cached(v8::Local<v8::Context> context,
                                                     const CodeCacheStore* store,
                                                     std::string_view text,
                                                     v8::Local<v8::String> code,
                                                     const v8::ScriptOrigin& origin,
                                                     std::span<v8::Local<v8::String>> parameters) {
    return compile_cached<v8::Function>(
        store, CompiledKind::Function, text, code, origin,
        [&](v8::ScriptCompiler::Source& source, v8::ScriptCompiler::CompileOptions options) {
            return v8::ScriptCompiler::CompileFunction(context, &source, parameters.size(),
                                                       parameters.data(), 0, nullptr, options);
        },
        [](v8::Local<v8::Function> function) {
            return v8::ScriptCompiler::CreateCodeCacheForFunction(function);
        });
}

} // namespace tarvex_jsrt::modules
