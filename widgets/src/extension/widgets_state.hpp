#pragma once

#include "extension/widget_message.hpp"
#include "session/runtime/mapper.hpp"
#include "widget/widget_root.hpp"

#include <memory>

// What the widgets extension keeps in each isolate's op state, beside the entries of the core
// scripting extension (the isolate's token, grants, identity and bound binding ids).

namespace tarvex_widgets::extension {

/// The session's widget registry; every isolate of the session holds a copy.
struct WidgetsRegistry {
    widget::WidgetRoot root;
};

/// The session's mapper, for the map views scripts build; none in a session without maps.
struct WidgetsMapper {
    tarvex_core::session::runtime::SharedMapper mapper;
};

/// Callback slots released by elements of this isolate, freed by its next builder call.
struct WidgetsCallbackReleases {
    std::shared_ptr<CallbackReleases> releases = std::make_shared<CallbackReleases>();
};

/// Set while a builder reads its props: a getter calling back into a widget operation gets a
/// script error instead of a nested build.
struct WidgetsBuilding {
    bool active = false;
};

} // namespace tarvex_widgets::extension
