#pragma once

// The one way this folder runs md4c: the profile's flags, the metadata pre-pass, and source
// offsets for the text md4c hands back. Included by this folder's sources only.

#include "markdown/profile.hpp"
#include "markdown/source_range.hpp"

#include <md4c.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarvex_toolkit::markdown::detail {

/// The bytes md4c reads: a copy of the source with zero bytes behind it, since md4c 0.4.8
/// reads a byte past the end of some texts (one ending in a backslash escape inside an
/// autolink, for one). md4c counts in 32 bits; a longer source is cut there.
class Md4cSource {
public:
    explicit Md4cSource(std::string_view text);

    [[nodiscard]] const char* data() const { return padded_.data(); }
    [[nodiscard]] std::size_t size() const { return size_; }
    /// Where `text` stands in the source, or none for text md4c made up itself (the
    /// indentation and line ends it adds to verbatim lines).
    [[nodiscard]] std::optional<ByteRange> range_of(const char* text, std::size_t size) const;

private:
    std::string padded_;
    std::size_t size_ = 0;
};

/// The metadata block at the start of `source` when `profile` reads them.
[[nodiscard]] std::optional<ByteRange> leading_metadata(const Md4cSource& source,
                                                        const ParseProfile& profile);

/// Runs md4c with `parser`'s callbacks and `user` over `source` from byte `begin` on (past a
/// metadata block), under `profile`: its flags replace the parser's.
void run_md4c(const Md4cSource& source, const ParseProfile& profile, std::size_t begin,
              MD_PARSER parser, void* user);

/// The text of an attribute (a link destination, a code fence's language) with its entities
/// decoded and a null character as U+FFFD.
[[nodiscard]] std::string attribute_text(const MD_ATTRIBUTE& attribute);

/// The text an entity stands for: numeric ones and the common named ones; any other stays
/// as written.
[[nodiscard]] std::string decode_entity(std::string_view entity);

} // namespace tarvex_toolkit::markdown::detail
