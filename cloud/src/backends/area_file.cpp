#include "backends/area_file.hpp"

#include "backends/blocking_job.hpp"
#include "files/file_handle.hpp"
#include "files/write_file_atomic.hpp"
#include "uuid/uuid.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Scanning a word at a time reads the first byte of the text from the low end of the word.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t kLayoutEveryByte = 0x0101010101010101ULL;

// The high bit of each byte of `word` equal to `byte` is set, and maybe the high bits of
// bytes after one that is: enough to say whether and from where to look byte by byte.
constexpr std::uint64_t bytes_equal(std::uint64_t word, char byte) {
    const std::uint64_t v = word ^ (kLayoutEveryByte * static_cast<unsigned char>(byte));
    return (v - kLayoutEveryByte) & ~v & (kLayoutEveryByte * 0x80);
}

std::uint64_t load_word(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

#if defined(__SSE2__)
std::uint32_t layout_matches(const char* at, char first, char second) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(first)),
                                       _mm_cmpeq_epi8(bytes, _mm_set1_epi8(second)))));
}
#endif

// From `at`, the first byte that may be a quote or a backslash.
std::size_t skip_string_text(std::string_view text, std::size_t at) {
#if defined(__SSE2__)
    for (; at + 16 <= text.size(); at += 16) {
        if (const std::uint32_t found = layout_matches(text.data() + at, '"', '\\')) {
            return at + static_cast<std::size_t>(std::countr_zero(found));
        }
    }
#endif
    while (at + 8 <= text.size()) {
        const std::uint64_t word = load_word(text.data() + at);
        const std::uint64_t found = bytes_equal(word, '"') | bytes_equal(word, '\\');
        if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found) / 8);
        at += 8;
    }
    return at;
}

// From `at`, the first byte outside a string that may be a quote or a bracket ('[' and ']'
// are '{' and '}' with the 0x20 bit clear).
std::size_t skip_plain_structure(std::string_view text, std::size_t at) {
#if defined(__SSE2__)
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
        const auto found = static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                         _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')),
                                      _mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))))));
        if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found));
    }
#endif
    while (at + 8 <= text.size()) {
        const std::uint64_t word = load_word(text.data() + at);
        const std::uint64_t folded = word | (kLayoutEveryByte * 0x20);
        const std::uint64_t found =
            bytes_equal(word, '"') | bytes_equal(folded, '{') | bytes_equal(folded, '}');
        if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found) / 8);
        at += 8;
    }
    return at;
}

// The index of the quote closing the string whose opening quote is at `at`.
std::optional<std::size_t> string_end(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size();) {
        i = skip_string_text(text, i);
        if (i >= text.size()) break;
        const char c = text[i];
        if (c == '"') return i;
        i += c == '\\' ? 2 : 1;
    }
    return std::nullopt;
}

// The index of the bracket closing the container opened at `at`, by nesting alone.
std::optional<std::size_t> container_end(std::string_view text, std::size_t at) {
    std::size_t depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        i = skip_plain_structure(text, i);
        if (i >= text.size()) break;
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
    auto read = with_map_file_text(file, area_document_from_text);
    if (!read) return std::unexpected(cloud_error_from_internal(read.error()));
    if (!*read) return std::unexpected(CloudError{CloudError::NotFoundOrNoAccess{}});
    auto& document = **read;
    if (!document) return std::unexpected(cloud_error_from_decode(document.error()));
    if (document->area.id != area) {
        return std::unexpected(CloudError{CloudError::Serialization{
            fmt::format("local map file {} holds area {}", file.string(),
                        tarvex_platform::uuid::format_uuid(document->area.id))}});
    }
    return std::move(*document);
}

namespace {

// A thread's whole-file buffer: not cleared before a read, which fills it.
struct MapFileBuffer {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;

    void grow_to(std::size_t wanted, std::size_t kept) {
        if (wanted <= capacity) return;
        auto grown = std::make_unique_for_overwrite<char[]>(wanted);
        if (kept > 0) std::memcpy(grown.get(), bytes.get(), kept);
        bytes = std::move(grown);
        capacity = wanted;
    }
};

MapFileBuffer& map_file_buffer() {
    thread_local MapFileBuffer buffer;
    return buffer;
}

} // namespace

tarvex_platform::Result<std::optional<std::string_view>> read_map_file_text(const fs::path& file) {
    namespace files = tarvex_platform::files;
    const files::FileHandle handle(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    const auto failed = [&](const std::error_code& error) {
        return std::unexpected(tarvex_platform::Error(fmt::format("read {}", file.string()),
                                                      tarvex_platform::os_error(error)));
    };
    if (!handle.is_open()) {
        const std::error_code error = files::last_os_error();
        if (error == std::errc::no_such_file_or_directory) return std::nullopt;
        return failed(error);
    }
    MapFileBuffer& buffer = map_file_buffer();
    struct stat info {};
    // One byte more than the file holds, so that its end is found without growing.
    const std::size_t expected = ::fstat(handle.get(), &info) == 0 && info.st_size > 0
                                     ? static_cast<std::size_t>(info.st_size)
                                     : 0;
    buffer.grow_to(std::max<std::size_t>(expected + 1, 64 * 1024), 0);
    std::size_t size = 0;
    while (true) {
        if (size == buffer.capacity) buffer.grow_to(2 * buffer.capacity, size);
        const ssize_t got = ::read(handle.get(), buffer.bytes.get() + size, buffer.capacity - size);
        if (got == 0) break;
        if (got > 0) {
            size += static_cast<std::size_t>(got);
            continue;
        }
        const std::error_code error = files::last_os_error();
        if (error.value() != EINTR) return failed(error);
    }
    return std::string_view(buffer.bytes.get(), size);
}

// Each worker keeps at most this much between reads, so an idle pool holds little; a larger
// file is read into memory of its own and let go.
void release_map_file_text() {
    constexpr std::size_t kKeptBytes = 4 * 1024 * 1024;
    MapFileBuffer& buffer = map_file_buffer();
    if (buffer.capacity > kKeptBytes) buffer = MapFileBuffer{};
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
