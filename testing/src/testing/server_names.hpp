#pragma once

#include <string_view>

namespace tarvex_testing {

struct ServerNameCase {
    std::string_view name;
    /// The name is one of the program's own home-level folders, so never a server's.
    bool reserved;
};

/// The program's own home-level folder names in a few spellings, and names that only look
/// like them, for the tests of listing and of adding servers.
inline constexpr ServerNameCase kProgramFolderNames[] = {
    {"maps", true}, {"MAPS", true},   {"cache", true},  {"areas", true},   {"Atlases", true},
    {"map", false}, {"maps2", false}, {"local", false}, {"caches", false}, {"_maps", false},
};

} // namespace tarvex_testing
