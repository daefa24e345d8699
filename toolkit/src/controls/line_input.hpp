#pragma once

#include "element/node.hpp"

#include <QLineEdit>

#include <functional>

namespace tarvex_toolkit::controls {

/// A one-line text input whose value the model owns.
///
/// Keys it leaves to the window (they reach listeners as not captured): Tab, Shift+Tab,
/// ArrowUp, ArrowDown, Escape, and Enter when there is no submit message.
class LineInput : public QLineEdit {
    Q_OBJECT

public:
    explicit LineInput(QWidget* parent = nullptr);

    void set_props(const element::TextInputProps& props);
    element::InputStatus status() const;

    /// Caret and selection, to put back after the widget was moved between parents.
    struct Selection {
        int cursor = 0;
        int start = -1;
        int length = 0;
    };
    Selection selection() const;
    void restore(const Selection& selection);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// Offered each key press first; answering true swallows it.
    std::function<bool(const QKeyEvent&)> key_hook;

signals:
    void submitted();
    /// The focus left the input, also by the window losing activation.
    void blurred();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void apply_value(const std::string& value);
    void apply_look();

    element::TextInputProps props_;
    bool has_props_ = false;
    bool submits_ = false;
};

} // namespace tarvex_toolkit::controls
