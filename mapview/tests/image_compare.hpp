#pragma once

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarvex_mapview::testing {

/// How two renders differ: pixels whose largest channel difference exceeds the tolerance.
struct ImageDifference {
    bool same_size = true;
    qsizetype differing = 0;
    int largest = 0;
    /// Each pixel's largest channel difference, as grey; black where they agree.
    QImage map;
};

inline ImageDifference compare_images(const QImage& found, const QImage& expected,
                                      int channel_tolerance) {
    ImageDifference result;
    if (found.size() != expected.size()) {
        result.same_size = false;
        return result;
    }
    const QImage a = found.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    result.map = QImage(a.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < a.height(); ++y) {
        const auto* row_a = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* row_b = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        uchar* out = result.map.scanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(row_a[x]) - qRed(row_b[x])),
                                    std::abs(qGreen(row_a[x]) - qGreen(row_b[x])),
                                    std::abs(qBlue(row_a[x]) - qBlue(row_b[x])),
                                    std::abs(qAlpha(row_a[x]) - qAlpha(row_b[x]))});
            out[x] = static_cast<uchar>(d);
            result.largest = std::max(result.largest, d);
            if (d > channel_tolerance) ++result.differing;
        }
    }
    return result;
}

/// The share of pixels allowed to differ beyond the channel tolerance: room for anti-aliasing
/// and glyph rasterisation, not for a moved or missing room.
inline constexpr double kDifferingShare = 0.001;
inline constexpr int kChannelTolerance = 48;

/// Compares `found` with the reviewed reference `name` (a PNG in `reference_dir`). With
/// `TARVEX_UPDATE_REFERENCE_IMAGES` set, writes `found` as the new reference instead. On a
/// mismatch the render and the difference map are kept in `artifacts_dir` for review.
inline ::testing::AssertionResult matches_reference(const QImage& found, const std::string& name,
                                                    const std::filesystem::path& reference_dir,
                                                    const std::filesystem::path& artifacts_dir) {
    const std::filesystem::path reference = reference_dir / (name + ".png");
    if (std::getenv("TARVEX_UPDATE_REFERENCE_IMAGES") != nullptr) {
        std::filesystem::create_directories(reference_dir);
        if (!found.save(QString::fromStdString(reference.string()), "PNG", 9)) {
            return ::testing::AssertionFailure() << "could not write " << reference;
        }
        return ::testing::AssertionSuccess() << "wrote " << reference;
    }
    QImage expected;
    if (!expected.load(QString::fromStdString(reference.string()), "PNG")) {
        return ::testing::AssertionFailure() << "no reference image " << reference;
    }
    const ImageDifference diff = compare_images(found, expected, kChannelTolerance);
    const auto allowed = static_cast<qsizetype>(
        kDifferingShare * static_cast<double>(expected.width()) * expected.height());
    if (diff.same_size && diff.differing <= allowed) return ::testing::AssertionSuccess();
    std::filesystem::create_directories(artifacts_dir);
    const auto kept = [&](const char* suffix) {
        return QString::fromStdString((artifacts_dir / (name + suffix)).string());
    };
    found.save(kept(".found.png"), "PNG");
    if (diff.same_size) diff.map.save(kept(".difference.png"), "PNG");
    auto failure = ::testing::AssertionFailure();
    if (!diff.same_size) {
        return failure << name << ": size " << found.width() << "x" << found.height()
                       << ", reference " << expected.width() << "x" << expected.height();
    }
    return failure << name << ": " << diff.differing << " pixels differ by more than "
                   << kChannelTolerance << " (allowed " << allowed << "), largest " << diff.largest
                   << "; render kept in " << artifacts_dir;
}

} // namespace tarvex_mapview::testing
