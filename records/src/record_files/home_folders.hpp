#pragma once

#include <array>
#include <string_view>

namespace tarvex_records::record_files {

/// The package cache: its "packages", "blobs" and "meta" folders.
inline constexpr std::string_view kPackageCacheFolder = "cache";
/// The cache of cloud maps that every session shares.
inline constexpr std::string_view kMapCacheFolder = "maps";
/// The folders of a local map store; an older layout kept them in the home folder itself.
inline constexpr std::string_view kAreasFolder = "areas";
inline constexpr std::string_view kAtlasesFolder = "atlases";

/// Every folder the program makes directly in the home folder, beside the server folders. A
/// name here can never be a server's: code that makes a new home-level folder adds it here.
inline constexpr std::array kProgramHomeFolders = {kPackageCacheFolder, kMapCacheFolder,
                                                   kAreasFolder, kAtlasesFolder};

} // namespace tarvex_records::record_files
