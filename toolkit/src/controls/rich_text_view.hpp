#pragma once

#include "controls/text_lines.hpp"
#include "element/node.hpp"

#include <QTextLayout>
#include <QWidget>

#include <optional>
#include <vector>

namespace tarvex_toolkit::controls {

/// The lines a `RichTextView` of `props` lays out at `width` (negative: unbounded) under the
/// font it inherits, without the widget.
TextLines rich_text_lines(const element::RichTextProps& props, const QFont& inherited, qreal width);

/// A wrapped paragraph of styled spans: colours, sizes, faces, underline, strike-through,
/// highlight boxes with rounded corners and side padding (chips), and clickable links.
/// Presses outside links pass through to what lies behind.
class RichTextView : public QWidget {
    Q_OBJECT

public:
    explicit RichTextView(QWidget* parent = nullptr);

    void set_props(const element::RichTextProps& props);
    const element::RichTextProps& props() const { return props_; }
    /// The link of the span under `at`, if any.
    std::optional<std::string> link_at(QPointF at) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void link_clicked(const QString& link);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Range {
        int start = 0; ///< UTF-16 index into the laid-out text
        int length = 0;
    };

    void rebuild_text();
    QFont base_font() const;
    const TextLines& lay_out(qreal width) const;

    element::RichTextProps props_;
    bool has_links_ = false;
    QString text_;
    QList<QTextLayout::FormatRange> formats_;
    std::vector<Range> ranges_; ///< one per span, as `formats_`
    mutable QTextLayout layout_;
    mutable LineCache lines_;
};

} // namespace tarvex_toolkit::controls
