#include "windows/map_editor/secrets/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/map_editor/dialogs/secrets/update.hpp"
#include "windows/map_editor/edits.hpp"

namespace tarvex_ui::windows::map_editor::secrets {

Update secrets_update(State& state, SecretsMessage message) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(
        Overloaded{
            [&](OpenSecrets) { return dialogs::open_secrets(state); },
            [&](SecretsLoaded& loaded) {
                dialogs::secrets_loaded(state, std::move(loaded));
                return Update{};
            },
            [&](const RevealSecret& reveal) {
                dialogs::reveal_secret(state, reveal.entity);
                return Update{};
            },
            [&](const UnmarkSecret& unmark) {
                return dialogs::unmark_secret(state, unmark.entity);
            },
            [&](SecretMarksWritten& written) {
                dialogs::secret_marks_written(state, std::move(written));
                return Update{};
            },
            [&](SecretUnmarked& unmarked) {
                return dialogs::secret_unmarked(state, std::move(unmarked));
            },
            [&](const SecretMarksStored& stored) { return secret_marks_stored(state, stored); },
        },
        message);
}

} // namespace tarvex_ui::windows::map_editor::secrets
