/*
 * Mirrors server-sent MSDP reports into the session store and the runtime catalogue. A payload is
 * split into variables; each is noted in the catalogue, converted to JSON recursively and written
 * under the MSDP origin. Refused writes become throttled log lines and notices for the caller,
 * with the flags and throttle in MsdpState carried from call to call.
 */
#include "session/runtime/msdp/msdp_state.hpp"

#include "logging/log.hpp"

#include <fmt/format.h>

#include <utility>

namespace tarvex_core::session::runtime::msdp {

namespace {

namespace json = tarvex_platform::json;
namespace logging = tarvex_platform::logging;
using connection::MsdpArray;
using connection::MsdpTable;

constexpr logging::Target kLog{"tarvex_core::session::runtime::msdp"};

const Origin kMsdpOrigin{Origin::Protocol{ProtocolKind::Msdp}};

// Logging comes before the early return, so later refusals still reach the throttled log after the
// one notice has been given.
void report_refusal(MsdpState& state, const store::StoreBudgetError& error,
                    std::vector<std::string>& notices) {
    const std::string reason = error.text();
    if (auto admitted = state.warnings.admit(); admitted.log) {
        logging::warn(kLog, "MSDP write refused: {}{}", reason,
                      suppressed_suffix(admitted, "warnings"));
    }
    if (state.budget_notice_shown) return;
    state.budget_notice_shown = true;
    notices.push_back(fmt::format("MSDP: the server's data exceeded the session store budget and "
                                  "is no longer being retained ({}). Existing state is intact.",
                                  reason));
}

} // namespace

void msdp_mark_ready(MsdpState& state, store::SessionStore& store) {
    state.on = true;
    // A refused reset leaves the earlier data readable, which is all that can be done.
    (void)store::store_write(store, kMsdpOrigin, {}, json::Object{}, IsolateId{}, 0);
}

// The exchange hands back the old flag, so a second close in a row returns false.
bool msdp_mark_closed(MsdpState& state) { return std::exchange(state.on, false); }

std::vector<std::string> store_msdp_update(MsdpState& state, store::SessionStore& store,
                                           catalogue::RuntimeCatalogue& catalogue,
                                           std::string_view payload) {
    std::vector<std::string> notices;
    for (connection::MsdpVariable& variable : connection::msdp_read_variables(payload)) {
        // Must run before the write below, which moves the name away. A variable whose write is
        // then refused has still been observed here.
        catalogue::catalogue_observe_name(
            catalogue, state.producer.view(), catalogue::CatalogueKind::State, variable.name,
            state.producer, connection::msdp_json_text(variable.value));
        auto written = store::store_write(store, kMsdpOrigin, {std::move(variable.name)},
                                          msdp_json_value(variable.value), IsolateId{}, 0);
        // A refusal does not end the loop: the remaining variables are still tried.
        if (!written) report_refusal(state, written.error(), notices);
    }
    return notices;
}

// Recurses through tables and arrays. Text is never parsed, so a table with HP "10" and an array
// "1", "2" gives {"HP":"10","EXITS":["1","2"]} when the array is named EXITS.
json::Value msdp_json_value(const connection::MsdpValue& value) {
    if (const auto* text = std::get_if<std::string>(&value.data)) return json::Value(*text);
    if (const auto* table = std::get_if<MsdpTable>(&value.data)) {
        json::Object object;
        // A name repeated within one table ends up with its last value.
        for (const connection::MsdpVariable& member : *table)
            object.insert_or_assign(member.name, msdp_json_value(member.value));
        return json::Value(std::move(object));
    }
    if (const auto* array = std::get_if<MsdpArray>(&value.data)) {
        json::Array elements;
        elements.reserve(array->size());
        for (const connection::MsdpValue& element : *array)
            elements.push_back(msdp_json_value(element));
        return json::Value(std::move(elements));
    }
    return json::Value();
}

} // namespace tarvex_core::session::runtime::msdp
