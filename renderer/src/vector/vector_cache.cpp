#include "vector/vector_cache.hpp"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tarvex_renderer::vector {

namespace {

// A side past this cannot be allocated as one image.
constexpr std::uint32_t kMaxSide = 32768;

std::uint8_t channel_byte(float channel) {
    if (std::isnan(channel)) return 0;
    return static_cast<std::uint8_t>(std::round(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

template <typename T> void mix(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::array<std::uint8_t, 4> tint_bytes(float r, float g, float b, float a) {
    return {channel_byte(r), channel_byte(g), channel_byte(b), channel_byte(a)};
}

std::size_t VectorImageCache::KeyHash::operator()(const RasterKey& key) const {
    std::size_t seed = std::hash<const std::string*>{}(key.picture.get());
    if (key.tint) {
        for (const std::uint8_t channel : *key.tint)
            mix(seed, channel);
    }
    mix(seed, key.width);
    mix(seed, key.height);
    return seed;
}

VectorImageCache::VectorImageCache() = default;
VectorImageCache::~VectorImageCache() = default;

std::shared_ptr<QSvgRenderer> parse_picture(const std::string& picture) {
    auto parsed = std::make_shared<QSvgRenderer>(
        QByteArray::fromRawData(picture.data(), static_cast<qsizetype>(picture.size())));
    if (!parsed->isValid()) return nullptr;
    parsed->setAspectRatioMode(Qt::KeepAspectRatio);
    return parsed;
}

std::shared_ptr<const QImage> rasterise(QSvgRenderer& document, const RasterKey& key) {
    if (key.width == 0 || key.height == 0 || key.width > kMaxSide || key.height > kMaxSide) {
        return nullptr;
    }
    auto image = std::make_shared<QImage>(static_cast<int>(key.width), static_cast<int>(key.height),
                                          QImage::Format_ARGB32_Premultiplied);
    if (image->isNull()) return nullptr;
    image->fill(Qt::transparent);
    QPainter painter(image.get());
    painter.setRenderHint(QPainter::Antialiasing);
    document.render(&painter, QRectF(0, 0, key.width, key.height));
    if (key.tint) {
        // The picture's coverage stays, its colours give way to the tint's.
        const auto& [r, g, b, a] = *key.tint;
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image->rect(), QColor(r, g, b, a));
    }
    return image;
}

std::shared_ptr<QSvgRenderer> VectorImageCache::document(const Picture& picture) {
    if (!picture) return nullptr;
    auto [entry, added] = documents_.try_emplace(picture.get());
    Document& document = entry->second;
    document.used = true;
    if (!added) return document.parsed;
    document.picture = picture;
    document.parsed = parse_picture(*picture);
    return document.parsed;
}

std::shared_ptr<const QImage> VectorImageCache::raster(const RasterKey& key) {
    if (auto found = rasters_.find(key); found != rasters_.end()) {
        found->second.used = true;
        return found->second.image;
    }
    const std::shared_ptr<QSvgRenderer> parsed = document(key.picture);
    if (!parsed) return nullptr;
    std::shared_ptr<const QImage> made = rasterise(*parsed, key);
    if (made) rasters_.emplace(key, Raster{made, true});
    return made;
}

void VectorImageCache::keep_document(const Picture& picture, std::shared_ptr<QSvgRenderer> parsed) {
    if (!picture) return;
    auto [entry, added] = documents_.try_emplace(picture.get());
    entry->second.used = true;
    if (!added) return;
    entry->second.picture = picture;
    entry->second.parsed = std::move(parsed);
}

void VectorImageCache::keep_raster(const RasterKey& key, std::shared_ptr<const QImage> image) {
    auto [entry, added] = rasters_.try_emplace(key);
    entry->second.used = true;
    if (added) entry->second.image = std::move(image);
}

void VectorImageCache::trim() {
    std::erase_if(documents_, [](const auto& entry) { return !entry.second.used; });
    std::erase_if(rasters_, [](const auto& entry) { return !entry.second.used; });
    for (auto& [picture, document] : documents_)
        document.used = false;
    for (auto& [key, raster] : rasters_)
        raster.used = false;
}

} // namespace tarvex_renderer::vector
