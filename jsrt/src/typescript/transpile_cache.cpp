#include "typescript/transpile_cache.hpp"

#include "files/folders.hpp"
#include "files/read_file.hpp"
#include "files/write_file_atomic.hpp"
#include "logging/log.hpp"
#include "typescript/content_hash.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace tarvex_jsrt::typescript {
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_jsrt::typescript"};

constexpr std::string_view kMagic = "tarvex transpile cache 1\n";
constexpr std::size_t kKeySize = 64;

std::string_view source_map_mode_name(SourceMapMode mode) {
    switch (mode) {
    case SourceMapMode::None:
        return "none";
    case SourceMapMode::Inline:
        return "inline";
    case SourceMapMode::Separate:
        return "separate";
    }
    return "none";
}

bool is_key(std::string_view key) {
    return key.size() == kKeySize && std::ranges::all_of(key, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The header's last line: "<code size> <map size> <digest of code and map>".
std::string body_line(std::string_view code, std::string_view map) {
    return fmt::format("{} {} {}\n", code.size(), map.size(), content_hash({code, map}));
}

std::optional<std::size_t> read_size(std::string_view& text) {
    std::size_t value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr == text.data() + text.size() || *parsed.ptr != ' ') {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(parsed.ptr - text.data()) + 1);
    return value;
}

std::optional<TranspiledModule> decode_entry(std::string_view file, std::string_view key) {
    if (!file.starts_with(kMagic)) return std::nullopt;
    file.remove_prefix(kMagic.size());
    if (!file.starts_with(key) || file.substr(key.size(), 1) != "\n") return std::nullopt;
    file.remove_prefix(key.size() + 1);
    const std::size_t line_end = file.find('\n');
    if (line_end == std::string_view::npos) return std::nullopt;
    const std::string_view line = file.substr(0, line_end + 1);
    std::string_view sizes = line;
    const auto code_size = read_size(sizes);
    const auto map_size = code_size ? read_size(sizes) : std::nullopt;
    const std::string_view body = file.substr(line_end + 1);
    if (!map_size || *code_size > body.size() || body.size() - *code_size != *map_size) {
        return std::nullopt;
    }
    TranspiledModule module{.code = std::string(body.substr(0, *code_size)),
                            .source_map = std::string(body.substr(*code_size)),
                            .from_cache = true};
    if (line != body_line(module.code, module.source_map)) return std::nullopt;
    return module;
}

} // namespace

std::string transpile_cache_key(const TranspileRequest& request, MediaType type,
                                std::string_view compiler_identity) {
    return content_hash({"transpile", compiler_identity, media_type_name(type),
                         source_map_mode_name(request.source_maps), request.file_name,
                         request.source});
}

std::optional<std::filesystem::path> TranspileCache::entry_path(std::string_view key) const {
    if (!is_key(key)) return std::nullopt;
    return folder_ / key.substr(0, 2) / key;
}

std::optional<TranspiledModule> TranspileCache::load(std::string_view key) const {
    const auto path = entry_path(key);
    if (!path) return std::nullopt;
    auto file = tarvex_platform::files::read_file_bytes_if_exists(*path);
    if (!file) {
        logging::warn(kLog, "transpile cache entry unreadable: {}", file.error().full_text());
        return std::nullopt;
    }
    if (!*file) return std::nullopt;
    auto module = decode_entry(**file, key);
    if (!module) logging::warn(kLog, "transpile cache entry {} is damaged; ignored", key);
    return module;
}

tarvex_platform::Result<void> TranspileCache::store(std::string_view key,
                                                    const TranspiledModule& module) const {
    const auto path = entry_path(key);
    if (!path) return std::unexpected(tarvex_platform::Error(fmt::format("bad cache key {}", key)));
    if (auto made = tarvex_platform::files::create_dirs(path->parent_path()); !made) {
        return std::unexpected(std::move(made.error()).context("cannot store a transpiled module"));
    }
    std::string file;
    file.reserve(kMagic.size() + key.size() + module.code.size() + module.source_map.size() + 96);
    file += kMagic;
    file += key;
    file += '\n';
    file += body_line(module.code, module.source_map);
    file += module.code;
    file += module.source_map;
    return tarvex_platform::with_context(tarvex_platform::files::write_file_atomic(*path, file),
                                         "cannot store a transpiled module");
}

} // namespace tarvex_jsrt::typescript
