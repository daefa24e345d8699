#pragma once

#include <string_view>

namespace tarvex_records::build {

/// The build label, such as "release-linux-x86_64", fixed when the program is built.
std::string_view label();
/// The program's own version, such as "0.1.0".
std::string_view version();
/// When this file was compiled, "YYYY-MM-DD HH:MM:SS".
std::string_view stamp();

} // namespace tarvex_records::build
