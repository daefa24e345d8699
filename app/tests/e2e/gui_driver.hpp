#pragma once

// Drives the program's real GUI from inside its own event loop, on a real X display, with
// Qt input events: the test sees the windows, widgets and pictures a user would.

// Mouse events go in through the window system layer, so Qt itself finds the widget under
// the pointer and keeps the implicit grab of a held button, as for a real mouse.
#define QTEST_QPA_MOUSE_HANDLING 1
#include "controls/rich_text_view.hpp"
#include "controls/text_view.hpp"
#include "entry/gui.hpp"
#include "error/error.hpp"
#include "runner/window_host.hpp"
#include "testing/wheel_turn.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_app::e2e {

using tarvex_toolkit::runner::WindowHost;

class GuiDriver {
public:
    /// `io`, when given, runs alongside Qt while the driver waits (a scripted game server).
    explicit GuiDriver(boost::asio::io_context* io) : io_(io) {}

    /// Runs Qt's events and `io`'s handlers until `done` holds or `timeout` passes.
    bool wait_until(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            turn();
        }
        return true;
    }

    /// Hands every event queued by now to its receiver, a few rounds so that the updates and
    /// view rebuilds they cause run too.
    void settle() {
        constexpr int kRounds = 8;
        for (int round = 0; round < kRounds; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            if (io_ != nullptr) poll_io();
        }
    }

    /// The application's shown windows, in the order Qt lists them.
    std::vector<WindowHost*> windows() const {
        std::vector<WindowHost*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* host = dynamic_cast<WindowHost*>(widget);
            if (host != nullptr && host->isVisible()) shown.push_back(host);
        }
        return shown;
    }

    /// The shown widget made for the element with `id`, in any window; null when none.
    QWidget* find(std::string_view id) const {
        const QString name = QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
        for (WindowHost* window : windows()) {
            for (QWidget* widget : window->findChildren<QWidget*>(name)) {
                if (widget->isVisible()) return widget;
            }
        }
        return nullptr;
    }

    /// The shown widget whose element id starts with `prefix` (ids numbered at run time).
    QWidget* find_prefixed(std::string_view prefix) const {
        const QString start =
            QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()));
        for (WindowHost* window : windows()) {
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                if (widget->isVisible() && widget->objectName().startsWith(start)) return widget;
            }
        }
        return nullptr;
    }

    /// Waits for `id` to be shown; null after `timeout`.
    QWidget* wait_for(std::string_view id,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        QWidget* found = nullptr;
        wait_until([&] { return (found = find(id)) != nullptr; }, timeout);
        return found;
    }

    /// The first shown text in any window that contains `part`; null when none.
    QWidget* find_text(std::string_view part) const {
        for (WindowHost* window : windows()) {
            // The toolkit's widgets carry no meta-object of their own: cast by C++ type.
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                auto* text = dynamic_cast<tarvex_toolkit::controls::TextView*>(widget);
                if (text != nullptr && text->isVisible() &&
                    text->props().content.find(part) != std::string::npos) {
                    return text;
                }
            }
        }
        return nullptr;
    }

    /// Whether some shown text in any window contains `part`.
    bool shows_text(std::string_view part) const { return find_text(part) != nullptr; }

    /// The text of each rich text (a document's heading or paragraph) in any window that its
    /// scroll areas leave some of in view, top to bottom within each window.
    std::vector<std::string> rich_texts_in_view() const {
        std::vector<std::pair<int, std::string>> shown;
        for (WindowHost* window : windows()) {
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                auto* text = dynamic_cast<tarvex_toolkit::controls::RichTextView*>(widget);
                if (text == nullptr || !text->isVisible() || text->visibleRegion().isEmpty()) {
                    continue;
                }
                std::string read;
                for (const tarvex_toolkit::element::Span& span : text->props().spans)
                    read += span.text;
                shown.emplace_back(text->mapTo(window, QPoint(0, 0)).y(), std::move(read));
            }
        }
        std::ranges::stable_sort(shown, {}, &std::pair<int, std::string>::first);
        std::vector<std::string> texts;
        for (auto& [top, text] : shown)
            texts.push_back(std::move(text));
        return texts;
    }

    /// Whether some rich text in view reads `part`.
    bool shows_rich_text(std::string_view part) const {
        return std::ranges::any_of(rich_texts_in_view(), [&](const std::string& text) {
            return text.find(part) != std::string::npos;
        });
    }

    /// A left click at `at` in `widget` (its middle when none).
    void click(QWidget& widget, std::optional<QPoint> at = std::nullopt) {
        QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier,
                          at.value_or(widget.rect().center()));
        settle();
    }

    /// Presses and releases the keys of `text` on `widget`.
    void type(QWidget& widget, const QString& text) {
        QTest::keyClicks(&widget, text);
        settle();
    }

    /// A key press and release where the keyboard focus of `widget`'s window is.
    void press(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = widget.window()->focusWidget();
        QTest::keyClick(focused != nullptr ? focused : widget.window(), key, modifiers);
        settle();
    }

    /// Presses `button` at `from` in `widget`, moves to `to` in a few steps and releases it
    /// there.
    void drag(QWidget& widget, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(&widget, button, Qt::NoModifier, from);
        constexpr int kSteps = 24;
        for (int step = 1; step <= kSteps; ++step) {
            QTest::mouseMove(&widget, from + (to - from) * step / kSteps);
        }
        QTest::mouseRelease(&widget, button, Qt::NoModifier, to);
        settle();
    }

    /// Moves the pointer, no button held, to `at` in `widget`.
    void hover(QWidget& widget, QPoint at) {
        QTest::mouseMove(&widget, at);
        QCoreApplication::processEvents();
    }

    /// Turns the mouse wheel by `notches` at `at` in `widget` (positive: away from the user,
    /// back through the history) as the window system does: Qt finds the widget under the
    /// pointer, and what it leaves climbs to its parents. Each notch scrolls the desktop's
    /// wheel lines (3 unless set otherwise).
    void wheel(QWidget& widget, QPoint at, int notches) {
        tarvex_testing::turn_wheel(widget, at, notches);
        settle();
    }

    /// Saves a picture of `widget` as `<name>.png` in `folder`.
    tarvex_platform::Result<std::filesystem::path>
    save_picture(QWidget& widget, const std::filesystem::path& folder, const std::string& name) {
        settle();
        std::error_code failed;
        std::filesystem::create_directories(folder, failed);
        if (failed) {
            return std::unexpected(tarvex_platform::Error("cannot make " + folder.string()));
        }
        const std::filesystem::path file = folder / (name + ".png");
        if (!widget.grab().toImage().save(QString::fromStdString(file.string()), "PNG")) {
            return std::unexpected(tarvex_platform::Error("cannot save " + file.string()));
        }
        return file;
    }

private:
    void poll_io() {
        if (io_->stopped()) io_->restart();
        io_->poll();
    }

    // One turn of the wait: Qt's ready events, then the game server's handlers, waiting at
    // most a millisecond for one.
    void turn() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (io_ == nullptr) return;
        if (io_->stopped()) io_->restart();
        io_->run_for(std::chrono::milliseconds(1));
    }

    boost::asio::io_context* io_;
};

/// What one driven run gave.
struct DrivenRun {
    tarvex_platform::Result<void> gui;
    bool script_finished = false;
};

// Exit codes of a run the script did not end itself.
inline constexpr int kWatchdogExit = 3;
inline constexpr int kScriptLeftWindowsOpen = 4;

namespace detail {
inline std::function<void()>& pending_script() {
    static std::function<void()> script;
    return script;
}
// Runs when the application object is made: hands the script to the event loop, so it starts
// once the runner is running, like a user's first click.
inline void schedule_pending_script() {
    if (!pending_script()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { std::exchange(pending_script(), nullptr)(); },
        Qt::QueuedConnection);
}
} // namespace detail

/// Runs the program's GUI (the same runner as the program) on this thread and `script`
/// inside its event loop. The script ends the run by closing the windows; should it not, the
/// run is ended after `limit`. The home folder and the X display must be set before. Once per
/// process: Qt's application object is made only once.
inline DrivenRun run_driven_gui(boost::asio::io_context* io,
                                const std::function<void(GuiDriver&)>& script,
                                std::chrono::seconds limit) {
    static const bool hooked = [] {
        qAddPreRoutine(detail::schedule_pending_script);
        return true;
    }();
    (void)hooked;
    DrivenRun run{.gui = {}, .script_finished = false};
    detail::pending_script() = [&run, io, &script, limit] {
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(limit),
                           QCoreApplication::instance(),
                           [] { QCoreApplication::exit(kWatchdogExit); });
        GuiDriver driver(io);
        script(driver);
        run.script_finished = true;
        // A script stopped by a failed assertion leaves the windows open: end the run now.
        if (!driver.windows().empty()) QCoreApplication::exit(kScriptLeftWindowsOpen);
    };
    run.gui = entry::run_gui();
    detail::pending_script() = nullptr;
    return run;
}

} // namespace tarvex_app::e2e
