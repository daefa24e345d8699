/*
 * Checks that a pane's identity survives the trip through drag data and that unfitting data reads
 * as nullopt.
 */
#include "pane_grid/transfer.hpp"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <gtest/gtest.h>

namespace tarvex_toolkit::pane_grid {
namespace {

// Writes the layout the reader expects by hand, three 64-bit numbers or 24 bytes, so that single
// parts can be made wrong.
QByteArray payload(quint64 process, quint64 grid, quint64 pane) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << process << grid << pane;
    return bytes;
}

TEST(PaneTransfer, RoundTripsThroughItsPrivateType) {
    // The id fills all 64 bits, so storing it in a narrower type would be noticed.
    const PaneTransfer sent{7, PaneId{0xFFFF'FFFF'FFFF'FF01}};
    const auto data = pane_mime_data(sent);
    EXPECT_EQ(data->formats(), QStringList{QString::fromLatin1(kPaneMimeType)});
    EXPECT_FALSE(data->hasText());
    EXPECT_EQ(read_pane_transfer(*data), sent);
}

TEST(PaneTransfer, RefusesDataItCannotTrust) {
    const auto own = static_cast<quint64>(QCoreApplication::applicationPid());
    const QString type = QString::fromLatin1(kPaneMimeType);
    const struct {
        const char* name;
        QString type;
        QByteArray bytes;
    } cases[] = {
        {"another process", type, payload(own + 1, 1, 2)},
        {"truncated", type, payload(own, 1, 2).left(12)},
        {"trailing bytes", type, payload(own, 1, 2) + "x"},
        {"plain text only", QStringLiteral("text/plain"), payload(own, 1, 2)},
    };
    for (const auto& c : cases) {
        QMimeData data;
        data.setData(c.type, c.bytes);
        EXPECT_EQ(read_pane_transfer(data), std::nullopt) << c.name;
    }
}

} // namespace
} // namespace tarvex_toolkit::pane_grid
