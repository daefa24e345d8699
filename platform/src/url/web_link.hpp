#pragma once

#include "error/error.hpp"
#include "url/url.hpp"

#include <string>
#include <string_view>

namespace tarvex_platform::url {

/// A URL that passed the link check: http or https, with a host. Only `check_web_link` makes
/// one, so a function taking a `WebLink` cannot be handed unchecked text. Open `text()`: it is
/// exactly the normalised URL whose `host()` was checked.
class WebLink {
public:
    [[nodiscard]] const Url& url() const { return url_; }
    [[nodiscard]] const std::string& text() const { return url_.text; }
    [[nodiscard]] const std::string& host() const { return url_.host; }

private:
    explicit WebLink(Url url) : url_(std::move(url)) {}
    friend Result<WebLink> check_web_link(std::string_view text);

    Url url_;
};

/// Parses `text` (see `parse_url`) and accepts it only with the scheme http or https.
[[nodiscard]] Result<WebLink> check_web_link(std::string_view text);

} // namespace tarvex_platform::url
