#pragma once

#include "cloud_api/cloud_error.hpp"
#include "map/area_with_details.hpp"
#include "map/atlas.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// The file steps of the local map store. Each blocks on the file system: run them on the
// blocking pool. A map file may hold content marked secret, so folders made here are for the
// owner only (0700) and files are written 0600.

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;

/// Stores `document` as a local area file in the pretty form: creates `folder` and its
/// parents, builds the whole text in memory, then replaces `file` atomically (a unique
/// temporary beside it, flushed, renamed over it, the folder flushed), so a reader or a crash
/// sees the old file or the new one, never a part.
///
/// Two writes of one file must not overlap. Fails with `CloudError::Internal` naming the I/O
/// error; nothing is written when the folder cannot be made, and a failed write leaves the
/// previous file whole.
[[nodiscard]] CloudResult<void> write_area_file(const map::AreaWithDetails& document,
                                                const std::filesystem::path& folder,
                                                const std::filesystem::path& file);

/// The same for an atlas file.
[[nodiscard]] CloudResult<void> write_atlas_file(const map::Atlas& atlas,
                                                 const std::filesystem::path& folder,
                                                 const std::filesystem::path& file);

/// The pretty form of `document`, as `map::map_to_text` gives it; the rooms of a large one are
/// written in parts side by side on the blocking pool.
[[nodiscard]] std::string area_document_to_text(const map::AreaWithDetails& document);

/// The area document in `file`, which must be the one of `area`: a missing file is
/// `CloudError::NotFoundOrNoAccess`, another read failure `CloudError::Internal`, text that is
/// no area document, or the document of another area, `CloudError::Serialization` (so that
/// an edit never saves one area over another's file).
[[nodiscard]] CloudResult<map::AreaWithDetails> read_area_file(const std::filesystem::path& file,
                                                               const map::AreaId& area);

/// An area document read from its text, with the result and errors of
/// `map::map_from_text`; the rooms of a large document are read in parts on the blocking pool.
[[nodiscard]] tarvex_platform::Result<map::AreaWithDetails>
area_document_from_text(std::string_view text);

/// The text of a large area document with an empty room list in place of its rooms, once
/// each of them has been checked, on the pool's free workers, to be well-formed JSON; none
/// for a document under a megabyte or one whose rooms are not all found so, which is then to
/// be checked whole.
[[nodiscard]] std::optional<std::string> area_text_with_rooms_checked(std::string_view text);

/// The whole of `file` in the calling thread's buffer, valid until that thread's next read
/// or release; none when the file does not exist. Fails with "read <path>" and the OS error.
[[nodiscard]] tarvex_platform::Result<std::optional<std::string_view>>
read_map_file_text(const std::filesystem::path& file);
/// Ends the use of the calling thread's buffer. A large one is kept for other threads' reads
/// while any read is under way, and let go once none is.
void release_map_file_text();

/// Calls `use(text)` with the whole of `file` read into the calling thread's own buffer and
/// gives what it returns, or none when the file does not exist; other read failures fail
/// with "read <path>" and the OS error. The buffer is kept between reads (up to a size), so a
/// worker reading one map file after another touches no fresh memory. `use` may not read
/// another file this way.
template <typename Use>
tarvex_platform::Result<std::optional<std::invoke_result_t<Use&, std::string_view>>>
with_map_file_text(const std::filesystem::path& file, Use use) {
    auto text = read_map_file_text(file);
    if (!text) {
        release_map_file_text();
        return std::unexpected(std::move(text.error()));
    }
    std::optional<std::invoke_result_t<Use&, std::string_view>> used;
    if (*text) used.emplace(use(**text));
    release_map_file_text();
    return used;
}

/// Removes one map file; one that is not there is no failure.
[[nodiscard]] CloudResult<void> remove_map_file(const std::filesystem::path& file);

/// Creates `folder` and its missing parents, each new one for its owner only.
[[nodiscard]] CloudResult<void> create_private_dirs(const std::filesystem::path& folder);

} // namespace tarvex_maps::storage
