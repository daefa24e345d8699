#include "backends/area_file.hpp"

#include "backends/blocking_job.hpp"
#include "files/read_file.hpp"
#include "files/write_file_atomic.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvex_cloud::backends {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kPrivateFolderMode = fs::perms::owner_all;

CloudError internal(std::string what, const fs::path& path, const std::error_code& error) {
    return cloud_error_from_internal(tarvex_platform::Error(
        fmt::format("{} {}", what, path.string()), tarvex_platform::os_error(error)));
}

CloudResult<void> write_private_file(const fs::path& folder, const fs::path& file,
                                     std::string_view text) {
    if (auto made = create_private_dirs(folder); !made) return made;
    auto written = tarvex_platform::files::write_file_atomic(
        file, text, {.mode = tarvex_platform::files::kOwnerOnlyMode});
    if (!written) return std::unexpected(cloud_error_from_internal(written.error()));
    return {};
}

bool is_json_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::size_t skip_space(std::string_view text, std::size_t at) {
    while (at < text.size() && is_json_space(text[at]))
        ++at;
    return at;
}

// The index of the quote closing the string whose opening quote is at `at`.
std::optional<std::size_t> string_end(std::string_view text, std::size_t at) {
    for (std::size_t from = at + 1;;) {
        const void* found = std::memchr(text.data() + from, '"', text.size() - from);
        if (found == nullptr) return std::nullopt;
        const auto quote = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        std::size_t backslashes = 0;
        while (text[quote - 1 - backslashes] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0) return quote;
        from = quote + 1;
    }
}

// The index of the bracket closing the container opened at `at`, by nesting alone.
std::optional<std::size_t> container_end(std::string_view text, std::size_t at) {
    std::size_t depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        switch (text[i]) {
        case '"': {
            auto end = string_end(text, i);
            if (!end) return std::nullopt;
            i = *end;
            break;
        }
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            if (--depth == 0) return i;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

// Where the rooms of an area document lie: the brackets of its top-level "rooms" list and
// each element's text. None when the text is not laid out plainly so; it is then read whole.
struct RoomsLayout {
    std::size_t open = 0;
    std::size_t close = 0;
    std::vector<std::string_view> rooms;
};

std::optional<RoomsLayout> rooms_layout(std::string_view text) {
    std::size_t depth = 0;
    std::optional<std::string_view> last_string;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            auto end = string_end(text, i);
            if (!end) return std::nullopt;
            if (depth == 1) last_string = text.substr(i + 1, *end - i - 1);
            i = *end;
        } else if (c == ':') {
            if (depth == 1 && last_string == "rooms") break;
            last_string.reset();
        } else if (c == '{' || c == '[') {
            ++depth;
            last_string.reset();
        } else if (c == '}' || c == ']') {
            if (depth-- <= 1) return std::nullopt;
            last_string.reset();
        } else if (c == ',') {
            last_string.reset();
        }
    }
    RoomsLayout layout;
    i = skip_space(text, i + 1);
    if (i >= text.size() || text[i] != '[') return std::nullopt;
    layout.open = i;
    for (i = skip_space(text, i + 1); i < text.size(); i = skip_space(text, i)) {
        if (text[i] == ']') {
            layout.close = i;
            return layout;
        }
        if (!layout.rooms.empty()) {
            if (text[i] != ',') return std::nullopt;
            i = skip_space(text, i + 1);
        }
        if (i >= text.size() || text[i] != '{') return std::nullopt;
        auto end = container_end(text, i);
        if (!end) return std::nullopt;
        layout.rooms.push_back(text.substr(i, *end + 1 - i));
        i = *end + 1;
    }
    return std::nullopt;
}

// Rooms read a few dozen at a time on the pool's free workers pay for the hand-over.
constexpr std::size_t kRoomsPerPart = 32;
constexpr std::size_t kRoomsReadInParts = 2 * kRoomsPerPart;

} // namespace

// The rooms of a large document are read in parts at once, the rest of it on its own with
// an empty room list in their place; any failure reads the text whole again, so a document
// is taken, or refused with the same error, as one reading gives.
tarvex_platform::Result<map::AreaWithDetails> area_document_from_text(std::string_view text) {
    const auto whole = [&] { return map::map_from_text<map::AreaWithDetails>(text); };
    if (text.size() < kRoomsReadInParts * 512) return whole();
    std::optional<RoomsLayout> layout = rooms_layout(text);
    if (!layout || layout->rooms.size() < kRoomsReadInParts) return whole();

    std::string rest;
    rest.reserve(text.size() - (layout->close - layout->open) + 1);
    rest.append(text.substr(0, layout->open + 1));
    rest.append(text.substr(layout->close));
    auto document = map::map_from_text<map::AreaWithDetails>(rest);
    if (!document) return whole();

    const std::size_t parts = (layout->rooms.size() + kRoomsPerPart - 1) / kRoomsPerPart;
    std::vector<std::vector<map::RoomWithDetails>> read(parts);
    std::vector<char> failed(parts, 0);
    spread_over_pool(parts, [&](std::size_t part) {
        const std::size_t first = part * kRoomsPerPart;
        const std::size_t last = std::min(first + kRoomsPerPart, layout->rooms.size());
        read[part].reserve(last - first);
        for (std::size_t i = first; i < last; ++i) {
            auto room = map::map_from_text<map::RoomWithDetails>(layout->rooms[i]);
            if (!room) {
                failed[part] = 1;
                return;
            }
            read[part].push_back(std::move(*room));
        }
    });
    if (std::ranges::find(failed, 1) != failed.end()) return whole();
    document->rooms.reserve(layout->rooms.size());
    for (std::vector<map::RoomWithDetails>& part : read) {
        std::ranges::move(part, std::back_inserter(document->rooms));
    }
    return document;
}

CloudResult<void> create_private_dirs(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path step = folder; !step.empty() && !fs::exists(step, error);
         step = step.parent_path()) {
        missing.push_back(step);
        if (step == step.parent_path()) break;
    }
    for (auto step = missing.rbegin(); step != missing.rend(); ++step) {
        const bool made = fs::create_directory(*step, error);
        if (error) return std::unexpected(internal("create", *step, error));
        if (made) fs::permissions(*step, kPrivateFolderMode, error);
        if (error) return std::unexpected(internal("create", *step, error));
    }
    if (!fs::is_directory(folder, error)) {
        return std::unexpected(
            internal("create", folder, std::make_error_code(std::errc::not_a_directory)));
    }
    return {};
}

CloudResult<void> write_area_file(const map::AreaWithDetails& document, const fs::path& folder,
                                  const fs::path& file) {
    return write_private_file(folder, file, map::map_to_text(document, map::MapTextForm::Pretty));
}

CloudResult<void> write_atlas_file(const map::Atlas& atlas, const fs::path& folder,
                                   const fs::path& file) {
    return write_private_file(folder, file, map::map_to_text(atlas, map::MapTextForm::Pretty));
}

CloudResult<map::AreaWithDetails> read_area_file(const fs::path& file, const map::AreaId& area) {
    auto text = tarvex_platform::files::read_file_bytes_if_exists(file);
    if (!text) return std::unexpected(cloud_error_from_internal(text.error()));
    if (!*text) return std::unexpected(CloudError{CloudError::NotFoundOrNoAccess{}});
    auto document = area_document_from_text(**text);
    if (!document) return std::unexpected(cloud_error_from_decode(document.error()));
    if (document->area.id != area) {
        return std::unexpected(CloudError{CloudError::Serialization{
            fmt::format("local map file {} holds area {}", file.string(),
                        tarvex_platform::uuid::format_uuid(document->area.id))}});
    }
    return std::move(*document);
}

CloudResult<void> remove_map_file(const fs::path& file) {
    std::error_code error;
    fs::remove(file, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return std::unexpected(internal("remove", file, error));
    }
    return {};
}

} // namespace tarvex_cloud::backends
