#pragma once

#include "controls/text_lines.hpp"
#include "element/node.hpp"

#include <QTextLayout>
#include <QWidget>

#include <optional>

namespace tarvex_toolkit::controls {

/// The lines a `TextView` of `props` lays out at `width` (negative: unbounded) under the font
/// it inherits, without the widget: what a list measures its rows not yet made by.
TextLines text_lines(const element::TextProps& props, const QFont& inherited, qreal width);

/// Plain text with its own line height, wrapping at word boundaries (or inside words too
/// long for a line). Never reads markup. Ignores the pointer, so presses reach what is below.
class TextView : public QWidget {
public:
    explicit TextView(QWidget* parent = nullptr);

    /// Applies `props`; repaints only when something visible changed.
    void set_props(const element::TextProps& props);
    const element::TextProps& props() const { return props_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont text_font() const;
    const TextLines& lay_out(qreal width) const;

    element::TextProps props_;
    QString text_;
    mutable QTextLayout layout_;
    mutable LineCache lines_;
};

} // namespace tarvex_toolkit::controls
