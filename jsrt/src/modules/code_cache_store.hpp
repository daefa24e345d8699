#pragma once

#include <v8-function.h>
#include <v8-local-handle.h>
#include <v8-maybe.h>
#include <v8-script.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvex_jsrt::modules {

/// What a text was compiled as: its code caches differ.
enum class CompiledKind { Module, Function };

/// V8 code caches of package texts, one file per text in one folder. A cache is data this
/// engine made, never code from outside: each file names the engine it fits, what the text was
/// compiled as and the text's SHA-256, and carries its payload's size and CRC-32. A file that
/// does not fit in every point, or is damaged, is removed and never handed to V8. The folder
/// may be shared by runtimes on several threads; a store itself is used by one thread.
///
/// The folder sits in the npm cache it serves. A text read from one of that cache's package
/// versions (its `source`, a path or `file:` URL, below "<name>/<version>/") has its cache in
/// the folder's "<name>/<version>/", so the caches of a version go once the version is gone;
/// a text from anywhere else has its cache in the folder itself.
class CodeCacheStore {
public:
    /// `engine` names the engine the caches fit, `engine_identity()` for this process.
    CodeCacheStore(std::filesystem::path folder, std::string engine);

    /// The payload kept for `text`, checked; nothing when there is none that fits.
    [[nodiscard]] std::optional<std::string> read(CompiledKind kind, std::string_view text,
                                                  std::string_view source = {}) const;
    /// Keeps `payload` for `text`. A failure to write is logged and costs only the cache.
    void write(CompiledKind kind, std::string_view text, std::string_view payload,
               std::string_view source = {}) const;
    /// Removes the cache of `text`.
    void discard(CompiledKind kind, std::string_view text, std::string_view source = {}) const;
    /// The file that holds the cache of `text`.
    [[nodiscard]] std::filesystem::path file_of(CompiledKind kind, std::string_view text,
                                                std::string_view source = {}) const;

    /// Removes the caches of package versions the npm cache no longer holds, and every cache
    /// kept in the folder itself (no package text is kept there).
    void sweep() const;
    /// `sweep`, the first time this process asks for this folder.
    void sweep_once() const;

    /// How many compiles V8 took a kept cache for, and how many found none or had it
    /// rejected.
    [[nodiscard]] std::size_t accepted() const { return accepted_; }
    [[nodiscard]] std::size_t missed() const { return missed_; }
    void count(bool accepted) const { ++(accepted ? accepted_ : missed_); }

private:
    [[nodiscard]] static std::string hash_of(CompiledKind kind, std::string_view text);
    [[nodiscard]] std::string identity(std::string_view hash) const;
    [[nodiscard]] std::filesystem::path file_named(std::string_view hash,
                                                   std::string_view source) const;
    /// "<name>/<version>" of the package version `source` was read from, or empty.
    [[nodiscard]] std::filesystem::path package_version_of(std::string_view source) const;

    std::filesystem::path folder_;
    std::string engine_;
    mutable std::atomic<std::size_t> accepted_{0};
    mutable std::atomic<std::size_t> missed_{0};
};

/// The engine of this process as its code caches depend on it: V8's version and cache tag,
/// the flags V8 was started with and the startup snapshot isolates come from.
[[nodiscard]] std::string engine_identity();

/// Compiles `text` (held in `code`) as a module, taking its cache from `store` when one fits
/// and keeping a new one when none did. Without a store, an ordinary compile.
[[nodiscard]] v8::MaybeLocal<v8::Module>
compile_module_cached(v8::Isolate* isolate, const CodeCacheStore* store, std::string_view text,
                      v8::Local<v8::String> code, const v8::ScriptOrigin& origin);

/// As `compile_module_cached`, for a function of `parameters` whose body is `text`.
[[nodiscard]] v8::MaybeLocal<v8::Function>
compile_function_cached(v8::Local<v8::Context> context, const CodeCacheStore* store,
                        std::string_view text, v8::Local<v8::String> code,
                        const v8::ScriptOrigin& origin,
                        std::span<v8::Local<v8::String>> parameters);

} // namespace tarvex_jsrt::modules
