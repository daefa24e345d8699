/*
 * Stores a session's mapper in the op state, hands it back to the operations behind a grant test,
 * and turns mapper failures into text. An operation calls one of the checked lookups first; a
 * refusal travels back as a MapperApiError value and becomes a script error through as_op_error.
 * The slot is the only shared state, and it has to be filled by mapper_op_state_init before a
 * lookup can find a mapper.
 */
#include "api_ops/mapper/mapper_frame.hpp"

#include "record_files/quoted_text.hpp"
#include "variant/overloaded.hpp"

namespace tarvex_engine::api_ops::mapper {

using tarvex_core::session::runtime::SharedMapper;

using tarvex_platform::variant::Overloaded;

void mapper_op_state_init(OpState& state, const SharedMapper& mapper) {
    if (mapper) state.put(MapperSlot{mapper});
}

std::string MapperApiError::text() const {
    // std::visit needs one return type from all the lambdas, so those returning a literal declare
    // std::string. A new alternative without a lambda here does not compile.
    return std::visit(
        Overloaded{
            [](const MapperNotEnabled&) -> std::string {
                return "Mapper not enabled in this session";
            },
            [](const AreaNotFound&) -> std::string { return "Area not found"; },
            [](const FailedToCreate& failed) { return "Failed to create map: " + failed.reason; },
            [](const NotCapable& missing) {
                // The qualified name picks the namespace's type; plain NotCapable means the nested
                // alternative inside this member function.
                return api_ops::NotCapable{missing.capability}.text();
            },
            [](const NotCopyable&) -> std::string {
                return "tarvex: this map cannot be exported (you do not have copy rights to it)";
            },
            [](const Refused& refused) { return refused.message; },
        },
        value);
}

std::string MapperApiError::debug_text() const {
    return std::visit(Overloaded{
                          [](const MapperNotEnabled&) -> std::string { return "MapperNotEnabled"; },
                          [](const AreaNotFound&) -> std::string { return "AreaNotFound"; },
                          [](const FailedToCreate& failed) {
                              return "FailedToCreate(" +
                                     tarvex_records::record_files::quoted_text(failed.reason) + ")";
                          },
                          [](const NotCapable& missing) {
                              return "NotCapable(" +
                                     tarvex_records::record_files::quoted_text(missing.capability) +
                                     ")";
                          },
                          [](const NotCopyable&) -> std::string { return "NotCopyable"; },
                          [](const Refused& refused) {
                              return "Refused(" +
                                     tarvex_records::record_files::quoted_text(refused.message) +
                                     ")";
                          },
                      },
                      value);
}

tarvex_jsrt::ops::OpError as_op_error(const MapperApiError& error) {
    return {.error_class = tarvex_jsrt::ops::ErrorClass::Error, .message = error.text()};
}

MapperApiError not_enabled() { return {MapperApiError::MapperNotEnabled{}}; }
MapperApiError area_not_found() { return {MapperApiError::AreaNotFound{}}; }

SharedMapper slot_mapper(OpState& state) {
    if (!state.has<MapperSlot>()) return nullptr;
    return read_slot<MapperSlot>(state)->mapper;
}

MapperResult<SharedMapper> checked_optional_mapper(OpState& state, Grant grant) {
    // The grant is tested before the slot, so a script without the grant gets the capability
    // refusal even in a session that has no mapper.
    if (auto granted = check_grant(state, grant); !granted) {
        return std::unexpected(
            MapperApiError{MapperApiError::NotCapable{granted.error().capability}});
    }
    return slot_mapper(state);
}

MapperResult<SharedMapper> checked_mapper(OpState& state, Grant grant) {
    auto mapper = checked_optional_mapper(state, grant);
    // The first test asks whether the lookup succeeded, the second whether it found a mapper. A
    // missing grant falls through and returns its own error; a granted call with no slot becomes
    // not_enabled.
    if (mapper && !*mapper) return std::unexpected(not_enabled());
    return mapper;
}

} // namespace tarvex_engine::api_ops::mapper
