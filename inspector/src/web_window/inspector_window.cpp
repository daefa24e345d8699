#include "web_window/inspector_window.hpp"

#include "error/error.hpp"
#include "report/error_report.hpp"

#include <QApplication>
#include <QString>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tarvex_inspector::web_window {
namespace {

using tarvex_platform::Error;

constexpr const char* kWindowFailure = "failed to create inspector window";
constexpr const char* kWebViewFailure = "failed to create webview (is Qt WebEngine installed?)";
constexpr const char* kFrontEndFailure = "failed to load the developer-tools front end";

// What a fatal message from Qt means depends on what was being made when it came. Qt calls its
// message handler as a plain function, so the stage is the one process-wide value here.
enum class Stage { Window, WebView, Running };
std::atomic<Stage> current_stage{Stage::Window};
QtMessageHandler previous_handler = nullptr;

void write_report(const Error& error) {
    std::fputs(report::error_report(error).c_str(), stderr);
    std::fflush(stderr);
}

void forward_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previous_handler != nullptr) {
        previous_handler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

// Qt reports a window system or web engine it cannot start with a fatal message and then
// aborts; before the window runs that is our failure to report, with Qt's text as the cause.
void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const Stage stage = current_stage.load();
    if (type != QtFatalMsg || stage == Stage::Running) {
        forward_message(type, context, message);
        return;
    }
    const char* failure = stage == Stage::Window ? kWindowFailure : kWebViewFailure;
    write_report(Error(failure, Error(message.toStdString())));
    std::_Exit(1);
}

std::string termination_text(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
    const char* how = "ended";
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        how = "ended";
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
        how = "ended abnormally";
        break;
    case QWebEnginePage::CrashedTerminationStatus:
        how = "crashed";
        break;
    case QWebEnginePage::KilledTerminationStatus:
        how = "was killed";
        break;
    }
    return fmt::format("the web engine's render process {} (exit code {})", how, exit_code);
}

// Failures until the front end's page has loaded end the program; after that the page shows
// what happens, as the engine shows it.
void watch_first_load(QWebEnginePage& page, const program::FoundFrontEnd& front_end) {
    auto loaded = std::make_shared<bool>(false);
    QObject::connect(&page, &QWebEnginePage::loadingChanged, &page,
                     [loaded, front_end](const QWebEngineLoadingInfo& info) {
                         if (*loaded) return;
                         const auto status = info.status();
                         if (status == QWebEngineLoadingInfo::LoadStartedStatus) return;
                         *loaded = true;
                         // The engine may show its own error page as a load that succeeded,
                         // or stop a load it cannot serve: neither is the front end.
                         if (status == QWebEngineLoadingInfo::LoadSucceededStatus &&
                             !info.isErrorPage()) {
                             return;
                         }
                         if (front_end.source != program::FrontEndSource::Embedded) return;
                         write_report(Error(kFrontEndFailure, Error(front_end.url)));
                         QCoreApplication::exit(1);
                     });
    QObject::connect(&page, &QWebEnginePage::renderProcessTerminated, &page,
                     [loaded](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                         if (*loaded) return;
                         *loaded = true;
                         write_report(
                             Error(kWebViewFailure, Error(termination_text(status, code))));
                         QCoreApplication::exit(1);
                     });
}

} // namespace

int run_inspector_window(const char* program_name, const program::FoundFrontEnd& front_end) {
    previous_handler = qInstallMessageHandler(on_qt_message);
    // Qt keeps a reference to the count for the application's whole life.
    int qt_argc = 1;
    char* qt_argv[] = {const_cast<char*>(program_name), nullptr};
    // The web engine draws through OpenGL contexts shared with the application's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    current_stage = Stage::Window;
    QApplication application(qt_argc, qt_argv);

    current_stage = Stage::WebView;
    QWebEngineView view;
    view.setWindowTitle(QString::fromUtf8(kWindowTitle));
    view.resize(kWindowWidth, kWindowHeight);
    watch_first_load(*view.page(), front_end);
    view.load(QUrl(QString::fromStdString(front_end.url)));
    view.show();
    current_stage = Stage::Running;
    return QApplication::exec();
}

} // namespace tarvex_inspector::web_window
