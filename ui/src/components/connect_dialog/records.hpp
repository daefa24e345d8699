#pragma once

#include "error/error.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"

#include <string>
#include <variant>

namespace tarvex_ui::components::connect_dialog {

using ServerEntry = tarvex_records::server_config::ServerEntry;
using ProfileEntry = tarvex_records::server_config::Profile;

/// What a form is doing: creating, editing the named record, or waiting for the user to
/// confirm that the named record goes.
struct CrudCreate {
    bool operator==(const CrudCreate&) const = default;
};
struct CrudEdit {
    std::string name;
    bool operator==(const CrudEdit&) const = default;
};
struct CrudConfirmDelete {
    std::string name;
    bool operator==(const CrudConfirmDelete&) const = default;
};
using ServerCrudAction = std::variant<CrudCreate, CrudEdit, CrudConfirmDelete>;
using ProfileCrudAction = std::variant<CrudCreate, CrudEdit, CrudConfirmDelete>;

/// A task's result: the record, or the error the dialog words with its outermost message.
using tarvex_platform::Result;

} // namespace tarvex_ui::components::connect_dialog
