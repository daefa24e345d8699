#pragma once

#include "error/error.hpp"
#include "ops/errors.hpp"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarvex_jsrt::modules {

class CodeCacheStore;

/// Why a specifier is being resolved.
enum class ResolutionKind { Main, Import, DynamicImport };

enum class ModuleType { JavaScript, Json };

/// The text of one module as the loader found it.
struct ModuleSource {
    std::string code;
    ModuleType type = ModuleType::JavaScript;
    std::string requested_url;
    /// Present only when the text came from another URL (a redirect): the module is registered
    /// under it, and every URL redirecting there shares the one instance.
    std::optional<std::string> found_url{};
    /// Where the compiled code of this text is kept between runs; absent: it is not.
    std::shared_ptr<const CodeCacheStore> code_cache{};
};

/// A failure to resolve or load, as script sees it: "URIError" for refused specifiers and URL
/// parse errors, "Error" for loader failures.
struct LoaderError {
    ops::ErrorClass error_class = ops::ErrorClass::Error;
    std::string message;
};

using ResolveResult = tarvex_platform::Checked<std::string, LoaderError>;
using LoadResult = tarvex_platform::Checked<ModuleSource, LoaderError>;
/// A load that takes time. It runs on the runtime's `io_context` outside any poll, so it must
/// not touch V8; its result is picked up by the next poll.
using DeferredLoad = boost::asio::awaitable<LoadResult>;
using LoadResponse = std::variant<LoadResult, DeferredLoad>;

/// What the program tells the runtime about modules. Called on the runtime's thread only.
class ModuleLoader {
public:
    virtual ~ModuleLoader() = default;

    /// The URL `specifier` stands for when imported from `referrer` (a URL, or empty or "."
    /// for code with no location).
    [[nodiscard]] virtual ResolveResult resolve(std::string_view specifier,
                                                std::string_view referrer, ResolutionKind kind) = 0;

    /// The source of `url`, now or later. The requested type (import assertions) is not
    /// passed: the source says what it is.
    [[nodiscard]] virtual LoadResponse
    load(const std::string& url, const std::optional<std::string>& referrer, bool is_dynamic) = 0;

    /// The source map of a loaded module, for stack traces; none by default.
    [[nodiscard]] virtual std::optional<std::string> source_map(std::string_view url) {
        (void)url;
        return std::nullopt;
    }
};

} // namespace tarvex_jsrt::modules
