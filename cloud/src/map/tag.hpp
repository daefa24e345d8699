#pragma once

#include <string>
#include <string_view>

namespace tarvex_cloud::map {

/// A room tag as every tier and the mapper store and compare it: trimmed of Unicode white
/// space and upper-cased with the full Unicode mapping, so "inn " and "INN" are one tag. The
/// empty text when nothing is left.
[[nodiscard]] std::string normalize_tag(std::string_view tag);

} // namespace tarvex_cloud::map
