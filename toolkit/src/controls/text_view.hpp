#pragma once

#include "element/node.hpp"

#include <QTextLayout>
#include <QWidget>

#include <optional>

namespace tarvex_toolkit::controls {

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
    struct Lines {
        qreal width = -1; ///< the width laid out for; negative: unbounded
        int count = 0;
        qreal natural_width = 0;
    };

    QFont text_font() const;
    qreal line_height() const;
    const Lines& lay_out(qreal width) const;
    void forget_layout();

    element::TextProps props_;
    QString text_;
    mutable QTextLayout layout_;
    mutable std::optional<Lines> lines_;
    mutable std::optional<Lines> natural_;
};

} // namespace tarvex_toolkit::controls
