#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_jsrt::typescript {

/// What a V8 code cache was made for: it fits only this engine version, this script and
/// isolates from this kind of startup snapshot (the cache refers to read-only heap objects by
/// place, and V8 10.2 does not check that). The script is named by its compiler's version and
/// its size; V8 itself checks little more than the size, and hashing 9 MB on every start
/// would cost more than a tenth of what the cache saves.
[[nodiscard]] std::string code_cache_identity(std::string_view engine_version,
                                              std::string_view snapshot,
                                              std::string_view compiler_version,
                                              std::size_t script_size);

/// A code cache file's contents: a header naming the identity and the payload's size and CRC-32,
/// then the payload V8 produced.
[[nodiscard]] std::string encode_code_cache(std::string_view identity, std::string_view payload);

/// The payload of a file made by `encode_code_cache` for `identity`; nothing when the file is
/// for something else, truncated or damaged. The result views `file`.
[[nodiscard]] std::optional<std::string_view> decode_code_cache(std::string_view file,
                                                                std::string_view identity);

} // namespace tarvex_jsrt::typescript
