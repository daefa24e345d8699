#include "entry/gui.hpp"

#include "app/app.hpp"
#include "credentials/system_credential_store.hpp"
#include "entry/session_end.hpp"
#include "logging/log.hpp"
#include "record_files/home_dir.hpp"
#include "runner/application.hpp"
#include "runner/gui_application.hpp"
#include "session/registry/runtime_thread_list.hpp"
#include "session/registry/session_registry.hpp"
#include "threads/thread_identity.hpp"

#if TARVEX_HAVE_THEME
#include "fonts/embedded_fonts.hpp"
#include "fonts/family_aliases.hpp"
#endif

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QThreadPool>
#include <QtGlobal>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

namespace tarvex_app::entry {
namespace {

namespace logging = tarvex_platform::logging;
using tarvex_platform::Error;

constexpr logging::Target kLog{"tarvex_app::entry"};

constexpr int kDefaultTextPixels = 16;
constexpr int kQtPoolThreads = 4;

// Qt ends the process when it finds no display; say so plainly instead.
bool has_display() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// A windowed program has no console: Qt's own messages go to the log instead.
void log_qt_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
    constexpr logging::Target kQtLog{"qt"};
    const std::string message = text.toStdString();
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        logging::debug(kQtLog, "{}", message);
        return;
    case QtWarningMsg:
        logging::warn(kQtLog, "{}", message);
        return;
    case QtCriticalMsg:
    case QtFatalMsg:
        logging::error(kQtLog, "{}", message);
        return;
    }
}

void load_fonts() {
#if TARVEX_HAVE_THEME
    namespace fonts = tarvex_theme::fonts;
    for (const auto& list : {fonts::program_fonts(), fonts::interface_weight_fonts()}) {
        for (const fonts::FontFile& file : list) {
            const QByteArray bytes = QByteArray::fromRawData(
                file.bytes.data(), static_cast<qsizetype>(file.bytes.size()));
            if (QFontDatabase::addApplicationFontFromData(bytes) < 0) {
                logging::warn(kLog, "failed to load the embedded font {}", file.family);
            }
        }
    }
    fonts::register_family_aliases();
#endif
    QFont font("Geist");
    font.setPixelSize(kDefaultTextPixels);
    font.setStyleStrategy(QFont::PreferAntialias);
    QGuiApplication::setFont(font);
}

} // namespace

tarvex_platform::Result<void> run_gui() {
    if (!has_display()) {
        return std::unexpected(
            Error("cannot start the GUI",
                  Error("no display: neither DISPLAY nor WAYLAND_DISPLAY is set")));
    }
    qInstallMessageHandler(log_qt_message);
    static int argc = 1;
    static char name[] = "tarvex";
    static char* argv[] = {name, nullptr};
    tarvex_toolkit::runner::GuiApplication gui(argc, argv);
    // Qt cuts large image conversions into a job a core on its shared pool; a few threads do
    // for a window's pictures, and the rest would only hold stacks and heaps.
    QThreadPool::globalInstance()->setMaxThreadCount(kQtPoolThreads);
    load_fonts();
    quit_on_session_end(gui);

    // Shared with the application: sign-ins and sign-outs after boot reach the keyring too.
    std::shared_ptr<tarvex_platform::credentials::CredentialStore> store =
        tarvex_platform::credentials::make_system_credential_store();
    // The one look-up of the home folder: everything after works below the folder found here. A
    // failure was reported when logging was set up; the program then runs without one.
    std::optional<std::filesystem::path> home;
    if (auto found = tarvex_records::record_files::tarvex_home_dir()) home = std::move(*found);
    tarvex_ui::app::BootOptions options{.credential_store = store.get(), .home = std::move(home)};
    tarvex_toolkit::runner::Runner runner(
        tarvex_ui::app::application(std::move(options), std::move(store)));
    runner.start();
    const int code = runner.exec();
    if (code != 0)
        return std::unexpected(Error("the GUI event loop ended with code " + std::to_string(code)));
    return {};
}

bool close_sessions_and_join(std::chrono::milliseconds deadline) {
    namespace registry = tarvex_core::session::registry;
    registry::session_registry_for_each(
        [](registry::SessionId, const registry::SharedSessionHandle& session) {
            // A refused close is a runtime that has already ended, which the join then sees.
            (void)session->runtime_tx.send(tarvex_core::session::runtime::action::Close{});
        });
    std::packaged_task<tarvex_platform::Result<void>()> join(
        registry::runtime_thread_list_drain_and_join);
    std::future<tarvex_platform::Result<void>> joined = join.get_future();
    tarvex_platform::threads::spawn_named_thread("session-join", std::move(join)).detach();
    if (joined.wait_for(deadline) != std::future_status::ready) return false;
    if (auto result = joined.get(); !result) {
        logging::error(kLog, "a session runtime thread failed: {}", result.error().full_text());
    }
    return true;
}

} // namespace tarvex_app::entry
