/*
 * Decodes a source map's JSON into one list of segments per generated line and answers position
 * lookups from it by binary search. Parsing walks the mappings string once with running totals,
 * since its numbers are stored as differences, then sorts each line by generated column, which the
 * lookup depends on. Positions are 0-based inside and 1-based at the lookup's interface. A broken
 * document or segment fails the whole parse, while absent sources or contents do not.
 */
#include "event_loop/source_map.hpp"

#include "json/value.hpp"

#include <algorithm>
#include <array>

namespace tarvex_jsrt::event_loop {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr int kVlqShift = 5;
constexpr int kVlqContinuation = 1 << kVlqShift;
constexpr int kVlqMask = kVlqContinuation - 1;
// A 32-bit value needs at most 7 digits; more means a corrupt map.
constexpr int kMaxVlqDigits = 7;

// Inverse of the base64 alphabet, built at compile time: 'A' gives 0, '/' gives 63, and -1 marks a
// character that is no digit.
constexpr std::array<signed char, 128> kBase64 = [] {
    std::array<signed char, 128> table{};
    table.fill(-1);
    constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < kDigits.size(); ++i) {
        table[static_cast<unsigned char>(kDigits[i])] = static_cast<signed char>(i);
    }
    return table;
}();

// Reads one base64 VLQ value at `at`, advancing it.
std::optional<int> read_vlq(std::string_view text, std::size_t& at) {
    long long value = 0;
    int shift = 0;
    for (int digits = 0; digits < kMaxVlqDigits && at < text.size(); ++digits) {
        const auto c = static_cast<unsigned char>(text[at++]);
        // The size test comes first because bytes of 128 and up have no table entry. Separators
        // are not digits, so a value cut short by ',' or ';' fails here.
        if (c >= kBase64.size() || kBase64[c] < 0) return std::nullopt;
        const int digit = kBase64[c];
        value |= static_cast<long long>(digit & kVlqMask) << shift;
        shift += kVlqShift;
        if ((digit & kVlqContinuation) == 0) {
            const long long magnitude = value >> 1;
            return static_cast<int>((value & 1) ? -magnitude : magnitude);
        }
    }
    // The text ended while a further digit was announced, or the digit limit was used up.
    return std::nullopt;
}

Error malformed(std::string_view what) {
    return Error("malformed source map: " + std::string(what));
}

} // namespace

Result<SourceMap> SourceMap::parse(std::string_view json) {
    auto document = tarvex_platform::json::parse(json);
    if (!document)
        return std::unexpected(std::move(document.error()).context("malformed source map"));
    const auto* root = document->as_object();
    if (!root) return std::unexpected(malformed("not an object"));
    const auto* mappings_value = root->find("mappings");
    const std::string* mappings = mappings_value ? mappings_value->as_string() : nullptr;
    if (!mappings) return std::unexpected(malformed("no mappings"));
    std::string root_prefix;
    if (const auto* source_root = root->find("sourceRoot");
        source_root && source_root->as_string()) {
        root_prefix = *source_root->as_string();
    }
    SourceMap map;
    if (const auto* sources = root->find("sources"); sources && sources->as_array()) {
        for (const auto& source : *sources->as_array()) {
            // A source that is not a string still takes an entry, because segments refer to
            // sources by index.
            map.sources_.push_back(root_prefix + (source.as_string() ? *source.as_string() : ""));
        }
    }
    if (const auto* contents = root->find("sourcesContent"); contents && contents->as_array()) {
        for (const auto& content : *contents->as_array()) {
            map.contents_.push_back(content.as_string() ? std::optional(*content.as_string())
                                                        : std::nullopt);
        }
    }
    // Gives each source exactly one content entry: missing ones become none, surplus ones are
    // dropped.
    map.contents_.resize(map.sources_.size());
    // Every field but the generated column is relative to the previous segment of the map.
    int source = 0;
    int original_line = 0;
    int original_column = 0;
    // The first generated line has no ';' before it, so its list must exist before the loop.
    map.lines_.emplace_back();
    int generated_column = 0;
    std::size_t at = 0;
    while (at < mappings->size()) {
        const char c = (*mappings)[at];
        if (c == ';') {
            map.lines_.emplace_back();
            generated_column = 0;
            ++at;
            continue;
        }
        if (c == ',') {
            ++at;
            continue;
        }
        std::array<int, 5> fields{};
        int count = 0;
        while (at < mappings->size() && (*mappings)[at] != ',' && (*mappings)[at] != ';') {
            auto value = read_vlq(*mappings, at);
            // The count test stops a sixth value from being written past the end of `fields`.
            if (!value || count == 5) return std::unexpected(malformed("bad segment"));
            fields[static_cast<std::size_t>(count++)] = *value;
        }
        // The fifth value is decoded but not kept.
        if (count != 1 && count != 4 && count != 5)
            return std::unexpected(malformed("bad segment"));
        generated_column += fields[0];
        if (count == 1) continue;
        source += fields[1];
        original_line += fields[2];
        original_column += fields[3];
        if (source < 0 || original_line < 0 || original_column < 0 || generated_column < 0) {
            return std::unexpected(malformed("negative position"));
        }
        // The list count equals the 1-based generated line: on the third line it is 3, so only an
        // original line of 2 (0-based) keeps the flag.
        if (static_cast<std::size_t>(original_line) + 1 != map.lines_.size()) {
            map.keeps_lines_ = false;
        }
        map.lines_.back().push_back({generated_column, source, original_line, original_column});
    }
    for (auto& line : map.lines_) {
        // Column differences may be negative, so order is not given. Stability lets the later of
        // two segments at one column win the lookup.
        std::stable_sort(line.begin(), line.end(), [](const Segment& a, const Segment& b) {
            return a.generated_column < b.generated_column;
        });
    }
    return map;
}

std::optional<SourceMap::Position> SourceMap::original(int line, int column) const {
    if (line < 1 || column < 1 || static_cast<std::size_t>(line) > lines_.size())
        return std::nullopt;
    const std::vector<Segment>& segments = lines_[static_cast<std::size_t>(line - 1)];
    // Finds the first segment past the column, so the one before it is the match. With segments at
    // 0, 4 and 9, column 6 looks for 5, stops at 9 and steps back to 4.
    auto after = std::upper_bound(
        segments.begin(), segments.end(), column - 1,
        [](int wanted, const Segment& segment) { return wanted < segment.generated_column; });
    if (after == segments.begin()) return std::nullopt;
    const Segment& segment = *std::prev(after);
    // Parsing rejects only negative source indexes; the upper bound is checked here.
    if (static_cast<std::size_t>(segment.source) >= sources_.size()) return std::nullopt;
    return Position{sources_[static_cast<std::size_t>(segment.source)], segment.original_line + 1,
                    segment.original_column + 1};
}

const std::optional<std::string>& SourceMap::source_content(std::size_t source) const {
    // Static, so that the returned reference stays valid after the call.
    static const std::optional<std::string> kNone;
    return source < contents_.size() ? contents_[source] : kNone;
}

} // namespace tarvex_jsrt::event_loop
