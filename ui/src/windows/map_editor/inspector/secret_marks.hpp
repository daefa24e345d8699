#pragma once

#include "mapper/mapper.hpp"
#include "shares/records/secret_entity.hpp"
#include "windows/map_editor/inspector/message.hpp"
#include "windows/map_editor/update.hpp"

#include <string>
#include <variant>

// Marking rooms, exits, labels, shapes and properties secret from the inspector: applied to
// the map in memory at once, then stored by the cloud; a refusal takes exactly its own items
// back. Cloud maps only: the flags of a map on this device alone mean nothing to anyone.
namespace tarvex_ui::windows::map_editor::inspector {

/// The user may mark the shown map's items: a cloud map the snapshot holds, the user's own or
/// shared for editing with its secrets, and a client to store the marks.
[[nodiscard]] bool can_change_secrets(const State& state);

/// "2 rooms, 1 label marked secret" (or "... unmarked"); "Nothing changed" for no change.
[[nodiscard]] std::string
secret_marks_summary(const tarvex_cloud::shares::records::SecretMarksResult& counts, bool mark);

/// Drops from `marks` every item of `area` whose flag already is the one asked; items the area
/// lacks stay.
void drop_unchanged_marks(tarvex_maps::mapper::SecretMarks& marks,
                          const tarvex_maps::model::AreaIndex& area);

/// Marks (or unmarks) what `marks` names when the rules allow: the note cleared, the map changed
/// before the next message (the form once it answers), the cloud's call started. With `report`,
/// nothing left to change reads "Nothing changed".
[[nodiscard]] Update
inspector_set_secret_marks(State& state, tarvex_maps::mapper::SecretMarks marks, bool report);

/// The inspector's secret controls.
using SecretEntry =
    std::variant<inspector_message::SetRoomSecret, inspector_message::SetExitSecret,
                 inspector_message::SetLabelSecret, inspector_message::SetShapeSecret,
                 inspector_message::SetPropertySecret, inspector_message::SetAreaPropertySecret,
                 inspector_message::SetSelectionSecret>;

/// One of the inspector's secret controls: the marks it names, sent as above.
[[nodiscard]] Update inspector_secret_entry(State& state, const SecretEntry& entry);

/// The cloud's answer: the sync woken and, with `report`, what changed; or the refusal shown
/// and the marks taken back as above.
[[nodiscard]] Update inspector_secret_marks_saved(State& state,
                                                  inspector_message::SecretMarksSaved saved);

} // namespace tarvex_ui::windows::map_editor::inspector
