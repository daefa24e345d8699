#include "windows/automations/install/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/automations/install/tasks.hpp"
#include "windows/automations/package_settings/update.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::install {
namespace {

using tarvex_cloud::cloud_api::cloud_error_text;

// The registry's own words stay when it answered; the HTTP library's account of a request
// that got no answer (the task logged it) means nothing to a player.
std::string fetch_failure_text(const InstallFetchFailed& failed) {
    using tarvex_cloud::cloud_api::CloudError;
    const auto* network = failed.error.as<CloudError::Network>();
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

Update start_install(State& state, std::string owner, std::string name) {
    if (!state.cloud.client || owner.empty()) return {};
    if (!std::holds_alternative<DiscoverPage>(state.page) &&
        !std::holds_alternative<PrivateSharedPage>(state.page)) {
        show_page(state, selection::Discover{}, DiscoverPage{});
    }
    InstallState& install = state.install;
    ++install.request;
    install.planning = true;
    install.error.reset();
    install.consent_error.reset();
    return {.task = plan_install_task(*state.cloud.client, install.request, std::move(owner),
                                      std::move(name), state.packages.index.installed(), state.home,
                                      state.server_name, state.packages.index.local()),
            .request = std::nullopt};
}

Update handle(State& state, InstallCloudPackage install) {
    return start_install(state, std::move(install.owner), std::move(install.name));
}

Update handle(State& state, InstallDiscoverPackage) {
    const auto& opened = state.discover.opened;
    if (!opened || !opened->detail) return {};
    return start_install(state, opened->owner, opened->detail->package.name);
}

Update handle(State& state, InstallPreviewLoaded loaded) {
    InstallState& install = state.install;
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

Update handle(State& state, CancelInstall) {
    // The write under way would land all the same, with no dialog left to ask for its settings.
    if (state.install.writing) return {};
    state.install.consent.reset();
    state.install.consent_error.reset();
    return {};
}

Update handle(State& state, InstallWithConsent confirm) {
    InstallState& install = state.install;
    if (!install.consent || install_blocked(*install.consent) || install.writing) return {};
    if (!state.cloud.client) return {};
    install.writing = true;
    install.consent_error.reset();
    return {.task = write_install(*state.cloud.client, state.home, state.server_name,
                                  *install.consent, confirm.enable),
            .request = std::nullopt};
}

Update handle(State& state, PackageInstalled installed) {
    InstallState& install = state.install;
    install.writing = false;
    if (!installed.lock) {
        install.consent_error = install_failure_text(installed.lock.error());
        return {};
    }
    state.packages.index.replace_installed(std::move(*installed.lock));
    std::vector<package_settings::InstalledSettings> written;
    if (install.consent && install.consent->specifier == installed.specifier) {
        const InstallPreview& preview = *install.consent;
        written.push_back({preview.specifier, preview.name, preview.version, preview.params});
        for (const auto& required : preview.also_installs) {
            if (required.already_installed) continue;
            written.push_back(
                {required.specifier, required.name, required.version, required.params});
        }
        install.consent.reset();
    }
    return package_settings::ask_required_settings(state, std::move(installed.specifier),
                                                   installed.enable, std::move(written));
}

} // namespace

bool install_blocked(const InstallPreview& preview) {
    return !std::holds_alternative<tarvex_cloud::packages::client::Planned>(preview.outcome);
}

Update install_update(State& state, Message message) {
    return std::visit([&](auto& held) { return handle(state, std::move(held)); }, message);
}

} // namespace tarvex_ui::windows::automations::install
