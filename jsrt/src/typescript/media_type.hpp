#pragma once

#include <string_view>

namespace tarvex_jsrt::typescript {

/// The dialect of a module's text, as its name's extension says.
enum class MediaType { JavaScript, Jsx, TypeScript, Mts, Cts, Dts, Tsx, Json };

/// The media type of a file name or URL: `.ts .mts .cts .tsx .jsx .json`, declaration files
/// (`.d.ts .d.mts .d.cts`); anything else, a name without an extension included, is
/// JavaScript. A URL's query and fragment are ignored; case matters, as in URLs.
[[nodiscard]] MediaType media_type_from_name(std::string_view name);

/// Whether the compiler must rewrite text of this type before an engine can run it.
[[nodiscard]] bool needs_transpile(MediaType type);

/// A file name with the type's extension ("module.tsx"), which is all the compiler needs to
/// pick the dialect.
[[nodiscard]] std::string_view compile_name(MediaType type);

/// Short lower-case name for logs and cache keys ("tsx", "dts").
[[nodiscard]] std::string_view media_type_name(MediaType type);

} // namespace tarvex_jsrt::typescript
