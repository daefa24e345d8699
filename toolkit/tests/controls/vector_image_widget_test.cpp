#include "controls/vector_image_widget.hpp"

#include "support/reconciled_host.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <variant>

namespace tarvex_toolkit::controls {
namespace {

using namespace element;

using VectorImageMessage = std::variant<std::monostate>;

const auto kSquare = std::make_shared<const std::string>(
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<rect x="0" y="0" width="16" height="16" fill="#000000"/></svg>)");

TEST(VectorImageWidget, DrawsTheTintedPictureAtItsNaturalSize) {
    EXPECT_EQ(natural_size(*kSquare), (Size{16, 16}));
    EXPECT_EQ(natural_size("not a picture"), (Size{0, 0}));

    testing::ReconciledHost<VectorImageMessage> host;
    host.show(
        container<VectorImageMessage>(vector_image(kSquare).id("icon").tint(Color::rgb(1, 0, 0))));
    QWidget* icon = host.reconciler().widget_by_id("icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(16, 16));
    const QImage drawn = icon->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(8, 8), QColor(255, 0, 0));
}

} // namespace
} // namespace tarvex_toolkit::controls
