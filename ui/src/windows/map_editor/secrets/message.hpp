#pragma once

#include "mapper/mapper.hpp"
#include "settings/settings.hpp"
#include "shares/records/secret_entity.hpp"

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What the shown area keeps secret: the list of its secret parts, and the cloud's answers to
// marking and unmarking them.
namespace tarvex_ui::windows::map_editor::secrets {

using tarvex_cloud::shares::records::SecretEntity;
using tarvex_records::settings::AreaId;

/// The list of what the shown area keeps secret.
struct OpenSecrets {};
/// The secret parts of `area` as the cloud listed them, or the failure's text.
struct SecretsLoaded {
    AreaId area;
    std::expected<std::vector<SecretEntity>, std::string> result;
};
/// Closes the list and selects the part on the canvas.
struct RevealSecret {
    SecretEntity entity;
};
struct UnmarkSecret {
    SecretEntity entity;
};
/// The list's marks were set in memory: the maps after them.
struct SecretMarksWritten {
    tarvex_maps::mapper::PublishedSnapshot after;
};
/// The cloud's answer to an unmark made at once in memory: the failure's text, if any.
struct SecretUnmarked {
    tarvex_maps::mapper::SecretMarks marks;
    std::optional<std::string> error;
};
/// The cloud's answer to storing the secret flags a command set.
struct SecretMarksStored {
    tarvex_maps::mapper::SecretMarks marks;
    /// The failure's text; none when stored.
    std::optional<std::string> error;
};

using SecretsMessage = std::variant<OpenSecrets, SecretsLoaded, RevealSecret, UnmarkSecret,
                                    SecretMarksWritten, SecretUnmarked, SecretMarksStored>;

} // namespace tarvex_ui::windows::map_editor::secrets
