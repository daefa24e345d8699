#pragma once

#include "automations/creator.hpp"
#include "automations/isolate_token.hpp"
#include "terminal_text/shared_text.hpp"

#include <cstdint>
#include <string_view>

namespace tarvex_engine::api_values {

using tarvex_records::terminal_text::SharedText;

using tarvex_records::terminal_text::SharedText;

/// The op-state entry that tags every link and widget callback an isolate makes: its instance
/// number and `IsolateId` as token text, built once when the op state is set up and shared by
/// every link after that.
struct LinkIsolateToken {
    SharedText text;
};

[[nodiscard]] LinkIsolateToken
make_link_isolate_token(std::uint64_t instance,
                        const tarvex_records::automations::IsolateId& isolate);

/// A creator record as the entry module hands it over: one JSON object with only white space
/// after it. Fails with the JSON reader's error (ending with its line and column).
[[nodiscard]] tarvex_platform::Result<tarvex_records::automations::Creator>
creator_from_text(std::string_view text);

} // namespace tarvex_engine::api_values
