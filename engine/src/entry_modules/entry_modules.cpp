#include "entry_modules/entry_modules.hpp"

#include "resources/embedded_table.hpp"

#include <cassert>
#include <cctype>
#include <string>

extern "C" const TarvexEmbeddedEntry tarvex_script_entry_sources[];
extern "C" const std::uint64_t tarvex_script_entry_sources_count;

namespace tarvex_engine::entry_modules {
namespace {

using tarvex_jsrt::runtime::ExtensionModule;

ExtensionModule embedded_module(std::string_view name) {
    for (const auto& file : tarvex_platform::resources::embedded_table_files(
             tarvex_script_entry_sources, tarvex_script_entry_sources_count)) {
        if (file.name == name) {
            return {.specifier = "ext:" + std::string(name), .source = std::string(file.contents)};
        }
    }
    assert(false && "an entry module is missing from the build");
    return {};
}

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

} // namespace

const ExtensionModule& tarvex_entry_module() {
    static const ExtensionModule kModule = embedded_module("tarvex_ops/tarvex.ts");
    return kModule;
}

const ExtensionModule& mapper_entry_module() {
    static const ExtensionModule kModule = embedded_module("tarvex_mapper/mapper.ts");
    return kModule;
}

std::vector<std::string> imported_op_names(std::string_view source) {
    std::vector<std::string> names;
    constexpr std::string_view kFrom = "from \"ext:core/ops\"";
    std::size_t end = source.find(kFrom);
    while (end != std::string_view::npos) {
        const std::size_t close = source.rfind('}', end);
        const std::size_t open = close == std::string_view::npos ? close : source.rfind('{', close);
        if (open == std::string_view::npos) break;
        std::string name;
        for (std::size_t i = open + 1; i <= close; ++i) {
            if (is_name_char(source[i])) {
                name += source[i];
                continue;
            }
            if (!name.empty()) names.push_back(std::move(name));
            name.clear();
        }
        end = source.find(kFrom, end + kFrom.size());
    }
    return names;
}

} // namespace tarvex_engine::entry_modules
