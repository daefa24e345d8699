#pragma once

#include "error/error.hpp"
#include "map/area.hpp"
#include "map/atlas.hpp"
#include "record_files/home_folders.hpp"
#include "storage/id_hash.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

// A server's local map store: the folder "local" in the server's folder below the home
// folder, holding "areas" and "atlases" with one pretty JSON file per area document and per
// atlas, named by the id in its 36-character form and ".json". An older layout kept one
// "local" store for every server directly in the home folder (moved at start-up).

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;

inline constexpr std::string_view kLocalStoreFolder = "local";
inline constexpr std::string_view kLocalAreasFolder = tarvex_records::record_files::kAreasFolder;
inline constexpr std::string_view kLocalAtlasesFolder =
    tarvex_records::record_files::kAtlasesFolder;

/// The store of the server whose folder is `server_dir`.
[[nodiscard]] std::filesystem::path local_store_dir(const std::filesystem::path& server_dir);
/// The store of the server named `server_name` below `home`; the name goes through the safe
/// join, so a name from outside cannot lead elsewhere.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
local_store_dir(const std::filesystem::path& home, std::string_view server_name);

[[nodiscard]] std::filesystem::path local_areas_dir(const std::filesystem::path& store);
[[nodiscard]] std::filesystem::path local_atlases_dir(const std::filesystem::path& store);
[[nodiscard]] std::filesystem::path local_area_file(const std::filesystem::path& store,
                                                    const map::AreaId& area);
[[nodiscard]] std::filesystem::path local_atlas_file(const std::filesystem::path& store,
                                                     const map::AtlasId& atlas);

/// Whether the file name's extension (after its last ".", which may not be its first
/// character) is "json" in any case: the files a store scan reads and a migration copies.
[[nodiscard]] bool has_json_extension(const std::filesystem::path& file);

using AreaHeaders = std::unordered_map<map::AreaId, map::Area, IdHash>;
using AtlasRecords = std::unordered_map<map::AtlasId, map::Atlas, IdHash>;

using AreaFileSizes = std::unordered_map<map::AreaId, std::uint64_t, IdHash>;

/// What a scan tells of a file without reading it: its size and when it was last changed. A
/// file written anew (or renamed over) changes both or one of them, so a file whose stamp is
/// the one it had when it was read holds what was read then.
struct FileStamp {
    std::uintmax_t bytes = 0;
    std::filesystem::file_time_type changed{};
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

/// The stamp of `file` now; none when it cannot be told (the file is gone, say).
[[nodiscard]] std::optional<FileStamp> file_stamp(const std::filesystem::path& file);

/// The header an area file held when it was read, and the file's stamp just before.
struct ReadAreaFile {
    FileStamp stamp;
    map::Area header;
};
/// By the file's path.
using ReadAreaFiles = std::map<std::filesystem::path, ReadAreaFile>;

struct LocalStoreScan {
    AreaHeaders areas;
    AtlasRecords atlases;
    /// The bytes of each listed area's file.
    AreaFileSizes area_file_sizes;
    /// Every area file the scan listed, for the next scan to pass over those left as they are.
    ReadAreaFiles area_files;
};

/// Reads the headers of every area file and every atlas file, keyed by the id inside each
/// (of two files with one id the later in name order stays). Never fails: a folder that
/// cannot be listed counts as empty; a file that cannot be read or does not parse is left
/// out with a warning. Area content is checked for well-formed JSON and skipped, not built.
/// An area file `known` holds with its stamp of now is not read again: its header is taken.
/// Blocks on the file system; the files are read on the free workers of the blocking pool
/// too, so it may run as a job there.
[[nodiscard]] LocalStoreScan local_store_scan(const std::filesystem::path& areas_dir,
                                              const std::filesystem::path& atlases_dir,
                                              const ReadAreaFiles& known = {});

/// The atlases of `atlases_dir`, each file read whole, as the scan reads them.
[[nodiscard]] AtlasRecords local_atlas_scan(const std::filesystem::path& atlases_dir);

/// An area file found by its name alone: the id the name gives and the file's size.
struct NamedAreaFile {
    map::AreaId id;
    std::uint64_t bytes = 0;
};

/// The area files of `areas_dir` named as the local tier names them (the id's 36-character
/// form and ".json"), in name order, none of them opened; the only files an area's id leads
/// to. A folder that cannot be listed counts as empty.
[[nodiscard]] std::vector<NamedAreaFile> local_area_files(const std::filesystem::path& areas_dir);

/// The header of an area document's text: the whole text must be one well-formed JSON
/// object holding the document's lists, with only white space after it; the content of the
/// lists is not read.
[[nodiscard]] tarvex_platform::Result<map::Area> read_area_header(std::string_view text);
/// The same in one pass over the text, whatever its size.
[[nodiscard]] tarvex_platform::Result<map::Area>
read_area_header_in_one_pass(std::string_view text);

} // namespace tarvex_maps::storage
