#pragma once

#include "element/node.hpp"

#include <QWidget>

namespace tarvex_toolkit::controls {

/// A divider line across its bounds, centred on the other axis.
class RuleLine : public QWidget {
public:
    explicit RuleLine(QWidget* parent = nullptr);
    void set_props(const element::RuleProps& props);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    element::RuleProps props_;
};

} // namespace tarvex_toolkit::controls
