#include "canvas/stamp_cache.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace tarvex_toolkit::canvas::detail {

namespace {

// Past this the cache starts over: a fading view makes new colours every frame.
constexpr std::size_t kMaxBytes = std::size_t{16} << 20;
// Larger stamps are few on screen, and drawn directly.
constexpr int kMaxSide = 160;

template <typename T> void put(std::string& key, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    key.append(bytes, sizeof(T));
}

void put_color(std::string& key, const element::Color& color) {
    for (const float channel : {color.r, color.g, color.b, color.a})
        put(key, channel);
}

/// Every field that changes the stamp's pixels; nothing for a gradient outline.
std::optional<std::string> key_of(const Stamp& stamp, double scale, double ratio) {
    std::string key;
    key.reserve(96);
    put(key, scale);
    put(key, ratio);
    put_color(key, stamp.fill);
    for (const Path::Segment& segment : stamp.path.segments()) {
        put(key, static_cast<char>(segment.index()));
        std::visit(
            [&](const auto& part) {
                using T = std::decay_t<decltype(part)>;
                if constexpr (std::is_same_v<T, Path::MoveTo> || std::is_same_v<T, Path::LineTo>) {
                    put(key, part.to);
                } else if constexpr (std::is_same_v<T, Path::Rect>) {
                    put(key, part.bounds);
                } else if constexpr (std::is_same_v<T, Path::RoundedRect>) {
                    put(key, part.bounds);
                    put(key, part.radius);
                } else if constexpr (std::is_same_v<T, Path::Circle>) {
                    put(key, part.center);
                    put(key, part.radius);
                }
            },
            segment);
    }
    if (const auto& outline = stamp.outline) {
        const auto* color = std::get_if<element::Color>(&outline->paint);
        if (color == nullptr) return std::nullopt;
        put(key, 'o');
        put_color(key, *color);
        put(key, outline->width);
        put(key, outline->cap);
        put(key, outline->join);
        put(key, outline->dash_offset);
        for (const float length : outline->dash)
            put(key, length);
    }
    return key;
}

} // namespace

StampCache::Sheet* StampCache::sheet(const Stamp& stamp, double scale, double ratio) {
    if (!(scale > 0) || !std::isfinite(scale) || !(ratio > 0)) return nullptr;
    std::optional<std::string> key = key_of(stamp, scale, ratio);
    if (!key) return nullptr;
    if (auto found = sheets_.find(*key); found != sheets_.end()) return &found->second;
    const std::optional<element::Rectangle> bounds = path_bounds(stamp.path);
    if (!bounds) return nullptr;
    // The outline's half width, a pixel for anti-aliasing and one for the quarter-pixel shift.
    const double reach = (stamp.outline ? stamp.outline->width / 2.0 : 0) + 1;
    const double left = std::floor(bounds->x * scale - reach);
    const double top = std::floor(bounds->y * scale - reach);
    const double right = std::ceil((bounds->x + bounds->width) * scale + reach) + 1;
    const double bottom = std::ceil((bounds->y + bounds->height) * scale + reach) + 1;
    if (!(right - left <= kMaxSide && bottom - top <= kMaxSide)) return nullptr;
    if (bytes_ > kMaxBytes) {
        sheets_.clear();
        bytes_ = 0;
    }
    Sheet& made = sheets_[std::move(*key)];
    made.stamp = stamp;
    made.scale = scale;
    made.ratio = ratio;
    made.origin = QPoint(static_cast<int>(left), static_cast<int>(top));
    made.size = QSize(static_cast<int>(right - left), static_cast<int>(bottom - top));
    return &made;
}

} // namespace tarvex_toolkit::canvas::detail
