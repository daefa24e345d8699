#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::uninstall {

/// The open confirmation of one package's uninstall and the lists it shows.
struct UninstallConfirmation {
    std::string specifier;
    /// Whether the impact has arrived; until then the uninstall cannot be confirmed, as the
    /// lists it would act on are not known yet.
    bool loaded = false;
    /// The entries that require the package, directly or through others: they go with it.
    std::vector<std::string> required_by;
    /// The requirement installs nothing would need afterwards; "Keep them" empties it.
    std::vector<std::string> also_remove;
    bool operator==(const UninstallConfirmation&) const = default;
};

struct UninstallState {
    std::optional<UninstallConfirmation> confirmation;
    /// The package whose removal is being written.
    std::optional<std::string> removing;
};

} // namespace tarvex_ui::windows::automations::uninstall
