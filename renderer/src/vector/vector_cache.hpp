#pragma once

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class QSvgRenderer;

namespace tarvex_renderer::vector {

/// An SVG picture, known by the shared bytes it was given in: two pictures are the same when
/// they share their bytes. The key keeps the bytes alive, so an address is never reused while
/// the cache could mistake it.
using Picture = std::shared_ptr<const std::string>;

/// One raster of a picture: its tint as 8-bit channels (none for its own colours) and its size
/// in device pixels.
struct RasterKey {
    Picture picture;
    std::optional<std::array<std::uint8_t, 4>> tint;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const RasterKey&) const = default;
};

/// A tint colour's 8-bit channels: each rounded to the nearest, halves away from zero,
/// clamped; NaN as 0.
[[nodiscard]] std::array<std::uint8_t, 4> tint_bytes(float r, float g, float b, float a);

/// `picture` parsed, with the aspect kept when drawn; nothing when it cannot be read.
[[nodiscard]] std::shared_ptr<QSvgRenderer> parse_picture(const std::string& picture);
/// `document` fitted into `key`'s size (its aspect kept, centred), tinted when asked: the
/// tint's colour over the picture's coverage. Nothing for a size of 0 or one too large.
[[nodiscard]] std::shared_ptr<const QImage> rasterise(QSvgRenderer& document, const RasterKey& key);

/// Parsed pictures and their rasters, shared by a window's images and trimmed by use at the
/// end of each of its frames: what was not asked for since the previous trim is dropped, so
/// steady frames neither parse nor rasterise. A raster already handed out stays valid with
/// its holder. GUI thread only.
class VectorImageCache {
public:
    VectorImageCache();
    ~VectorImageCache();
    VectorImageCache(const VectorImageCache&) = delete;
    VectorImageCache& operator=(const VectorImageCache&) = delete;

    /// `picture` parsed, on its first use since it was last trimmed; nothing when it cannot
    /// be read (remembered as such until trimmed).
    [[nodiscard]] std::shared_ptr<QSvgRenderer> document(const Picture& picture);
    /// The picture fitted into `key`'s size (its aspect kept, centred), tinted when asked:
    /// the tint's colour over the picture's coverage. Nothing for a picture that cannot be
    /// read, a size of 0 or one too large to allocate.
    [[nodiscard]] std::shared_ptr<const QImage> raster(const RasterKey& key);
    /// Counts a use of `parsed`, a holder's own parse of `picture`, taking it in when the
    /// cache has none: a picture in use is not parsed again for the next one to ask.
    void keep_document(const Picture& picture, std::shared_ptr<QSvgRenderer> parsed);
    /// The same for a raster a holder kept.
    void keep_raster(const RasterKey& key, std::shared_ptr<const QImage> image);
    void trim();

    std::size_t document_count() const { return documents_.size(); }
    std::size_t raster_count() const { return rasters_.size(); }

private:
    struct KeyHash {
        std::size_t operator()(const RasterKey& key) const;
    };
    struct Document {
        Picture picture;
        std::shared_ptr<QSvgRenderer> parsed;
        bool used = true;
    };
    struct Raster {
        std::shared_ptr<const QImage> image;
        bool used = true;
    };

    std::unordered_map<const std::string*, Document> documents_;
    std::unordered_map<RasterKey, Raster, KeyHash> rasters_;
};

} // namespace tarvex_renderer::vector
