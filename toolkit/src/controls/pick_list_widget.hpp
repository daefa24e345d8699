#pragma once

#include "element/node.hpp"

#include <QComboBox>

#include <optional>

namespace tarvex_toolkit::controls {

/// A drop-down of text options, drawn by its style; picking sends the option's position. The
/// shown choice is the model's: picking does not change it until the model says so.
class PickListWidget : public QComboBox {
    Q_OBJECT

public:
    explicit PickListWidget(QWidget* parent = nullptr);

    void set_props(const element::PickListProps& props);
    element::PickListStatus status() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void picked(int index);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showPopup() override;
    void hidePopup() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show_selected();

    element::PickListProps props_;
    bool open_ = false;
    bool delegate_set_ = false;
    // Layouts ask on every pass; measuring every option's text each time showed in frames.
    mutable std::optional<QSize> size_hint_;
};

} // namespace tarvex_toolkit::controls
