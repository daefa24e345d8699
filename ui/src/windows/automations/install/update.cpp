/*
 * Moves an install through its stages, with `InstallState` as the only memory between messages. A
 * start raises the request number and plans, the plan's answer becomes the consent, confirming it
 * sets `writing` and starts the write, and the write's answer either keeps the consent open with
 * an error or closes it. `install_update` picks the `handle` overload by message type. Slow work
 * is returned as a task and changes outside the install are returned as window steps.
 */
#include "windows/automations/install/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/automations/install/tasks.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::install {
namespace {

using tarvex_cloud::cloud_api::cloud_error_text;

// The registry's own words stay when it answered; the HTTP library's account of a request
// that got no answer (the task logged it) means nothing to a player.
std::string fetch_failure_text(const InstallFetchFailed& failed) {
    using tarvex_cloud::cloud_api::CloudError;
    const auto* network = failed.error.as<CloudError::Network>();
    // A network error whose text begins with "HTTP " counts as an answer: "HTTP 503" is shown in
    // the second message, while a text like "connection refused" is replaced by the first one.
    if (network && !network->text.starts_with("HTTP ")) {
        return fmt::format("Couldn't install {}: the package registry didn't answer. Nothing was "
                           "installed \u2014 try again in a moment.",
                           failed.name);
    }
    return fmt::format("Couldn't install {}: {}. Nothing was installed.", failed.name,
                       cloud_error_text(failed.error));
}

std::string install_failure_text(const InstallFailure& failure) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [](const InstallFetchFailed& failed) { return fetch_failure_text(failed); },
            [](const InstallWriteFailed& failed) {
                return fmt::format("Failed to install: {}", failed.text);
            }},
        failure);
}

PageUpdate start_install(InstallState& install, std::string owner, std::string name,
                         const AutomationsContext& context) {
    // Nothing has been touched at this point, so a refused start leaves a plan already under way
    // valid.
    if (!context.cloud.client || owner.empty()) return {};
    PageUpdate update;
    // These two pages are the ones `install_consent_footer` draws on; from any other page the
    // window moves to Discover so the consent can be answered.
    if (!std::holds_alternative<DiscoverPage>(context.page) &&
        !std::holds_alternative<PrivateSharedPage>(context.page)) {
        update.steps.emplace_back(window_step::ShowPage{selection::Discover{}, DiscoverPage{}});
    }
    // Makes earlier plans stale: with request 4 still running, a new start sends 5, and the answer
    // carrying 4 is dropped. It must be raised before the task below copies it.
    ++install.request;
    install.planning = true;
    install.error.reset();
    install.consent_error.reset();
    update.task = plan_install_task(*context.cloud.client, install.request, std::move(owner),
                                    std::move(name), context.packages.installed(), context.home,
                                    context.server_name, context.packages.local());
    return update;
}

PageUpdate handle(InstallState& state, InstallCloudPackage install,
                  const AutomationsContext& context) {
    return start_install(state, std::move(install.owner), std::move(install.name), context);
}

PageUpdate handle(InstallState& state, InstallDiscoverPackage, const AutomationsContext& context) {
    const auto& opened = context.discover.opened;
    // The package name comes from the loaded detail, so nothing starts until that has arrived.
    if (!opened || !opened->detail) return {};
    return start_install(state, opened->owner, opened->detail->package.name, context);
}

PageUpdate handle(InstallState& install, InstallPreviewLoaded loaded, const AutomationsContext&) {
    // Checked before `planning` is cleared, because a stale answer means a newer plan may still be
    // running.
    if (loaded.request != install.request) return {};
    install.planning = false;
    if (!loaded.result) {
        install.error = cloud_error_text(loaded.result.error());
        return {};
    }
    install.consent = std::move(*loaded.result);
    install.consent_error.reset();
    return {};
}

PageUpdate handle(InstallState& install, CancelInstall, const AutomationsContext&) {
    // The write under way would land all the same, with no dialog left to ask for its settings.
    if (install.writing) return {};
    install.consent.reset();
    install.consent_error.reset();
    return {};
}

PageUpdate handle(InstallState& install, InstallWithConsent confirm,
                  const AutomationsContext& context) {
    // Checked here as well as in the view, so a second press that arrives after the first can't
    // start another write.
    if (!install.consent || install_blocked(*install.consent) || install.writing) return {};
    if (!context.cloud.client) return {};
    install.writing = true;
    install.consent_error.reset();
    // The task gets a copy of the consent. The original stays in the state, because
    // `PackageInstalled` reads the parameters from it.
    return {.task = write_install(*context.cloud.client, context.home, context.server_name,
                                  *install.consent, confirm.enable)};
}

PageUpdate handle(InstallState& install, PackageInstalled installed, const AutomationsContext&) {
    // Cleared on success and failure alike; after a failure the consent is still there, so the
    // user can try again or cancel.
    install.writing = false;
    if (!installed.lock) {
        install.consent_error = install_failure_text(installed.lock.error());
        return {};
    }
    PageUpdate update;
    update.steps.emplace_back(window_step::ReplaceInstalledPackages{std::move(*installed.lock)});
    std::vector<package_settings::InstalledSettings> written;
    // Another package may have been planned during the write. Its consent then has a different
    // specifier and stays open, and `written` stays empty.
    if (install.consent && install.consent->specifier == installed.specifier) {
        const InstallPreview& preview = *install.consent;
        written.push_back({preview.specifier, preview.name, preview.version, preview.params});
        for (const auto& required : preview.also_installs) {
            if (required.already_installed) continue;
            written.push_back(
                {required.specifier, required.name, required.version, required.params});
        }
        // Must come after the loop, since `preview` refers into the consent.
        install.consent.reset();
    }
    update.steps.emplace_back(
        window_step::AskRequiredSettings{.specifier = std::move(installed.specifier),
                                         .enable = installed.enable,
                                         .packages = std::move(written)});
    return update;
}

} // namespace

bool install_blocked(const InstallPreview& preview) {
    // Names the one outcome that may go ahead, so an outcome added later is blocked until it is
    // allowed here.
    return !std::holds_alternative<tarvex_cloud::packages::client::Planned>(preview.outcome);
}

PageUpdate install_update(InstallState& state, Message message, const AutomationsContext& context) {
    // The message is a by-value parameter, so its content can be moved into the handler. A message
    // type without a `handle` overload does not compile.
    return std::visit([&](auto& held) { return handle(state, std::move(held), context); }, message);
}

} // namespace tarvex_ui::windows::automations::install
