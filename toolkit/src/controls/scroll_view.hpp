#pragma once

#include "element/node.hpp"

#include <QScrollArea>

namespace tarvex_toolkit::controls {

/// Styles `area`'s bars as `style` and the bars' sizes say: the toolkit's one look of a
/// scroll bar, for its scrollable areas and its editor alike.
void style_scroll_bars(QAbstractScrollArea& area, const element::ScrollableStyle& style,
                       const element::Scrollbar& vertical, const element::Scrollbar& horizontal);

/// A scrollable area. The content keeps its own size on the scrolling axes and the view's
/// size on the others; its scroll offsets live as long as the widget. Anchored at the end,
/// it follows growing content while the user stays at the end.
class ScrollView : public QScrollArea {
public:
    explicit ScrollView(QWidget* parent = nullptr);

    void set_props(const element::ScrollableProps& props);
    /// Shows `content`, which the reconciler owns; the previous content is handed back to
    /// its owner, not deleted.
    void set_content(QWidget* content);
    /// Moves the view down or up by a viewport's height, or to its top or bottom; the keys
    /// themselves stay with the window, which asks for this. At the bottom it stays there while
    /// the content grows, until the view is moved.
    void scroll(element::ScrollStep step);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fit_content();
    bool scrolls_vertically() const;
    bool scrolls_horizontally() const;
    void tell_parent_of_new_hints();

    // The hints the parent's layout was last told of.
    struct Hints {
        QSize size;
        int height_at_width = -1;
        bool operator==(const Hints&) const = default;
    };
    /// Styles the bars if a style waits and one of them shows.
    void style_shown_bars();

    Hints hints_;

    element::ScrollableProps props_;
    bool at_end_ = true;
    /// Asked to the end: content still growing (rows measured after a guess) is followed
    /// there until the view moves away, as an area anchored at its end is.
    bool following_end_ = false;
    bool has_props_ = false;
    /// The bars' style sheets are not applied yet: a sheet costs a style of its own per bar,
    /// and most areas (a README's code blocks) never show a bar.
    bool bars_unstyled_ = true;
};

} // namespace tarvex_toolkit::controls
