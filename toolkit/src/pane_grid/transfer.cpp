/*
 * Packs a dragged pane into Qt mime data and unpacks it on the receiving side, where data of
 * another process is turned down.
 */
#include "pane_grid/transfer.hpp"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>

namespace tarvex_toolkit::pane_grid {

std::unique_ptr<QMimeData> pane_mime_data(PaneTransfer transfer) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Three 64-bit values, 24 bytes in all; read_pane_transfer must read them in this same order
    // and width.
    out << static_cast<quint64>(QCoreApplication::applicationPid())
        << static_cast<quint64>(transfer.grid) << static_cast<quint64>(transfer.pane.value);
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(kPaneMimeType), bytes);
    return data;
}

std::optional<PaneTransfer> read_pane_transfer(const QMimeData& data) {
    const QString type = QString::fromLatin1(kPaneMimeType);
    if (!data.hasFormat(type)) return std::nullopt;
    const QByteArray bytes = data.data(type);
    QDataStream in(bytes);
    quint64 process = 0;
    quint64 grid = 0;
    quint64 pane = 0;
    in >> process >> grid >> pane;
    // A short payload fails the status test and a longer one fails atEnd, so exactly 24 bytes
    // pass.
    if (in.status() != QDataStream::Ok || !in.atEnd()) return std::nullopt;
    if (process != static_cast<quint64>(QCoreApplication::applicationPid())) return std::nullopt;
    return PaneTransfer{grid, PaneId{pane}};
}

} // namespace tarvex_toolkit::pane_grid
