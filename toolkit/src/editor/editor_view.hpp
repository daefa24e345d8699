#pragma once

#include "element/node.hpp"

#include <QPlainTextEdit>

namespace tarvex_toolkit::editor {

/// Shows model-owned content and reports what the user does as actions instead of editing
/// itself: the model applies them and the view brings the new content back. Copying is
/// local; cut and paste become actions. Text changes are applied as one replacement of the
/// part that differs, so the scroll position and undo-free history stay put.
class EditorView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit EditorView(QWidget* parent = nullptr);

    void set_props(const element::TextEditorProps& props);
    /// The content position under `at` (viewport coordinates).
    Position position_at(QPoint at) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void acted(const tarvex_toolkit::editor::Action& action);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paint_background();
    void sync_text(const Content& content);
    void sync_caret(const Content& content);
    int document_position(const Content& content, Position position) const;
    void act(Action action);
    void apply_look();

    class Highlighter;

    element::TextEditorProps props_;
    Highlighter* highlighter_;
    const void* shown_text_ = nullptr;
    bool active_ = false;
    bool dragging_ = false;
};

} // namespace tarvex_toolkit::editor
