#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvex_inspector::front_end {

/// The variable that replaces the front end with a URL template of the user's.
constexpr std::string_view kFrontEndVariable = "TARVEX_INSPECTOR_FRONTEND";
/// What the template's "{ws}" stands for.
constexpr std::string_view kWsPlaceholder = "{ws}";

/// The developer-tools page Qt WebEngine serves from its own data, on the origin whose
/// WebSocket `Origin` the inspector server admits.
constexpr std::string_view kEmbeddedStartPage = "devtools://devtools/bundled/js_app.html";

/// `ws` safe to place in a URL's query: "&", "#", "%", "+", white space and control characters
/// percent-encoded, so the target list cannot add query keys of its own; ":" and "/" stay.
[[nodiscard]] std::string encode_ws_value(std::string_view ws);

/// The front end's URL for the encoded `ws` value: `frontend_template` with every "{ws}"
/// replaced (nothing else changed or checked, so an empty template gives an empty URL), or
/// without a template the embedded start page with the `ws`, `experiments` and `v8only` keys.
[[nodiscard]] std::string front_end_url(std::string_view ws,
                                        const std::optional<std::string>& frontend_template);

/// The template from the environment; none when the variable is unset or not valid UTF-8.
[[nodiscard]] std::optional<std::string> frontend_template_from_environment();

} // namespace tarvex_inspector::front_end
