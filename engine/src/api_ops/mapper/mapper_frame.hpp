#pragma once

#include "api_ops/op_frame.hpp"
#include "ops/errors.hpp"
#include "runtime/op_state.hpp"
#include "session/runtime/mapper.hpp"

#include <expected>
#include <string>
#include <variant>

// What the mapper operations share: their error, the mapper slot in each isolate's op state,
// and the frame's order of checks (arguments are converted by the binding before the body; then
// the grant; then the slot).

namespace tarvex_engine::api_ops::mapper {

using tarvex_core::session::runtime::SharedMapper;

/// The session's mapper as one isolate's op state holds it; absent for a session without one.
struct MapperSlot {
    SharedMapper mapper;
};

/// Puts a clone of `mapper` into the op state; puts nothing when it is null.
void mapper_op_state_init(OpState& state, const SharedMapper& mapper);

/// The failures of the mapper operations, each with its own message.
struct MapperApiError {
    struct MapperNotEnabled {};
    struct AreaNotFound {};
    struct FailedToCreate {
        std::string reason;
    };
    struct NotCapable {
        std::string_view capability;
    };
    struct NotCopyable {};
    /// Not one of the variants the scripts see by name: an argument or a write the op refuses
    /// with a plain message of its own (a room cap, a denied area right).
    struct Refused {
        std::string message;
    };
    std::variant<MapperNotEnabled, AreaNotFound, FailedToCreate, NotCapable, NotCopyable, Refused>
        value;

    /// "Mapper not enabled in this session", "Area not found", "Failed to create map: ...",
    /// the capability refusal, or the copy-rights refusal.
    [[nodiscard]] std::string text() const;
    /// The variant name, with the payload quoted in parentheses where there is one.
    [[nodiscard]] std::string debug_text() const;
};

/// Scripts get a mapper error as a plain `Error` carrying its text.
[[nodiscard]] tarvex_jsrt::ops::OpError as_op_error(const MapperApiError& error);

template <typename T> using MapperResult = tarvex_platform::Checked<T, MapperApiError>;

[[nodiscard]] MapperApiError not_enabled();
[[nodiscard]] MapperApiError area_not_found();

/// The grant test, then the slot: the mapper, or the first refusal.
[[nodiscard]] MapperResult<SharedMapper> checked_mapper(OpState& state, Grant grant);

/// The grant test alone; the slot's mapper when there is one, else null.
[[nodiscard]] MapperResult<SharedMapper> checked_optional_mapper(OpState& state, Grant grant);

/// The slot's mapper without any grant test; null for a session without a mapper.
[[nodiscard]] SharedMapper slot_mapper(OpState& state);

} // namespace tarvex_engine::api_ops::mapper
