#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvex_script::module_loader {

/// The path and query of a module URL ("scheme://host/path?query#fragment"), as written.
struct UrlParts {
    std::string_view path;
    std::optional<std::string_view> query;
};

[[nodiscard]] UrlParts url_parts(std::string_view url);

/// The first value of `name` in a form-encoded query, decoded ("+" as space).
[[nodiscard]] std::optional<std::string> query_value(std::string_view query, std::string_view name);

/// `text` as a JSON string literal, for generated module code.
[[nodiscard]] std::string json_string_literal(std::string_view text);

} // namespace tarvex_script::module_loader
