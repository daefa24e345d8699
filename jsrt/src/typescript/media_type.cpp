#include "typescript/media_type.hpp"

#include <array>

namespace tarvex_jsrt::typescript {
namespace {

struct Extension {
    std::string_view suffix;
    MediaType type;
};

// Longest suffixes first, so ".d.ts" wins over ".ts".
constexpr std::array kExtensions = {
    Extension{".d.mts", MediaType::Dts},     Extension{".d.cts", MediaType::Dts},
    Extension{".d.ts", MediaType::Dts},      Extension{".json", MediaType::Json},
    Extension{".tsx", MediaType::Tsx},       Extension{".jsx", MediaType::Jsx},
    Extension{".mts", MediaType::Mts},       Extension{".cts", MediaType::Cts},
    Extension{".ts", MediaType::TypeScript},
};

std::string_view without_query_and_fragment(std::string_view name) {
    // Only URLs carry them; in a plain path "?" and "#" are ordinary characters.
    if (name.find("://") == std::string_view::npos && !name.starts_with("file:")) return name;
    return name.substr(0, name.find_first_of("?#"));
}

struct MediaTypeInfo {
    MediaType type;
    std::string_view name;
    std::string_view compile_name;
    bool needs_transpile;
};

// In enumerator order.
constexpr std::array kMediaTypes = {
    MediaTypeInfo{MediaType::JavaScript, "js", "module.js", false},
    MediaTypeInfo{MediaType::Jsx, "jsx", "module.jsx", true},
    MediaTypeInfo{MediaType::TypeScript, "ts", "module.ts", true},
    MediaTypeInfo{MediaType::Mts, "mts", "module.mts", true},
    MediaTypeInfo{MediaType::Cts, "cts", "module.cts", true},
    MediaTypeInfo{MediaType::Dts, "dts", "module.d.ts", true},
    MediaTypeInfo{MediaType::Tsx, "tsx", "module.tsx", true},
    MediaTypeInfo{MediaType::Json, "json", "module.json", false},
};

constexpr bool is_in_enumerator_order() {
    for (std::size_t i = 0; i < kMediaTypes.size(); ++i) {
        if (static_cast<std::size_t>(kMediaTypes[i].type) != i) return false;
    }
    return true;
}
static_assert(is_in_enumerator_order());

const MediaTypeInfo& describe(MediaType type) {
    return kMediaTypes[static_cast<std::size_t>(type)];
}

} // namespace

MediaType media_type_from_name(std::string_view name) {
    const std::string_view path = without_query_and_fragment(name);
    const std::string_view file = path.substr(path.find_last_of('/') + 1);
    for (const Extension& extension : kExtensions) {
        // A bare ".ts" is a hidden file's name, not an extension.
        if (file.size() > extension.suffix.size() && file.ends_with(extension.suffix)) {
            return extension.type;
        }
    }
    return MediaType::JavaScript;
}

bool needs_transpile(MediaType type) { return describe(type).needs_transpile; }

std::string_view compile_name(MediaType type) { return describe(type).compile_name; }

std::string_view media_type_name(MediaType type) { return describe(type).name; }

} // namespace tarvex_jsrt::typescript
