#pragma once

#include <cstddef>

namespace tarvex_jsrt::web {

/// Largest answer body `fetch` keeps; a longer one fails the fetch rather than fill memory.
constexpr std::size_t kMaxFetchBodyBytes = 16 * 1024 * 1024;
/// Redirects `fetch` follows before it fails.
constexpr int kMaxFetchRedirects = 10;

} // namespace tarvex_jsrt::web
