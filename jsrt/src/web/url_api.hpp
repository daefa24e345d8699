#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_jsrt::web {

/// The host side of `URL` and `URLSearchParams` (web/url.js): `urlParse(input, base?)` and
/// `urlSet(href, part, value)` give a URL's parts as an array (href, protocol, username,
/// password, host, hostname, port, pathname, search, hash, origin), `urlParse` undefined when
/// the input is no URL; `formParse(text)` gives name-value pairs as one flat array and
/// `formSerialize(flat)` writes them back.
[[nodiscard]] std::vector<runtime::OpDecl> url_natives();

} // namespace tarvex_jsrt::web
