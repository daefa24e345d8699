/*
 * Keeps V8's compiled code on disk, so that a text compiled before can skip most of that work.
 * `compile_cached` ties it together: it reads a payload for the text, offers it to V8, and writes
 * a new one when there was none or V8 rejected it. A file is found by the hash of its text and
 * kind, and the engine identity stored inside decides whether it still applies. Files sit in
 * folders that mirror the package versions beside the cache folder, which lets `sweep` drop those
 * whose package version is gone. Failures to read or write a cache file count as a miss and do not
 * fail the compile.
 */
#include "modules/code_cache_store.hpp"

#include "convert/strings.hpp"
#include "files/folders.hpp"
#include "files/read_file.hpp"
#include "logging/log.hpp"
#include "modules/specifier.hpp"
#include "polyfill/polyfill.hpp"
#include "typescript/code_cache.hpp"
#include "typescript/content_hash.hpp"
#include "v8_process/v8_platform.hpp"

#include <fmt/format.h>
#include <unistd.h>
#include <v8.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <vector>

namespace tarvex_jsrt::modules {
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_jsrt::modules"};

// The name is part of the hash, so one text compiled both as a module and as a function gets two
// files. Changing a name here orphans the existing files of that kind.
std::string_view kind_name(CompiledKind kind) {
    return kind == CompiledKind::Module ? "module" : "function";
}

/// A kept payload as V8 takes it; the source owns the wrapper, `payload` the bytes.
v8::ScriptCompiler::CachedData* cached_data(const std::optional<std::string>& payload) {
    if (!payload) return nullptr;
    // The wrapper does not own the bytes, so `payload` must outlive the source it is given to.
    return new v8::ScriptCompiler::CachedData(
        reinterpret_cast<const std::uint8_t*>(payload->data()), static_cast<int>(payload->size()));
}

// Whether V8 took the cache; a rejected one is removed, so the next compile keeps a new one.
bool note_use(const CodeCacheStore& store, CompiledKind kind, std::string_view text,
              std::string_view from, const v8::ScriptCompiler::Source& source) {
    // V8 sets `rejected` during compilation, so this is meaningful only after the compile call.
    // Having had no cache to offer counts as a miss, just as a rejection does.
    const v8::ScriptCompiler::CachedData* data = source.GetCachedData();
    const bool accepted = data != nullptr && !data->rejected;
    if (data != nullptr && data->rejected) store.discard(kind, text, from);
    store.count(accepted);
    return accepted;
}

void keep(const CodeCacheStore& store, CompiledKind kind, std::string_view text,
          std::string_view from, v8::ScriptCompiler::CachedData* made) {
    // Takes ownership first, so V8's buffer is freed on each path, including the early return.
    const std::unique_ptr<v8::ScriptCompiler::CachedData> owned(made);
    if (!owned || owned->length <= 0) return;
    store.write(kind, text,
                std::string_view(reinterpret_cast<const char*>(owned->data),
                                 static_cast<std::size_t>(owned->length)),
                from);
}

} // namespace

// The parent of `folder` is taken to be the folder that holds the packages; `package_version_of`
// and `sweep` both rely on that.
CodeCacheStore::CodeCacheStore(std::filesystem::path folder, std::string engine)
    : folder_(std::move(folder)), engine_(std::move(engine)) {}

// One hash of what the text was compiled as and the text names the file and is checked in it.
std::string CodeCacheStore::identity(std::string_view hash) const {
    // The engine is in the identity but not in the file name. After an engine change the same text
    // leads to the same file, whose check fails, so it is replaced and does not pile up beside a
    // new one.
    return fmt::format("{} sha256 {}", engine_, hash);
}

std::string CodeCacheStore::hash_of(CompiledKind kind, std::string_view text) {
    return typescript::content_hash({kind_name(kind), text});
}

std::filesystem::path CodeCacheStore::file_of(CompiledKind kind, std::string_view text,
                                              std::string_view source) const {
    return file_named(hash_of(kind, text), source);
}

// With no package version the middle part is empty and the file lands directly in `folder_`.
std::filesystem::path CodeCacheStore::file_named(std::string_view hash,
                                                 std::string_view source) const {
    return folder_ / package_version_of(source) / fmt::format("{}.v8cache", hash);
}

// Gives the "<name>/<version>" part of a source path, or an empty path for a source outside any
// package version. With the cache in "/p/cache", "/p/@s/lib/1.2.0/a.js" becomes
// "@s/lib/1.2.0/a.js": two name parts, four parts in all, result "@s/lib/1.2.0". "/p/lib/a.js" has
// two parts where three are needed, so the result is empty.
std::filesystem::path CodeCacheStore::package_version_of(std::string_view source) const {
    if (source.empty()) return {};
    std::filesystem::path path;
    if (source.starts_with("file:")) {
        auto from_url = path_from_file_url(source);
        if (!from_url) return {};
        path = std::move(*from_url);
    } else {
        path = std::filesystem::path(source);
    }
    // Works on the text of the paths alone: the disk is not read and links are not resolved. A
    // source outside the packages folder gives a path that starts with "..", which the loop below
    // turns away.
    const std::filesystem::path relative =
        path.lexically_normal().lexically_relative(folder_.parent_path().lexically_normal());
    std::vector<std::filesystem::path> parts(relative.begin(), relative.end());
    // A scoped name has two parts; the file itself comes after the version.
    const std::size_t name_parts = !parts.empty() && parts[0].string().starts_with('@') ? 2 : 1;
    if (parts.size() < name_parts + 2) return {};
    std::filesystem::path version;
    // The bound is inclusive to take the version after the name: two parts for a plain name, three
    // for a scoped one.
    for (std::size_t i = 0; i <= name_parts; ++i) {
        const std::string part = parts[i].string();
        // Keeps the result from climbing out of the cache folder, and leaves hidden folders out.
        if (part.empty() || part == "." || part == ".." || part.starts_with('.')) return {};
        version /= parts[i];
    }
    return version;
}

std::optional<std::string> CodeCacheStore::read(CompiledKind kind, std::string_view text,
                                                std::string_view source) const {
    const std::string hash = hash_of(kind, text);
    const std::filesystem::path file = file_named(hash, source);
    auto bytes = tarvex_platform::files::read_file_bytes_if_exists(file);
    // A read error and a missing file are both a plain miss.
    if (!bytes || !*bytes) return std::nullopt;
    std::optional<std::string_view> payload =
        typescript::decode_code_cache(**bytes, identity(hash));
    if (!payload) {
        logging::info(kLog,
                      "dropping the code cache {}: made for another text or engine, or damaged",
                      file.string());
        // Removed at once; the compile that follows then finds no payload and writes a fresh file.
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return std::nullopt;
    }
    // Copied because the decoded view points into `bytes`, which ends with this call.
    return std::string(*payload);
}

void CodeCacheStore::write(CompiledKind kind, std::string_view text, std::string_view payload,
                           std::string_view source) const {
    const std::string hash = hash_of(kind, text);
    const std::filesystem::path file = file_named(hash, source);
    if (auto made = tarvex_platform::files::create_dirs(file.parent_path()); !made) {
        logging::warn(kLog, "cannot keep a code cache: {}", made.error().full_text());
        return;
    }
    // No flush to disk: a file a crash cut short fails its check and is made again, and a
    // first start writes one per package file.
    static const unsigned process_tag = std::random_device{}();
    // The random tag keeps processes apart and the counter keeps threads and repeated writes
    // apart, so no two writers share a temporary file. A first write might end in
    // ".0000beef-0.tmp".
    static std::atomic<unsigned> written{0};
    const std::filesystem::path temporary =
        file.string() + fmt::format(".{:08x}-{}.tmp", process_tag, written++);
    std::error_code error;
    {
        const std::string bytes = typescript::encode_code_cache(identity(hash), payload);
        // The inner scope closes the stream before the file is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Stream errors stick, so this one check also catches a failed open or write.
        if (!out.flush()) error = std::make_error_code(std::errc::io_error);
    }
    // The rename replaces an existing file in one step, so a reader sees the old file or the
    // complete new one, not a half-written one.
    if (!error) std::filesystem::rename(temporary, file, error);
    if (error) {
        logging::warn(kLog, "cannot keep the code cache {}: {}", file.string(), error.message());
        std::filesystem::remove(temporary, error);
    }
}

void CodeCacheStore::discard(CompiledKind kind, std::string_view text,
                             std::string_view source) const {
    std::error_code ignored;
    std::filesystem::remove(file_of(kind, text, source), ignored);
}

namespace {

// Removes each "<version>" folder below `names` whose package version is not in `packages`,
// then `names` itself once it is empty.
void sweep_versions(const std::filesystem::path& names, const std::filesystem::path& packages) {
    std::error_code error;
    // If `names` cannot be listed, the iterator starts at its end and the loop is skipped.
    for (const auto& version : std::filesystem::directory_iterator(names, error)) {
        std::error_code ignored;
        if (std::filesystem::exists(packages / version.path().filename(), ignored)) continue;
        logging::info(kLog, "dropping the code caches of {}: the package version is gone",
                      version.path().string());
        std::filesystem::remove_all(version.path(), ignored);
    }
    std::error_code ignored;
    if (std::filesystem::is_empty(names, ignored)) std::filesystem::remove(names, ignored);
}

} // namespace

// Walks the cache tree beside the packages tree: "<cache>/lib/1.2.0" stays while
// "<packages>/lib/1.2.0" exists. A scope adds one level, so "@s" is opened and each name below it
// is swept in turn.
void CodeCacheStore::sweep() const {
    const std::filesystem::path packages = folder_.parent_path();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        std::error_code ignored;
        const std::string name = entry.path().filename().string();
        // Loose files belong to no package version, such as the caches `file_named` puts here for
        // sources outside the packages. They go with each sweep and are made again when next
        // compiled.
        if (!entry.is_directory(ignored)) {
            std::filesystem::remove(entry.path(), ignored);
            continue;
        }
        if (!name.starts_with('@')) {
            sweep_versions(entry.path(), packages / name);
            continue;
        }
        for (const auto& scoped : std::filesystem::directory_iterator(entry.path(), ignored)) {
            sweep_versions(scoped.path(), packages / name / scoped.path().filename());
        }
        if (std::filesystem::is_empty(entry.path(), ignored))
            std::filesystem::remove(entry.path(), ignored);
    }
}

void CodeCacheStore::sweep_once() const {
    static std::mutex mutex;
    static std::set<std::filesystem::path> swept;
    {
        const std::scoped_lock lock(mutex);
        // The folder is marked before its sweep and the lock is released first, so a second caller
        // returns at once, even while the first is still sweeping.
        if (!swept.insert(folder_.lexically_normal()).second) return;
    }
    sweep();
}

std::string engine_identity() {
    // The cache tag hashes the flags: read it once they are set.
    v8_process::initialize_v8_platform();
    // Anything that changes what V8 would accept or produce belongs in this string: a different
    // version, flag set or snapshot makes each older file fail its identity check in `read`.
    return fmt::format("v8 {} tag {} flags [{}] snapshot {}", v8::V8::GetVersion(),
                       v8::ScriptCompiler::CachedDataVersionTag(), v8_process::v8_flags(),
                       polyfill::polyfilled_snapshot_name());
}

namespace {

// Compiles through `store`: `compile(source, options)` gives the compiled handle, `made(handle)`
// its new cache.
template <typename T, typename Compile, typename MakeCache>
v8::MaybeLocal<T> compile_cached(v8::Isolate* isolate, const CodeCacheStore* store,
                                 CompiledKind kind, std::string_view text,
                                 v8::Local<v8::String> code, const v8::ScriptOrigin& origin,
                                 Compile compile, MakeCache made) {
    // Where the text was read from places its cache beside its package version's.
    std::string from;
    // Stays empty without a store or when the resource name is not a string; the cache file then
    // goes directly in the cache folder.
    if (store && origin.ResourceName()->IsString())
        from = convert::utf8(isolate, origin.ResourceName().As<v8::String>());
    // Declared before `source`, and so destroyed after it, because the source's cached data points
    // into these bytes.
    const std::optional<std::string> payload = store ? store->read(kind, text, from) : std::nullopt;
    v8::ScriptCompiler::Source source(code, origin, cached_data(payload));
    v8::Local<T> compiled;
    if (!compile(source, payload ? v8::ScriptCompiler::kConsumeCodeCache
                                 : v8::ScriptCompiler::kNoCompileOptions)
             .ToLocal(&compiled)) {
        // A failed compile leaves V8's exception to the caller, and the cache is neither counted
        // nor rewritten.
        return {};
    }
    // An accepted cache ends here. After a rejection `note_use` has already removed the old file,
    // so `keep` writes into a free place.
    if (store && !note_use(*store, kind, text, from, source))
        keep(*store, kind, text, from, made(compiled));
    return compiled;
}

} // namespace

// A null `store` compiles without any cache. The cache is made from the unbound module script, the
// part of a module that is not tied to a context.
v8::MaybeLocal<v8::Module> compile_module_cached(v8::Isolate* isolate, const CodeCacheStore* store,
                                                 std::string_view text, v8::Local<v8::String> code,
                                                 const v8::ScriptOrigin& origin) {
    return compile_cached<v8::Module>(
        isolate, store, CompiledKind::Module, text, code, origin,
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
        context->GetIsolate(), store, CompiledKind::Function, text, code, origin,
        [&](v8::ScriptCompiler::Source& source, v8::ScriptCompiler::CompileOptions options) {
            // The zero and null say that no context extension objects are passed.
            return v8::ScriptCompiler::CompileFunction(context, &source, parameters.size(),
                                                       parameters.data(), 0, nullptr, options);
        },
        [](v8::Local<v8::Function> function) {
            return v8::ScriptCompiler::CreateCodeCacheForFunction(function);
        });
}

} // namespace tarvex_jsrt::modules
