#include "settings/keyring_user_override.hpp"

#include "logging/log.hpp"
#include "threads/once_cell.hpp"

namespace tarvex_records::settings {
namespace {

namespace logging = tarvex_platform::logging;

// The credential store's code reads this cell, so its records carry that module's target.
constexpr logging::Target kLog{"tarvex_records::settings::auth"};

tarvex_platform::threads::OnceCell<std::string>& user_override() {
    static auto* cell = new tarvex_platform::threads::OnceCell<std::string>();
    return *cell;
}

} // namespace

void set_keyring_user_override(std::string user) {
    if (user_override().set(std::move(user))) return;
    logging::warn(kLog, "keyring user override already set; ignoring later override");
}

std::optional<std::string> keyring_user_override() {
    if (const std::string* user = user_override().get()) return *user;
    return std::nullopt;
}

} // namespace tarvex_records::settings
