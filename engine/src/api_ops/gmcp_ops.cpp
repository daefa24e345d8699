/*
 * Implements the script-callable GMCP operations: one reads a session flag, the other four turn a
 * script call into a runtime action. Those four check the GmcpSend grant and pass each name
 * through validate_gmcp_name before pushing anything, so a refused call leaves no action behind.
 * Payloads and key lists are converted from script values before the op state is fetched, because
 * that conversion can fail with a script exception. bind_gmcp_ops puts the operations into the
 * declaration list.
 */
#include "api_ops/gmcp_ops.hpp"

#include "api_ops/op_frame.hpp"
#include "convert/strings.hpp"
#include "convert/value_converter.hpp"
#include "ops/op_binding.hpp"
#include "record_files/quoted_text.hpp"
#include "text/utf8.hpp"

#include <v8.h>

#include <memory>
#include <optional>

namespace tarvex_engine::api_ops {

using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;

namespace {

namespace text = tarvex_platform::text;

// Covers 0x00-0x1f, 0x7f and 0x80-0x9f. The range stops before 0xa0, the no-break space, which is
// Unicode white space and not a control character.
bool is_control(char32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7f && code_point < 0xa0);
}

// Walks code points rather than bytes, so a 0x85 byte inside a longer UTF-8 sequence is not taken
// for a control character. Bytes that do not decode are stepped over and do not refuse the name.
bool is_acceptable_name(std::string_view name) {
    if (name.empty()) return false;
    for (std::size_t at = 0; at < name.size();) {
        const text::DecodedCodePoint decoded = text::decode_utf8(name, at);
        if (decoded.valid &&
            (text::is_white_space(decoded.code_point) || is_control(decoded.code_point))) {
            return false;
        }
        at += decoded.length;
    }
    return true;
}

// The grant comes first, so a caller without it gets the grant error even for a malformed name. On
// success the result is the trimmed name, which callers send in place of what the script passed.
StoreResult<std::string> checked_name(OpState& state, std::string_view name) {
    if (auto granted = check_grant(state, Grant::GmcpSend); !granted) {
        return std::unexpected(granted.error());
    }
    auto valid = validate_gmcp_name(name);
    if (!valid) return std::unexpected(std::move(valid.error()));
    return std::move(*valid);
}

// Needs the interop_read capability, not the GmcpSend grant the other operations check, and
// reports its lack with a different error type.
std::expected<bool, NotCapable> op_tarvex_gmcp_enabled(OpCall& call) {
    OpState& state = op_state(call);
    if (!read_slot<TarvexGrants>(state)->capabilities.interop_read) {
        return std::unexpected(NotCapable{"interop-read"});
    }
    return session_state(state).gmcp_enabled.get();
}

// The payload is null (or undefined) for a message without data; anything else is read as a
// string, so a throwing conversion throws before anything is checked.
StoreResult<void> op_tarvex_gmcp_send(OpCall& call, std::string name,
                                      v8::Local<v8::Value> payload) {
    std::optional<SharedText> data;
    if (!payload->IsNullOrUndefined()) {
        auto text = tarvex_jsrt::ops::detail::read_string(call, payload);
        if (!text) return {}; // its exception is already in flight
        data = SharedText(std::move(*text));
    }
    OpState& state = op_state(call);
    auto checked = checked_name(state, name);
    if (!checked) return std::unexpected(std::move(checked.error()));
    push_runtime_action(state, action::GmcpSend{.package = SharedText(std::move(*checked)),
                                                .data = std::move(data)});
    return {};
}

// The test against 1 precedes the cast, since -1 cast directly would become 4294967295. So -3 and
// 0 both give 1, and 4 stays 4.
StoreResult<void> op_tarvex_gmcp_enable_module(OpCall& call, std::string name,
                                               std::int32_t version) {
    OpState& state = op_state(call);
    auto checked = checked_name(state, name);
    if (!checked) return std::unexpected(std::move(checked.error()));
    // The GMCP state wants a version of at least 1; 0 and negative numbers ask for 1.
    const std::uint32_t wanted = version < 1 ? 1u : static_cast<std::uint32_t>(version);
    push_runtime_action(state, action::GmcpEnableModule{.module = SharedText(std::move(*checked)),
                                                        .isolate = clone_isolate_id(state),
                                                        .version = wanted});
    return {};
}

StoreResult<void> op_tarvex_gmcp_disable_module(OpCall& call, std::string name) {
    OpState& state = op_state(call);
    auto checked = checked_name(state, name);
    if (!checked) return std::unexpected(std::move(checked.error()));
    push_runtime_action(state, action::GmcpDisableModule{.module = SharedText(std::move(*checked)),
                                                         .isolate = clone_isolate_id(state)});
    return {};
}

StoreResult<void> op_tarvex_gmcp_merge_keys(OpCall& call, v8::Local<v8::Value> list) {
    auto names = tarvex_jsrt::convert::string_list_from_v8(call.scope(), list);
    if (!names) {
        tarvex_jsrt::ops::detail::throw_convert_error(call, names.error());
        return {};
    }
    OpState& state = op_state(call);
    if (auto granted = check_grant(state, Grant::GmcpSend); !granted) {
        return std::unexpected(granted.error());
    }
    // Names are collected before anything is pushed, so one bad name drops the whole list.
    // Duplicates are kept, in the order given.
    std::vector<std::string> keys;
    keys.reserve(names->size());
    for (const std::string& name : *names) {
        auto valid = validate_gmcp_name(name);
        if (!valid) return std::unexpected(std::move(valid.error()));
        keys.push_back(std::move(*valid));
    }
    // An empty list pushes no action, but it has already been through the grant check, so it still
    // fails without the grant.
    if (keys.empty()) return {};
    push_runtime_action(
        state, action::GmcpMergeKeys{
                   .keys = std::make_shared<const std::vector<std::string>>(std::move(keys))});
    return {};
}

} // namespace

// Trimming comes before the test, so " Room.Info " yields "Room.Info" while "Room Info" is refused
// for its inner space. The error is a complete message that callers hand on unchanged.
std::expected<std::string, std::string> validate_gmcp_name(std::string_view name) {
    const std::string_view trimmed = text::trim_white_space(name);
    if (is_acceptable_name(trimmed)) return std::string(trimmed);
    return std::unexpected("tarvex: " + tarvex_records::record_files::quoted_text(trimmed) +
                           " is not a valid GMCP name (non-empty, no whitespace or control "
                           "characters)");
}

void bind_gmcp_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    namespace jsops = tarvex_jsrt::ops;
    replace_op(decls, jsops::sync_op<&op_tarvex_gmcp_enabled>("op_tarvex_gmcp_enabled"));
    replace_op(decls, jsops::sync_op<&op_tarvex_gmcp_send>("op_tarvex_gmcp_send"));
    replace_op(decls,
               jsops::sync_op<&op_tarvex_gmcp_enable_module>("op_tarvex_gmcp_enable_module"));
    replace_op(decls,
               jsops::sync_op<&op_tarvex_gmcp_disable_module>("op_tarvex_gmcp_disable_module"));
    replace_op(decls, jsops::sync_op<&op_tarvex_gmcp_merge_keys>("op_tarvex_gmcp_merge_keys"));
}

} // namespace tarvex_engine::api_ops
