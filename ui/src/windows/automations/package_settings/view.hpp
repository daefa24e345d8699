#pragma once

#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

namespace tarvex_ui::windows::automations::package_settings {

/// The editor of one parameter's value: a field for a scalar, a card of entries or rows for a
/// list or a table. Every control sends `ParamValueEdited` with the top-level key.
[[nodiscard]] Element param_value_editor_view(const blocks::BlockLook& look,
                                              const PackageParameter& parameter,
                                              const ParamValue& value, bool in_required_settings);

/// The masked input row of a secret parameter; "Clear" only with a clear message.
[[nodiscard]] Element param_input_row(const blocks::BlockLook& look,
                                      const PackageParameter& parameter, const ParamValue* value,
                                      bool in_required_settings, std::string placeholder,
                                      std::optional<automations::Message> clear);

/// The settings section of the page of `specifier`: one editor per parameter, a stored secret
/// only as "set — leave blank to keep" with its Clear, the message or "Saved.", and "Save
/// settings"; none when the window holds no section for that package.
[[nodiscard]] std::optional<Element> package_settings_view(const State& state,
                                                           std::string_view specifier);

/// "Configure {} v{}": the shown dialog's missing values, its error, Cancel and Save.
[[nodiscard]] Element required_settings_view(const State& state,
                                             const RequiredSettingsEntry& entry);

} // namespace tarvex_ui::windows::automations::package_settings
