#pragma once

#include "error/error.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"

#include <expected>
#include <string>
#include <utility>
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

/// A task's result: the record, or one line of error text for the dialog to show.
template <typename T> using Outcome = std::expected<T, std::string>;

/// A task's result as the dialog shows it: a failure becomes its outermost message alone.
template <typename T> [[nodiscard]] Outcome<T> to_outcome(tarvex_platform::Result<T> result) {
    if (!result) return std::unexpected(result.error().short_text());
    return std::move(*result);
}

} // namespace tarvex_ui::components::connect_dialog
