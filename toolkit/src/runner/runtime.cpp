/*
 * Runs the program's loop on the GUI thread: messages wait in one queue, drain() passes each to
 * update and performs the returned actions, and then refresh() rebuilds the windows' views, runs
 * the widget operations held back until then and brings the running subscriptions in line with the
 * wanted ones. Pool jobs and streams run on other threads and hand their results back through a
 * Mailbox. Window, key and pointer events become messages only through running Listen
 * subscriptions. After an Exit action no further message is handled.
 */
#include "runner/runtime.hpp"

#include "controls/screenshot.hpp"
#include "keyboard/qt_keys.hpp"
#include "logging/log.hpp"
#include "process/free_heap.hpp"
#include "runner/gui_application.hpp"
#include "runner/pointer_resize.hpp"
#include "runner/stream_cancellation.hpp"
#include "runner/window_host.hpp"
#include "subscription/diff.hpp"
#include "task/send.hpp"
#include "threads/named_thread_pool.hpp"
#include "threads/thread_identity.hpp"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWindow>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace tarvex_toolkit::runner {

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_toolkit::runner"};
// 1000 / 16 gives about 62 frame ticks a second.
constexpr std::chrono::milliseconds kFrameInterval{16};

using element::AnyMessage;
using window::WindowId;

/// Hands jobs from any thread to the GUI thread, until closed.
class Mailbox {
public:
    explicit Mailbox(QObject& context) : context_(&context) {}

    bool post(std::function<void()> job) {
        // The lock is held while the job is queued, so once close() has returned no thread can
        // still be using the context. False means the mailbox was closed and the job dropped. Jobs
        // queued before the close are discarded by Qt if the context is destroyed before they run.
        std::lock_guard lock(mutex_);
        if (!context_) return false;
        QMetaObject::invokeMethod(context_, std::move(job), Qt::QueuedConnection);
        return true;
    }
    void close() {
        std::lock_guard lock(mutex_);
        context_ = nullptr;
    }

private:
    std::mutex mutex_;
    QObject* context_;
};

Qt::Edges edges_of(window::ResizeDirection direction) {
    switch (direction) {
    case window::ResizeDirection::North:
        return Qt::TopEdge;
    case window::ResizeDirection::South:
        return Qt::BottomEdge;
    case window::ResizeDirection::East:
        return Qt::RightEdge;
    case window::ResizeDirection::West:
        return Qt::LeftEdge;
    case window::ResizeDirection::NorthEast:
        return Qt::TopEdge | Qt::RightEdge;
    case window::ResizeDirection::NorthWest:
        return Qt::TopEdge | Qt::LeftEdge;
    case window::ResizeDirection::SouthEast:
        return Qt::BottomEdge | Qt::RightEdge;
    case window::ResizeDirection::SouthWest:
        return Qt::BottomEdge | Qt::LeftEdge;
    }
    // Reached only by a value outside the enumerators, which then counts as the bottom right
    // corner.
    return Qt::BottomEdge | Qt::RightEdge;
}

// Windows hand their workers short jobs a few at a time; a thread a core would stand idle.
constexpr unsigned kMaxDefaultWorkers = 4;

unsigned default_worker_threads() {
    // hardware_concurrency() may return 0 when the count is unknown, which becomes 2 here; 3 cores
    // give 3 workers and 16 give 4.
    return std::clamp(std::thread::hardware_concurrency(), 2u, kMaxDefaultWorkers);
}

bool is_modifier_key(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

} // namespace

// The queue, the windows and the subscription table have no lock and belong to the GUI thread.
// Being a QObject lets queued calls and timers name the core as their context, so Qt drops them
// when it is destroyed.
class Runtime::Core : public QObject, public WindowHost::Listener, public GuiApplication::Observer {
public:
    Core(Program program, RuntimeOptions options)
        : program_(std::move(program)), mailbox_(std::make_shared<Mailbox>(*this)),
          workers_("gui-worker",
                   options.worker_threads ? options.worker_threads : default_worker_threads()),
          blocking_("gui-blocking", std::max(1u, options.blocking_threads)),
          stream_work_(boost::asio::make_work_guard(streams_)),
          stream_thread_(tarvex_platform::threads::spawn_named_thread("gui-streams",
                                                                      [this] { run_streams(); })) {
        // Qt would otherwise end the event loop with the last window; here the loop goes on
        // without windows until an Exit action.
        QApplication::setQuitOnLastWindowClosed(false);
        // Under a plain QApplication the instance is null: keys and pointer moves then go
        // unreported, and the rest works as usual.
        if (GuiApplication* application = GuiApplication::instance()) {
            application->set_observer(this);
        }
    }

    ~Core() override {
        if (GuiApplication* application = GuiApplication::instance()) {
            application->set_observer(nullptr);
        }
        // Closing the mailbox comes first, so no other thread can queue a job on a core that is
        // being taken apart. The windows go next, while the core they report to is still whole.
        // The threads are joined last but before any member is destroyed, because their jobs use
        // the pools and streams_.
        mailbox_->close();
        stop_all_subscriptions();
        windows_.clear();
        stream_work_.reset();
        // Makes run() return even if a stream has not finished; dropping the work guard alone
        // would wait for every stream to end.
        streams_.stop();
        stream_thread_.join();
        workers_.stop();
        blocking_.stop();
        workers_.join();
        blocking_.join();
    }

    void start(std::vector<task::Action> boot) {
        // The boot actions run before the drain so that the first windows exist when its refresh
        // builds their views; an empty queue still gets that refresh. Subscriptions start only
        // there, so events raised while the boot actions run find no listener, whereas on_opened
        // messages are queued and handled.
        run(std::move(boot));
        drain();
    }

    int exec() {
        // An Exit among the boot actions comes before the event loop runs, when
        // QCoreApplication::exit() has no effect; entering the loop now would never return.
        if (exited_) return exit_code_;
        return QApplication::exec();
    }

    // Call on the GUI thread only, as the queue has no lock. The message is never handled inside
    // this call, so it may be used from widget handlers and while an update's actions are being
    // performed.
    void send(AnyMessage message) {
        queue_.push_back(std::move(message));
        schedule();
    }

    // A send's answer goes ahead of what was queued meanwhile, behind the answers the same
    // update gave before it.
    void reply(AnyMessage message) {
        // With A and B queued, the replies r1 and r2 of one update go in at 0 and 1, giving r1,
        // r2, A, B. The bound keeps the position inside the queue.
        const std::size_t at = std::min(replies_ahead_, queue_.size());
        queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(at), std::move(message));
        ++replies_ahead_;
        schedule();
    }

    // Handles what is queued at once instead of waiting for the event loop. Called from within a
    // running drain it does nothing, and the outer one carries on.
    void process_now() { drain(); }

    bool has_exited() const { return exited_; }

    std::vector<WindowId> window_ids() const {
        std::vector<WindowId> ids;
        for (const auto& [id, host] : windows_) {
            ids.push_back(id);
        }
        return ids;
    }

    WindowHost* window(WindowId id) const {
        auto found = windows_.find(id);
        return found == windows_.end() ? nullptr : found->second.get();
    }

    std::vector<std::string> running_subscriptions() const {
        std::vector<std::string> identities;
        for (const auto& [identity, running] : running_) {
            identities.push_back(identity);
        }
        // The table has no fixed order, so the names are sorted to give the same list for the same
        // subscriptions.
        std::sort(identities.begin(), identities.end());
        return identities;
    }

    // WindowHost::Listener
    void close_requested(WindowId id) override {
        WindowHost* host = window(id);
        if (!host) return;
        // Only queues messages, so a window that closes on request is already gone when update
        // sees its CloseRequested. For other windows the event is all that happens, and closing is
        // left to the program.
        emit_event(event::CloseRequested{}, id);
        if (close_on_request_.contains(id)) close_window(id);
    }
    void resized(WindowId id, element::Size size) override {
        emit_event(event::WindowResized{size}, id);
    }
    void moved(WindowId id, std::optional<element::Point> position) override {
        emit_event(event::WindowMoved{position}, id);
    }
    void focus_changed(WindowId id, bool focused) override {
        if (focused) {
            // Removing the id before putting it in front keeps one entry per window. Losing focus
            // does not remove it, so a widget operation without a window still finds the last used
            // one while another program has the focus.
            std::erase(focus_order_, id);
            focus_order_.insert(focus_order_.begin(), id);
            emit_event(event::WindowFocused{}, id);
            return;
        }
        emit_event(event::WindowUnfocused{}, id);
    }
    void rescaled(WindowId id, float scale_factor) override {
        emit_event(event::WindowRescaled{scale_factor}, id);
    }

    // GuiApplication::Observer
    void key_delivered(QWidget& receiver, const QKeyEvent& key, bool captured) override {
        const auto* host = dynamic_cast<const WindowHost*>(receiver.window());
        // A closed window may live on until Qt deletes it; it is no longer in the table, so its
        // late keys are dropped. Keys in a top-level widget that is not a WindowHost are skipped
        // too.
        if (!host || !window(host->id())) return;
        const auto status = captured ? event::Status::Captured : event::Status::Ignored;
        if (key.type() == QEvent::KeyPress) {
            emit_event(keyboard::key_pressed_from(key), host->id(), status);
        } else {
            emit_event(keyboard::key_released_from(key), host->id(), status);
        }
        if (is_modifier_key(key.key())) {
            // The modifiers are asked of the system at this moment, not taken from the event, and
            // the message follows that of the key itself.
            emit_event(event::ModifiersChanged{keyboard::modifiers_from(
                           static_cast<int>(QGuiApplication::queryKeyboardModifiers().toInt()))},
                       host->id());
        }
    }
    void pointer_moved(QWidget& receiver, const QMouseEvent& pointer) override {
        // Mouse moves come in great numbers, so the lookup and mapping are skipped when nobody
        // listens.
        if (listeners_ == 0) return;
        QWidget* top = receiver.window();
        const auto* host = dynamic_cast<const WindowHost*>(top);
        if (!host || !window(host->id())) return;
        // The event's position is relative to the widget that received it; listeners get it
        // relative to the window.
        const QPointF at = receiver.mapTo(top, pointer.position());
        emit_event(event::CursorMoved{{static_cast<float>(at.x()), static_cast<float>(at.y())}},
                   host->id());
    }

private:
    // The signal is used on the stream thread only, as it may not be touched by two threads at
    // once. The flag is atomic because the GUI thread clears it while the stream reads it.
    struct StreamControl {
        boost::asio::cancellation_signal signal;
        std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    };

    class Outlet : public subscription::detail::Outlet {
    public:
        Outlet(std::shared_ptr<Mailbox> mailbox, Core& core, std::string identity,
               std::uint64_t token, std::shared_ptr<std::atomic<bool>> alive)
            : mailbox_(std::move(mailbox)), core_(core), identity_(std::move(identity)),
              token_(token), alive_(std::move(alive)) {}

        bool send(AnyMessage message) override {
            // An early refusal that tells the stream to give up. An item that passes just before
            // the stop is caught by the token check in stream_item().
            if (!*alive_) return false;
            return mailbox_->post([core = &core_, identity = identity_, token = token_,
                                   message = std::move(message)]() mutable {
                core->stream_item(identity, token, std::move(message));
            });
        }

    private:
        std::shared_ptr<Mailbox> mailbox_;
        Core& core_; // jobs run only while the mailbox, closed before the core dies, is open
        std::string identity_;
        std::uint64_t token_;
        std::shared_ptr<std::atomic<bool>> alive_;
    };

    // The timer is set for Every alone and the stream control for Stream alone; Frames share one
    // timer and Listen needs neither. Erasing the entry deletes its timer and so ends the ticks.
    struct Running {
        subscription::Recipe recipe;
        std::unique_ptr<QTimer> timer;
        std::shared_ptr<StreamControl> stream;
        std::uint64_t token = 0;
    };

    void run_streams() {
        // An exception leaving a thread's function would terminate the process, so it is logged
        // here and the thread ends.
        try {
            streams_.run();
        } catch (const std::exception& failure) {
            logging::error(kLog, "stream executor stopped: {}", failure.what());
        }
    }

    void schedule() {
        // Many sends before the next turn of the event loop share one queued drain.
        if (scheduled_ || exited_) return;
        scheduled_ = true;
        QMetaObject::invokeMethod(
            this, [this] { drain(); }, Qt::QueuedConnection);
    }

    void drain() {
        scheduled_ = false;
        // A handler that runs its own event loop, or calls process_now(), can get here during a
        // drain. Returning keeps updates from nesting, so the state is never changed in the middle
        // of another update.
        if (draining_ || exited_) return;
        draining_ = true;
        // Messages queued by the actions below are handled in this same loop, so a burst of
        // messages costs one refresh, not one each.
        while (!queue_.empty() && !exited_) {
            AnyMessage message = std::move(queue_.front());
            queue_.pop_front();
            // Each update starts its own group of replies at the very front, ahead of those an
            // earlier update left in the queue.
            replies_ahead_ = 0;
            run(program_.update(std::move(message)));
        }
        if (!exited_) refresh();
        draining_ = false;
        // The refresh itself may queue messages, and a nested drain may have cleared scheduled_
        // without handling them; without this they could wait until the next send.
        if (!queue_.empty()) schedule();
    }

    void refresh() {
        // Messages sent during this loop are only queued, so no update can open or close a window
        // while the table is being walked.
        for (auto& [id, host] : windows_) {
            host->reconciler().reconcile(program_.view(id));
            if (program_.title) host->set_title(program_.title(id));
            if (program_.style) host->set_style(program_.style(id));
        }
        // Must follow the reconciling above, which creates the widgets that the operations name.
        run_widget_operations();
        sync_subscriptions();
    }

    void run(std::vector<task::Action> actions) {
        for (task::Action& action : actions) {
            // Actions listed after an Exit are dropped.
            if (exited_) return;
            run_one(std::move(action));
        }
    }

    void run_one(task::Action action) {
        // Overload resolution picks the perform() for the operation's type. A type without its own
        // overload falls to the template, which keeps it for run_widget_operations(); there it
        // needs a branch of its own, or nothing happens.
        std::visit([this, &action](auto& operation) { perform(operation, action); },
                   action.operation);
    }

    void perform(task::Done& done, const task::Action&) { send(std::move(done.message)); }

    void perform(task::Perform& work, const task::Action& action) {
        // Runs on a pool thread, so it must not touch the core: it only carries the pointer into a
        // mailbox job, which runs on the GUI thread. It holds its own reference to the mailbox,
        // which may outlive the core.
        auto job = [mailbox = mailbox_, core = this, name = action.name,
                    run = std::move(work.work)]() mutable {
            std::optional<AnyMessage> result;
            try {
                result = run();
            } catch (const std::exception& failure) {
                logging::error(kLog, "task {} failed: {}", name, failure.what());
            } catch (...) {
                logging::error(kLog, "task {} failed", name);
            }
            // Work that failed, or that returned no message, ends here; the program is not told of
            // a failure, which appears only in the log.
            if (!result) return;
            mailbox->post(
                [core, message = std::move(*result)]() mutable { core->send(std::move(message)); });
        };
        // Work that may wait for long has its own pool, so it cannot hold up the short jobs of the
        // workers.
        if (work.pool == task::Pool::Blocking) {
            boost::asio::post(blocking_.get_executor(), std::move(job));
        } else {
            boost::asio::post(workers_.get_executor(), std::move(job));
        }
    }

    void perform(task::Send& send, const task::Action&) {
        // The receiver gets the sending by reference and may put a Replied in its place. If it
        // does not, the cast gives null and no message follows.
        send.deliver(send.sending);
        if (auto* replied = std::any_cast<task::Replied>(&send.sending)) {
            reply(std::move(replied->message));
        }
    }

    void perform(task::Delay& delay, const task::Action&) {
        // With the core as context, a delay still running when the core is destroyed is dropped.
        QTimer::singleShot(delay.delay, this, [this, message = std::move(delay.message)]() mutable {
            send(std::move(message));
        });
    }

    void perform(task::OpenWindow& open, const task::Action&) {
        const WindowId id = open.id;
        // Opening an id that is already open does nothing: no second window, no event and no
        // on_opened message.
        if (windows_.contains(id)) return;
        auto host = std::make_unique<WindowHost>(
            id, open.settings, *this, [this](AnyMessage message) { send(std::move(message)); });
        if (open.settings.close_on_request) close_on_request_.insert(id);
        WindowHost& shown = *host;
        // In the table before it is shown, because showing can call back into the listener, which
        // looks windows up by id.
        windows_.emplace(id, std::move(host));
        // Fullscreen goes before maximized, and both show the window even when visible is false.
        // Its content comes with the next refresh.
        if (open.settings.fullscreen) {
            shown.showFullScreen();
        } else if (open.settings.maximized) {
            shown.showMaximized();
        } else if (open.settings.visible) {
            shown.show();
        }
        logging::info(kLog, "window {} opened", id.value);
        emit_event(event::WindowOpened{.size = {static_cast<float>(shown.width()),
                                                static_cast<float>(shown.height())},
                                       .position = shown.position()},
                   id);
        // Queued behind the messages that listeners made of WindowOpened.
        if (open.on_opened) send(open.on_opened(id));
    }

    void perform(task::CloseWindow& close, const task::Action&) { close_window(close.id); }

    void perform(task::GainFocus& focus, const task::Action&) {
        if (WindowHost* host = window(focus.id)) {
            host->raise();
            host->activateWindow();
        }
    }

    void perform(task::DragMove& drag, const task::Action&) {
        // The native handle is null until the window has been created on the system, for example
        // while it was never shown; the drag is then ignored.
        if (WindowHost* host = window(drag.id); host && host->windowHandle()) {
            host->windowHandle()->startSystemMove();
        }
    }

    void perform(task::DragResize& drag, const task::Action&) {
        if (WindowHost* host = window(drag.id); host && host->windowHandle()) {
            // Without a window manager the system refuses; the pointer is then followed here.
            const Qt::Edges edges = edges_of(drag.direction);
            if (!host->windowHandle()->startSystemResize(edges)) {
                runner::PointerResize::follow(*host, edges, QCursor::pos());
            }
        }
    }

    void perform(task::Minimize& minimize, const task::Action&) {
        WindowHost* host = window(minimize.id);
        if (!host) return;
        if (minimize.minimized) {
            host->showMinimized();
        } else {
            host->showNormal();
        }
    }

    void perform(task::Maximize& maximize, const task::Action&) {
        WindowHost* host = window(maximize.id);
        if (!host) return;
        if (maximize.maximized) {
            host->showMaximized();
        } else {
            host->showNormal();
        }
    }

    void perform(task::ToggleMaximize& toggle, const task::Action&) {
        WindowHost* host = window(toggle.id);
        if (!host) return;
        if (host->isMaximized()) {
            host->showNormal();
        } else {
            host->showMaximized();
        }
    }

    void perform(task::QueryMaximized& query, const task::Action&) {
        // A window that is not open gives no reply at all, here and in the queries below, so the
        // program must not wait for one.
        if (WindowHost* host = window(query.id)) send(query.reply(host->isMaximized()));
    }

    void perform(task::QueryPosition& query, const task::Action&) {
        if (WindowHost* host = window(query.id)) send(query.reply(host->position()));
    }

    void perform(task::QuerySize& query, const task::Action&) {
        if (WindowHost* host = window(query.id)) {
            send(query.reply(
                {static_cast<float>(host->width()), static_cast<float>(host->height())}));
        }
    }

    void perform(task::QueryScale& query, const task::Action&) {
        if (WindowHost* host = window(query.id)) {
            send(query.reply(static_cast<float>(host->devicePixelRatioF())));
        }
    }

    void perform(task::TakeScreenshot& take, const task::Action&) {
        if (WindowHost* host = window(take.id)) send(take.reply(controls::screenshot(*host)));
    }

    void perform(task::WriteClipboard& write, const task::Action&) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(QString::fromStdString(write.text));
        }
    }

    void perform(task::Exit&, const task::Action&) {
        // Set first, since it is what stops run(), drain() and schedule(). The windows are only
        // hidden here and are destroyed with the core.
        exited_ = true;
        logging::info(kLog, "exit requested");
        stop_all_subscriptions();
        for (auto& [id, host] : windows_) {
            host->hide();
        }
        QCoreApplication::exit(exit_code_);
    }

    // Widget operations wait for the next view pass, so they reach widgets that the same
    // update is about to create.
    template <typename WidgetOperation> void perform(WidgetOperation&, const task::Action& action) {
        pending_.push_back(action);
    }

    void run_widget_operations() {
        // Taken out before running, so the list is empty for operations that arrive meanwhile. The
        // clear is needed because a moved-from vector has no promised content.
        std::vector<task::Action> pending = std::move(pending_);
        pending_.clear();
        for (task::Action& action : pending) {
            WindowHost* host = target_of(action);
            // An operation without a window is dropped, not kept for a later pass.
            if (!host) continue;
            reconcile::Reconciler& reconciler = host->reconciler();
            std::visit(
                [&](auto& operation) {
                    using T = std::decay_t<decltype(operation)>;
                    if constexpr (std::is_same_v<T, task::Focus>) {
                        reconciler.focus(operation.id);
                    } else if constexpr (std::is_same_v<T, task::FocusNext>) {
                        reconciler.focus_next();
                    } else if constexpr (std::is_same_v<T, task::FocusPrevious>) {
                        reconciler.focus_previous();
                    } else if constexpr (std::is_same_v<T, task::SelectAll>) {
                        reconciler.select_all(operation.id);
                    } else if constexpr (std::is_same_v<T, task::SelectRange>) {
                        reconciler.select_range(operation.id, operation.from, operation.to);
                    } else if constexpr (std::is_same_v<T, task::Scroll>) {
                        reconciler.scroll(operation.id, operation.step);
                    } else if constexpr (std::is_same_v<T, task::QueryFocused>) {
                        send(operation.reply(reconciler.is_focused(operation.id)));
                    }
                },
                action.operation);
        }
    }

    // The window an operation is for: its own, else the most recently focused one.
    WindowHost* target_of(const task::Action& action) const {
        // A named window that is closed gives null; the operation does not fall back to another
        // window.
        if (action.window) return window(*action.window);
        for (WindowId id : focus_order_) {
            if (WindowHost* host = window(id)) return host;
        }
        // Covers a single window that never had the focus. With two windows and no focus yet,
        // there is no target.
        return windows_.size() == 1 ? windows_.begin()->second.get() : nullptr;
    }

    void close_window(WindowId id) {
        auto found = windows_.find(id);
        if (found == windows_.end()) return;
        // Out of the table before it is detached and hidden, so calls that hiding sets off no
        // longer find it and cannot close it twice. The local pointer keeps it alive until then.
        std::unique_ptr<WindowHost> host = std::move(found->second);
        windows_.erase(found);
        close_on_request_.erase(id);
        std::erase(focus_order_, id);
        host->detach();
        host->hide();
        // Once the window's widgets are gone, what they held goes back to the system instead of
        // staying resident in the heaps for a window that may never open again.
        QObject::connect(host.get(), &QObject::destroyed, [] {
            // destroyed is sent from inside the destructor, before the object's own memory is
            // freed, so the release waits for the next turn of the event loop.
            QTimer::singleShot(0, [] { tarvex_platform::process::return_free_heap_pages(); });
        });
        // The close may come from inside one of this window's own event handlers.
        host.release()->deleteLater();
        logging::info(kLog, "window {} closed", id.value);
        emit_event(event::WindowClosed{}, id);
    }

    void emit_event(const event::Event& happened, WindowId id,
                    event::Status status = event::Status::Ignored) {
        // Spares the walk through the table when no Listen is running; most of the time this may
        // be every event.
        if (listeners_ == 0) return;
        for (const auto& [identity, running] : running_) {
            const auto* listen = std::get_if<subscription::Listen>(&running.recipe.source);
            if (!listen) continue;
            // The filter decides whether the event matters to this subscription; one event can
            // give a message to several. As send() only queues, the table does not change during
            // the loop.
            if (auto message = listen->filter(happened, status, id)) {
                send(running.recipe.deliver(std::move(*message)));
            }
        }
    }

    void stream_item(const std::string& identity, std::uint64_t token, AnyMessage message) {
        auto found = running_.find(identity);
        // Items of a stream stopped (or restarted) since they were sent are dropped.
        if (found == running_.end() || found->second.token != token) return;
        send(found->second.recipe.deliver(std::move(message)));
    }

    void sync_subscriptions() {
        // Without this function nothing is ever started, so listeners_ stays 0 and events are
        // ignored.
        if (!program_.subscriptions) return;
        std::vector<subscription::Recipe> wanted = program_.subscriptions();
        std::unordered_set<std::string> running;
        for (const auto& [identity, entry] : running_) {
            running.insert(identity);
        }
        const subscription::Diff changes = subscription::diff(running, wanted);
        for (const std::string& identity : changes.stop) {
            stop(identity);
        }
        for (std::size_t index : changes.start) {
            start(std::move(wanted[index]));
        }
    }

    void start(subscription::Recipe recipe) {
        Running entry;
        // Counted up before use, so no running entry has token 0.
        entry.token = ++next_token_;
        const std::string identity = recipe.identity;
        entry.recipe = std::move(recipe);
        // The source starts while the entry is still a local that is moved into the table below.
        // Callbacks must therefore not keep a reference to it; they look it up by identity.
        std::visit([&](auto& source) { start_source(source, entry); }, entry.recipe.source);
        logging::debug(kLog, "subscription {} started", entry.recipe.name);
        running_.emplace(identity, std::move(entry));
    }

    void start_source(subscription::Every& every, Running& entry) {
        entry.timer = std::make_unique<QTimer>();
        entry.timer->setInterval(every.period);
        const std::string identity = entry.recipe.identity;
        QObject::connect(entry.timer.get(), &QTimer::timeout, this, [this, identity] {
            auto found = running_.find(identity);
            if (found == running_.end()) return;
            const auto& source = std::get<subscription::Every>(found->second.recipe.source);
            send(found->second.recipe.deliver(
                source.to_message({std::chrono::steady_clock::now()})));
        });
        entry.timer->start();
    }

    void start_source(subscription::Frames&, Running&) {
        // All Frames subscriptions share one timer: the first starts it, later ones only raise the
        // count, and stop() halts it when the count is back at 0.
        if (++frame_subscribers_ > 1) return;
        if (!frame_timer_) {
            frame_timer_ = std::make_unique<QTimer>();
            // Qt's default coarse timers may be off by some 5 percent, which would show in
            // animation.
            frame_timer_->setTimerType(Qt::PreciseTimer);
            frame_timer_->setInterval(kFrameInterval);
            QObject::connect(frame_timer_.get(), &QTimer::timeout, this, [this] { frame(); });
        }
        frame_timer_->start();
    }

    void start_source(subscription::Listen&, Running&) { ++listeners_; }

    void start_source(subscription::Stream& stream, Running& entry) {
        auto control = std::make_shared<StreamControl>();
        auto outlet = std::make_shared<Outlet>(mailbox_, *this, entry.recipe.identity, entry.token,
                                               control->alive);
        entry.stream = control;
        // Started on the stream thread, the same one that later cancels, so the signal needs no
        // lock. The run function is copied, which leaves the recipe to the GUI thread.
        boost::asio::post(streams_, [this, control, outlet, run = stream.run]() mutable {
            // The handler keeps the signal alive until the coroutine, which holds its slot,
            // has finished.
            boost::asio::co_spawn(
                streams_, run(std::move(outlet)),
                boost::asio::bind_cancellation_slot(
                    control->signal.slot(),
                    [control](std::exception_ptr failure) { log_stream_end(failure); }));
        });
    }

    static void log_stream_end(const std::exception_ptr& failure) {
        // Null means the stream came to its normal end.
        if (!failure) return;
        try {
            std::rethrow_exception(failure);
        } catch (const boost::system::system_error& error) {
            // The usual result of cancelling in stop(), so it is not reported.
            if (error.code() == boost::asio::error::operation_aborted) return;
            logging::warn(kLog, "stream ended with an error: {}", error.what());
        } catch (const std::exception& error) {
            logging::warn(kLog, "stream ended with an error: {}", error.what());
        } catch (...) {
            logging::warn(kLog, "stream ended with an unknown error");
        }
    }

    void frame() {
        // One time for the whole frame, so all subscribers agree on it.
        const subscription::Tick tick{std::chrono::steady_clock::now()};
        for (const auto& [identity, running] : running_) {
            if (const auto* frames = std::get_if<subscription::Frames>(&running.recipe.source)) {
                send(running.recipe.deliver(frames->to_message(tick)));
            }
        }
    }

    void stop(const std::string& identity) {
        auto found = running_.find(identity);
        if (found == running_.end()) return;
        Running& entry = found->second;
        // The counts must match the entries in running_: emit_event() and the frame timer depend
        // on them reaching 0.
        if (std::holds_alternative<subscription::Listen>(entry.recipe.source)) --listeners_;
        if (std::holds_alternative<subscription::Frames>(entry.recipe.source) &&
            --frame_subscribers_ == 0) {
            frame_timer_->stop();
        }
        // Clearing the flag refuses new items at once, while the cancellation takes effect later
        // on the stream thread. The posted job shares the control, so the signal outlives the
        // entry erased below.
        if (entry.stream) {
            *entry.stream->alive = false;
            boost::asio::post(streams_,
                              [control = entry.stream] { cancel_terminally(control->signal); });
        }
        logging::debug(kLog, "subscription {} stopped", entry.recipe.name);
        running_.erase(found);
    }

    void stop_all_subscriptions() {
        // stop() erases from running_, so the identities are copied before any is stopped.
        std::vector<std::string> identities;
        for (const auto& [identity, entry] : running_) {
            identities.push_back(identity);
        }
        for (const std::string& identity : identities) {
            stop(identity);
        }
    }

    Program program_;
    std::shared_ptr<Mailbox> mailbox_;
    std::deque<AnyMessage> queue_;
    // The answers the update being run has put at the front of the queue.
    std::size_t replies_ahead_ = 0;
    // True while a queued drain is on its way.
    bool scheduled_ = false;
    bool draining_ = false;
    bool exited_ = false;
    int exit_code_ = 0;
    std::map<WindowId, std::unique_ptr<WindowHost>> windows_;
    std::unordered_set<WindowId> close_on_request_;
    // Most recently focused first; closed windows are taken out.
    std::vector<WindowId> focus_order_;
    std::vector<task::Action> pending_;
    std::unordered_map<std::string, Running> running_;
    std::uint64_t next_token_ = 0;
    int listeners_ = 0;
    int frame_subscribers_ = 0;
    std::unique_ptr<QTimer> frame_timer_;
    tarvex_platform::threads::NamedThreadPool workers_;
    tarvex_platform::threads::NamedThreadPool blocking_;
    boost::asio::io_context streams_;
    // Keeps run() from returning while there is no stream, which would end the thread before the
    // first one starts.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> stream_work_;
    // Declared after streams_ and its guard, and so started after them: the thread uses streams_
    // as soon as it runs.
    std::thread stream_thread_;
};

Runtime::Runtime(Program program, RuntimeOptions options)
    : core_(std::make_unique<Core>(std::move(program), options)) {}

// Defined here because deleting the core needs its complete type.
Runtime::~Runtime() = default;

void Runtime::start(std::vector<task::Action> boot) { core_->start(std::move(boot)); }

int Runtime::exec() { return core_->exec(); }

void Runtime::send(element::AnyMessage message) { core_->send(std::move(message)); }

void Runtime::process_now() { core_->process_now(); }

bool Runtime::has_exited() const { return core_->has_exited(); }

std::vector<window::WindowId> Runtime::windows() const { return core_->window_ids(); }

WindowHost* Runtime::window(window::WindowId id) const { return core_->window(id); }

std::vector<std::string> Runtime::running_subscriptions() const {
    return core_->running_subscriptions();
}

} // namespace tarvex_toolkit::runner
