#pragma once

#include "modules/module_loader.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tarvex_script::module_loader {

/// The modules behind "tarvex:core", "tarvex:widgets" and "tarvex:params" are generated per
/// creator: the URL a specifier resolves to names the importing creator, and the runtime loads
/// each URL once, so every creator gets its own API instance.

/// What "tarvex:core" (`scheme` "tarvex-core") or "tarvex:widgets" ("tarvex-widgets") resolves
/// to from `referrer`: the package version's instance for a package module, the module's own
/// for a `file:` module (its URL form-encoded in "ref"), else the user's.
[[nodiscard]] std::string api_module_url(std::string_view scheme, std::string_view referrer);

/// What "tarvex:params" resolves to: the package's parameters for a package module, else the
/// empty set ("tarvex-params:///").
[[nodiscard]] std::string params_module_url(std::string_view referrer);

/// The creator a "tarvex-core:" or "tarvex-widgets:" URL names, as the compact JSON the API
/// hooks take: {"kind":"user"}, {"kind":"module","referrer":...} or
/// {"kind":"package","owner":...,"name":...,"version":...}. Nothing for any other path.
[[nodiscard]] std::optional<std::string> creator_json_from_url(std::string_view url);

/// The generated module of a "tarvex-core:" URL; "invalid tarvex:core url <url>" when it names
/// no creator.
[[nodiscard]] tarvex_jsrt::modules::LoadResult load_core_module(const std::string& url);
/// The generated module of a "tarvex-widgets:" URL, the JSX runtime included; "invalid
/// tarvex:widgets url <url>" when it names no creator.
[[nodiscard]] tarvex_jsrt::modules::LoadResult load_widgets_module(const std::string& url);
/// The generated module of a "tarvex-params:" URL; "invalid tarvex:params url <url>" unless its
/// path is empty or owner/name.
[[nodiscard]] tarvex_jsrt::modules::LoadResult load_params_module(const std::string& url);

} // namespace tarvex_script::module_loader
