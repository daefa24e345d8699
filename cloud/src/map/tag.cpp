#include "map/tag.hpp"

#include "text/unicode_case.hpp"
#include "text/utf8.hpp"

namespace tarvex_cloud::map {

std::string normalize_tag(std::string_view tag) {
    return tarvex_platform::text::to_unicode_uppercase(
        tarvex_platform::text::trim_white_space(tag));
}

} // namespace tarvex_cloud::map
