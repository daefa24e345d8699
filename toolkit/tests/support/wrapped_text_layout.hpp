#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>

namespace tarvex_toolkit::testing {

/// `text` laid out by the text layout in `font`, wrapped at `width` as a paragraph wraps it:
/// what the grid and the paragraph are held to.
struct WrappedTextLayout {
    WrappedTextLayout(const QString& text, const QFont& font, qreal width) : layout(text, font) {
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
        }
        layout.endLayout();
    }
    QTextLayout layout;
};

} // namespace tarvex_toolkit::testing
