#include "canvas/text_cache.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace tarvex_toolkit::canvas::detail {
namespace {

// Fonts asked for in turn (a map's labels and its exits' names, measured for the widget and
// painted on an image of another resolution) each keep their own font, metrics and serial;
// past the few kept, the oldest is made again.
TEST(TextCache, KeepsTheLastFewFontsEachWithItsOwnMetrics) {
    TextCache texts;
    const QFont base;
    const element::Font sans = element::Font::with_family("sans-serif");
    struct Asked {
        float size;
        double dpi;
    };
    const std::vector<Asked> asked = {{16, 96}, {15, 96}, {16, 72}, {15, 72}};
    std::vector<std::uint64_t> serials;
    for (const int round : {0, 1}) {
        for (std::size_t i = 0; i < asked.size(); ++i) {
            const QFont& font = texts.font(asked[i].dpi, base, sans, asked[i].size);
            EXPECT_DOUBLE_EQ(font.pointSizeF(), asked[i].size * 72.0 / asked[i].dpi);
            EXPECT_DOUBLE_EQ(texts.metrics().height(), QFontMetricsF(font).height());
            if (round == 0) {
                serials.push_back(texts.font_serial());
            } else {
                EXPECT_EQ(texts.font_serial(), serials[i]) << "kept, font " << i;
            }
        }
    }
    EXPECT_EQ(std::set(serials.begin(), serials.end()).size(), asked.size());

    // A fifth font takes the place of the first, which is then made anew in the second's.
    texts.font(96, base, sans, 20);
    texts.font(96, base, sans, 16);
    EXPECT_NE(texts.font_serial(), serials[0]);
    EXPECT_DOUBLE_EQ(texts.metrics().height(),
                     QFontMetricsF(texts.font(96, base, sans, 16)).height());
    texts.font(72, base, sans, 16);
    EXPECT_EQ(texts.font_serial(), serials[2]) << "still kept";
    texts.font(96, base, sans, 15);
    EXPECT_NE(texts.font_serial(), serials[1]) << "replaced";
}

} // namespace
} // namespace tarvex_toolkit::canvas::detail
