#pragma once

#include "map_keys/map_scopes.hpp"

#include <set>
#include <span>
#include <string>

namespace tarvex_records::map_keys {

/// The names of the servers a share's host hints name: a hint is "host" or "host:port" (the
/// port one to five digits, an optional leading "+", at most 65535); a server matches when its
/// host, trimmed, equals the hint's ignoring ASCII letter case and, when the hint has a port,
/// its port equals it. Sorted, each once.
[[nodiscard]] std::set<std::string> match_host_hints(std::span<const std::string> hints,
                                                     std::span<const ScopeServer> servers);

} // namespace tarvex_records::map_keys
