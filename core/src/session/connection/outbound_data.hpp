#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvex_core::session::connection {

/// One item for a live connection to write. The bytes are written exactly as they are; the
/// factories below produce them in wire form.
struct OutboundData {
    enum class Kind {
        /// A protocol frame (GMCP, MSDP).
        Bytes,
        /// A command line; may be a password typed in password mode, so never logged.
        Text,
    };

    /// A typed command: IAC bytes doubled, a CR without an LF after it sent as CR NUL, and CR LF
    /// appended.
    [[nodiscard]] static OutboundData command(std::string_view line);
    /// A GMCP message frame; `data` is JSON text made by the caller.
    [[nodiscard]] static OutboundData gmcp(std::string_view name,
                                           std::optional<std::string_view> data);
    /// An MSDP command frame: the variable `name` with each of `values`.
    [[nodiscard]] static OutboundData msdp(std::string_view name,
                                           std::span<const std::string_view> values);

    Kind kind = Kind::Bytes;
    std::shared_ptr<const std::string> bytes;
};

} // namespace tarvex_core::session::connection
