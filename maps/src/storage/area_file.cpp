#include "storage/area_file.hpp"

#include "files/file_handle.hpp"
#include "files/write_file_atomic.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "storage/blocking_job.hpp"
#include "uuid/uuid.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvex_maps::storage {

namespace cloud_api = tarvex_cloud::cloud_api;
namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kPrivateFolderMode = fs::perms::owner_all;

CloudError internal(std::string what, const fs::path& path, const std::error_code& error) {
    return cloud_api::cloud_error_from_internal(tarvex_platform::Error(
        fmt::format("{} {}", what, path.string()), tarvex_platform::os_error(error)));
}

CloudResult<void> write_private_file(const fs::path& folder, const fs::path& file,
                                     std::string_view text) {
    if (auto made = create_private_dirs(folder); !made) return made;
    auto written = tarvex_platform::files::write_file_atomic(
        file, text, {.mode = tarvex_platform::files::kOwnerOnlyMode});
    if (!written) return std::unexpected(cloud_api::cloud_error_from_internal(written.error()));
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

// Where the room list of an area document opens, and where its parts begin: the first at its
// first room, each later one at the first room-like line start (a newline, the first room's
// indent, a brace) past an even share of the text. A newline is never inside a well-formed
// string, so in the pretty form each room opens and closes a line at that indent. A line
// start may be no room at all; the parts are then found not to chain, or a room's text not
// to read, and the document is read whole.
struct RoomParts {
    std::size_t open = 0;
    std::vector<std::size_t> starts;
    std::string closing; // the newline, the indent and the brace that end a room
};

// The bytes a part is given: enough rooms that a part pays for its hand-over to a worker.
constexpr std::size_t kRoomPartBytes = 64 * 1024;

std::optional<RoomParts> room_parts(std::string_view text) {
    std::size_t depth = 0;
    // The string just read at the top level; empty for none, which no member name it
    // looks for is.
    std::string_view last_string;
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
            last_string = {};
        } else if (c == '{' || c == '[') {
            ++depth;
            last_string = {};
        } else if (c == '}' || c == ']') {
            if (depth-- <= 1) return std::nullopt;
            last_string = {};
        } else if (c == ',') {
            last_string = {};
        }
    }
    RoomParts parts;
    i = skip_space(text, i + 1);
    if (i >= text.size() || text[i] != '[') return std::nullopt;
    parts.open = i;
    const std::size_t first = skip_space(text, i + 1);
    if (first >= text.size() || text[first] != '{') return std::nullopt;
    parts.starts.push_back(first);
    const std::size_t line = text.rfind('\n', first);
    if (line == std::string_view::npos || line < parts.open) return parts;
    const std::string needle = std::string(text.substr(line, first - line)) + '{';
    parts.closing = needle;
    parts.closing.back() = '}';
    const std::size_t count = (text.size() - first) / kRoomPartBytes;
    for (std::size_t k = 1; k < count; ++k) {
        const std::size_t from = first + k * kRoomPartBytes;
        const std::size_t found = text.substr(0, from + kRoomPartBytes).find(needle, from);
        if (found != std::string_view::npos) parts.starts.push_back(found + needle.size() - 1);
    }
    return parts;
}

// How the walk of one part ended: at the next part's first room, at the list's closing
// bracket (its index), or at anything else.
struct PartEnd {
    enum class Kind { Failed, Reached, Closed } kind = Kind::Failed;
    std::size_t close = 0;
};

// Calls `room(part, text)` for each room of each part, the parts on the pool's free workers,
// and gives the index of the list's closing bracket and how many parts reach it; none when
// the parts do not chain from the list's first room to its end or a call refused a room.
// Parts past the one that closes the list are walked too; what they did is to be dropped.
std::optional<std::pair<std::size_t, std::size_t>>
walk_room_parts(std::string_view text, const RoomParts& parts,
                const std::function<bool(std::size_t, std::string_view)>& room) {
    std::vector<PartEnd> ends(parts.starts.size());
    spread_over_pool(parts.starts.size(), [&](std::size_t part) {
        const std::size_t stop =
            part + 1 < parts.starts.size() ? parts.starts[part + 1] : text.size();
        for (std::size_t i = parts.starts[part];;) {
            if (i == stop) {
                ends[part].kind = PartEnd::Kind::Reached;
                return;
            }
            if (i > stop || text[i] != '{') return;
            const std::size_t closed = text.find(parts.closing, i);
            if (closed == std::string_view::npos) return;
            const std::size_t end = closed + parts.closing.size() - 1;
            if (!room(part, text.substr(i, end + 1 - i))) return;
            i = skip_space(text, end + 1);
            if (i >= text.size()) return;
            if (text[i] == ']') {
                ends[part] = {PartEnd::Kind::Closed, i};
                return;
            }
            if (text[i] != ',') return;
            i = skip_space(text, i + 1);
        }
    });
    for (std::size_t part = 0; part < ends.size(); ++part) {
        if (ends[part].kind == PartEnd::Kind::Closed) {
            return std::pair{ends[part].close, part + 1};
        }
        if (ends[part].kind == PartEnd::Kind::Failed) return std::nullopt;
    }
    return std::nullopt;
}

// The document's text with an empty room list in place of the one from `open` to `close`.
std::string text_without_rooms(std::string_view text, std::size_t open, std::size_t close) {
    std::string rest;
    rest.reserve(text.size() - (close - open) + 1);
    rest.append(text.substr(0, open + 1));
    rest.append(text.substr(close));
    return rest;
}

// Documents below this are read in one pass.
constexpr std::size_t kRoomsReadInPartsFrom = 2 * kRoomPartBytes;

} // namespace

// The rooms of a large document are read in parts at once, the rest of it on its own with
// an empty room list in their place; any failure reads the text whole again, so a document
// is taken, or refused with the same error, as one reading gives.
tarvex_platform::Result<map::AreaWithDetails> area_document_from_text(std::string_view text) {
    const auto whole = [&] { return map::map_from_text<map::AreaWithDetails>(text); };
    if (text.size() < kRoomsReadInPartsFrom) return whole();
    const std::optional<RoomParts> parts = room_parts(text);
    if (!parts || parts->starts.size() < 2) return whole();

    std::vector<std::vector<map::RoomWithDetails>> read(parts->starts.size());
    const auto walked =
        walk_room_parts(text, *parts, [&](std::size_t part, std::string_view room_text) {
            auto room = map::map_from_text<map::RoomWithDetails>(room_text);
            if (!room) return false;
            read[part].push_back(std::move(*room));
            return true;
        });
    if (!walked) return whole();
    auto document = map::map_from_text<map::AreaWithDetails>(
        text_without_rooms(text, parts->open, walked->first));
    if (!document) return whole();
    std::size_t rooms = 0;
    for (std::size_t part = 0; part < walked->second; ++part)
        rooms += read[part].size();
    document->rooms.reserve(rooms);
    for (std::size_t part = 0; part < walked->second; ++part) {
        std::ranges::move(read[part], std::back_inserter(document->rooms));
    }
    return document;
}

std::optional<std::string> area_text_with_rooms_checked(std::string_view text) {
    // A scan checks many files at once: only one large enough to hold up its end is split.
    constexpr std::size_t kRoomsCheckedInPartsFrom = 1024 * 1024;
    if (text.size() < kRoomsCheckedInPartsFrom) return std::nullopt;
    const std::optional<RoomParts> parts = room_parts(text);
    if (!parts || parts->starts.size() < 2) return std::nullopt;
    const auto walked = walk_room_parts(text, *parts, [](std::size_t, std::string_view room) {
        tarvex_platform::json::Reader reader(room);
        return reader.skip_value().has_value() && reader.finish().has_value();
    });
    if (!walked) return std::nullopt;
    return text_without_rooms(text, parts->open, walked->first);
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

namespace {

// Documents with fewer rooms are written in one pass; a larger one's rooms are written this
// many to a part.
constexpr std::size_t kRoomsWrittenInPartsFrom = 8192;
constexpr std::size_t kRoomsPerWrittenPart = 2048;
// The pretty form indents each level by this.
constexpr std::string_view kIndent = "  ";

// The pretty text of `rooms` as the items of a list one level in from the document's own
// members: `text` is their own list written alone, so each line moves in by one level.
void append_room_part(std::string& out, std::span<const map::RoomWithDetails> rooms) {
    tarvex_platform::json::Writer writer(
        {.layout = tarvex_platform::json::Layout::Pretty,
         .non_finite_floats = tarvex_platform::json::NonFiniteFloats::WriteNull});
    writer.begin_array();
    for (const map::RoomWithDetails& room : rooms) {
        map::MapCodec<map::RoomWithDetails>::write(writer, room);
    }
    writer.end_array();
    const std::string text = std::move(writer).finish().value();
    // Between "[\n" and "\n]"; a line break inside a text is written escaped, so every one
    // here starts a line.
    const std::string_view items = std::string_view(text).substr(2, text.size() - 4);
    out.reserve(items.size() + items.size() / 8);
    out.append(kIndent);
    for (std::size_t at = 0; at < items.size();) {
        const std::size_t line_end = items.find('\n', at);
        if (line_end == std::string_view::npos) {
            out.append(items.substr(at));
            break;
        }
        out.append(items.substr(at, line_end + 1 - at));
        out.append(kIndent);
        at = line_end + 1;
    }
}

} // namespace

std::string area_document_to_text(const map::AreaWithDetails& document) {
    const auto whole = [&] { return map::map_to_text(document, map::MapTextForm::Pretty); };
    if (document.rooms.size() < kRoomsWrittenInPartsFrom) return whole();
    const map::AreaWithDetails rest{
        document.area,   document.content_hash, document.properties,  {},
        document.labels, document.shapes,       document.linked_areas};
    const std::string rest_text = map::map_to_text(rest, map::MapTextForm::Pretty);
    // The document's own members stand one level in, so this names its room list alone.
    constexpr std::string_view kEmptyRooms = "\n  \"rooms\": []";
    const std::size_t empty = rest_text.find(kEmptyRooms);
    if (empty == std::string::npos) return whole();
    const std::size_t count =
        (document.rooms.size() + kRoomsPerWrittenPart - 1) / kRoomsPerWrittenPart;
    std::vector<std::string> parts(count);
    spread_over_pool(count, [&](std::size_t part) {
        const std::size_t first = part * kRoomsPerWrittenPart;
        append_room_part(parts[part], std::span(document.rooms)
                                          .subspan(first, std::min(kRoomsPerWrittenPart,
                                                                   document.rooms.size() - first)));
    });
    std::size_t size = rest_text.size() + 2 * count + 4;
    for (const std::string& part : parts)
        size += part.size();
    std::string text;
    text.reserve(size);
    // The rooms go between the empty list's brackets.
    const std::size_t closing = empty + kEmptyRooms.size() - 1;
    text.append(rest_text, 0, closing);
    text.append("\n");
    for (std::size_t part = 0; part < count; ++part) {
        if (part > 0) text.append(",\n");
        text.append(parts[part]);
    }
    text.append("\n");
    text.append(kIndent);
    text.append(rest_text, closing);
    return text;
}

CloudResult<void> write_area_file(const map::AreaWithDetails& document, const fs::path& folder,
                                  const fs::path& file) {
    return write_private_file(folder, file, area_document_to_text(document));
}

CloudResult<void> write_atlas_file(const map::Atlas& atlas, const fs::path& folder,
                                   const fs::path& file) {
    return write_private_file(folder, file, map::map_to_text(atlas, map::MapTextForm::Pretty));
}

CloudResult<map::AreaWithDetails> read_area_file(const fs::path& file, const map::AreaId& area) {
    auto read = with_map_file_text(file, area_document_from_text);
    if (!read) return std::unexpected(cloud_api::cloud_error_from_internal(read.error()));
    if (!*read) return std::unexpected(CloudError{CloudError::NotFoundOrNoAccess{}});
    auto& document = **read;
    if (!document) return std::unexpected(cloud_api::cloud_error_from_decode(document.error()));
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

// Each thread keeps a buffer of at most this much between reads.
constexpr std::size_t kKeptBytes = 4 * 1024 * 1024;
// Larger buffers wait on the shelf for the next large read, up to this much in all.
constexpr std::size_t kShelvedBytes = std::size_t{1} << 30;

// Buffers too large for a thread to keep go on a shelf shared by all threads, so that a scan
// or a load reading one large file after another reuses memory already faulted in instead
// of faulting in fresh pages for every file. The shelf is emptied whenever no read is under
// way, so an idle process holds none of it.
struct MapFileShelf {
    std::mutex mutex;
    std::vector<MapFileBuffer> spare;
    std::size_t spare_bytes = 0;
    std::size_t reading = 0;
};

MapFileShelf& map_file_shelf() {
    static MapFileShelf shelf;
    return shelf;
}

// What one thread reads into: its own kept buffer, or one taken for a large file.
struct MapFileReading {
    MapFileBuffer kept;
    MapFileBuffer large;
    bool counted = false;
};

MapFileReading& map_file_reading() {
    thread_local MapFileReading reading;
    return reading;
}

// The buffer for a file of `bytes`: the thread's own, or the smallest spare one that holds it.
MapFileBuffer& map_file_buffer_for(std::size_t bytes) {
    MapFileReading& reading = map_file_reading();
    MapFileShelf& shelf = map_file_shelf();
    const std::lock_guard lock(shelf.mutex);
    if (!reading.counted) {
        ++shelf.reading;
        reading.counted = true;
    }
    if (bytes <= std::max(kKeptBytes, reading.kept.capacity)) return reading.kept;
    if (reading.large.capacity >= bytes) return reading.large;
    const MapFileBuffer too_small = std::move(reading.large);
    reading.large = MapFileBuffer{};
    auto best = shelf.spare.end();
    for (auto at = shelf.spare.begin(); at != shelf.spare.end(); ++at) {
        if (at->capacity >= bytes && (best == shelf.spare.end() || at->capacity < best->capacity))
            best = at;
    }
    if (best != shelf.spare.end()) {
        shelf.spare_bytes -= best->capacity;
        reading.large = std::move(*best);
        shelf.spare.erase(best);
    }
    return reading.large;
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
    struct stat info {};
    // One byte more than the file holds, so that its end is found without growing.
    const std::size_t expected = ::fstat(handle.get(), &info) == 0 && info.st_size > 0
                                     ? static_cast<std::size_t>(info.st_size)
                                     : 0;
    const std::size_t wanted = std::max<std::size_t>(expected + 1, 64 * 1024);
    MapFileBuffer& buffer = map_file_buffer_for(wanted);
    buffer.grow_to(wanted, 0);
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

void release_map_file_text() {
    MapFileReading& reading = map_file_reading();
    MapFileShelf& shelf = map_file_shelf();
    MapFileBuffer dropped_kept;
    MapFileBuffer dropped_large;
    std::vector<MapFileBuffer> emptied;
    if (reading.kept.capacity > kKeptBytes) {
        dropped_kept = std::move(reading.kept);
        reading.kept = MapFileBuffer{};
    }
    {
        const std::lock_guard lock(shelf.mutex);
        if (reading.large.capacity > 0) {
            if (shelf.spare_bytes + reading.large.capacity <= kShelvedBytes) {
                shelf.spare_bytes += reading.large.capacity;
                shelf.spare.push_back(std::move(reading.large));
            } else {
                dropped_large = std::move(reading.large);
            }
            reading.large = MapFileBuffer{};
        }
        if (reading.counted) {
            reading.counted = false;
            if (--shelf.reading == 0) {
                emptied.swap(shelf.spare);
                shelf.spare_bytes = 0;
            }
        }
    }
    // The memory is given back outside the lock.
}

CloudResult<void> remove_map_file(const fs::path& file) {
    std::error_code error;
    fs::remove(file, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return std::unexpected(internal("remove", file, error));
    }
    return {};
}

} // namespace tarvex_maps::storage
