#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_jsrt::web {

/// The host side of `fetch` (web/fetch.js). `fetchSend(url, method, headers, body, follow, id)`
/// (headers as one flat name-value array, body a Uint8Array or undefined, `id` the script's
/// number for this fetch) resolves to `{status, statusText, headers, url, redirected, bodyId}`
/// once the answer is complete; `fetchStop(id)` cancels the transfer of a fetch still in
/// flight, and `fetchTakeBody(bodyId)` hands over the body as an ArrayBuffer, once.
///
/// Requests go out on the HTTP client's worker pool, never blocking the runtime's thread. Each
/// host reached, the first and every redirect target, must be granted by the runtime's net
/// permission. Redirects are followed (at most `kMaxFetchRedirects`) only to https, or from
/// this machine to this machine over http; "authorization", "cookie" and
/// "proxy-authorization" are dropped when a redirect leaves the origin. Bodies are capped at
/// `kMaxFetchBodyBytes`.
[[nodiscard]] std::vector<runtime::OpDecl> fetch_natives();

} // namespace tarvex_jsrt::web
