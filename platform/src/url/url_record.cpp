/*
 * Parses URL text into a UrlRecord with a state machine, edits single parts of a record and writes
 * records back as text. Parsing starts from an empty record and an optional base; a setter starts
 * the same machine in a later state, on a copy of the record, and each state handler looks at
 * override_ to know when to stop. Handlers share the read position, the text buffer and the record
 * being filled, so the order in which they clear the buffer or step back matters. The file
 * functions at the end convert between file URLs and file system paths.
 */
#include "url/url_record.hpp"

#include "text/ascii.hpp"
#include "text/percent_decode.hpp"
#include "text/utf8.hpp"
#include "url/encode.hpp"
#include "url/host.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tarvex_platform::url {
namespace {

// Setters enter at SchemeStart, Host, Hostname, Port, PathStart, Query or Fragment; the other
// states are reached by transitions. Host and Hostname share one handler and differ in how a ':'
// after the name is treated.
enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Hostname,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> port;
};
constexpr std::array<SpecialScheme, 6> kSpecialSchemes = {
    {{"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};

// Gives nothing both for "file" and for a scheme that is not special, so comparing the result with
// a real port number is false for those and the port is kept.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    for (const SpecialScheme& special : kSpecialSchemes) {
        if (special.name == scheme) return special.port;
    }
    return std::nullopt;
}

constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Accepts the old "C|" spelling too; path() rewrites it to "C:" when it is stored as the first
// segment of a file URL.
bool is_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
    return is_windows_drive_letter(text) && text[1] == ':';
}

// The letter must be a whole segment: "C:/x" and "C:" match, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view text) {
    if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
    if (text.size() == 2) return true;
    const char next = text[2];
    return next == '/' || next == '\\' || next == '?' || next == '#';
}

bool is_single_dot(std::string_view segment) {
    return segment == "." || text::equals_ignoring_ascii_case(segment, "%2e");
}

// Escaped dots count as dots, in either letter case and in mixed forms, so "/a/%2E./b" climbs just
// as "/a/../b" does and both end as "/b".
bool is_double_dot(std::string_view segment) {
    return segment == ".." || text::equals_ignoring_ascii_case(segment, ".%2e") ||
           text::equals_ignoring_ascii_case(segment, "%2e.") ||
           text::equals_ignoring_ascii_case(segment, "%2e%2e");
}

bool includes_credentials(const UrlRecord& url) {
    return !url.username.empty() || !url.password.empty();
}

// Drops the last segment, except that a file URL keeps its drive: ".." on "/C:" leaves "/C:". An
// empty path stays empty.
void shorten_path(UrlRecord& url) {
    if (url.scheme == "file" && url.segments.size() == 1 &&
        is_normalized_windows_drive_letter(url.segments[0])) {
        return;
    }
    if (!url.segments.empty()) url.segments.pop_back();
}

Error url_error(std::string why) { return Error("not a valid URL", Error(std::move(why))); }

/// What a run of the parser ended in: a finished URL, a refusal, or (for a setter) a value
/// the URL does not take, which leaves it unchanged.
enum class Outcome { Done, Unchanged };

/// The basic URL parser of the WHATWG URL standard, one state per step, over UTF-8 bytes: every
/// decision looks at ASCII only, and other bytes are copied or escaped one by one, which
/// escapes each code point's UTF-8 form as the standard does.
class Parser {
public:
    // base and url are kept as a pointer and a reference, so both must outlive the parser. With an
    // override the machine starts in that state and handles one part of the URL.
    Parser(std::string input, const UrlRecord* base, UrlRecord& url, std::optional<State> override)
        : input_(std::move(input)), base_(base), url_(url), override_(override),
          state_(override.value_or(State::SchemeStart)) {}

    Result<Outcome> run();

private:
    [[nodiscard]] bool at_end() const {
        // The size is cast to a signed type because pointer_ can be -1, which would turn into a
        // huge value in an unsigned comparison.
        return pointer_ >= static_cast<std::ptrdiff_t>(input_.size());
    }
    [[nodiscard]] char c() const {
        // '\0' stands for "no byte here", but the input may hold a real NUL as well, so handlers
        // pair c() with at_end() where the difference matters.
        return at_end() || pointer_ < 0 ? '\0' : input_[static_cast<std::size_t>(pointer_)];
    }
    [[nodiscard]] std::string_view current() const {
        // pointer_ must not be negative here or in rest(); the cast would make the offset huge and
        // substr would throw.
        return std::string_view(input_).substr(static_cast<std::size_t>(pointer_), 1);
    }
    [[nodiscard]] std::string_view rest() const {
        return std::string_view(input_).substr(static_cast<std::size_t>(pointer_));
    }
    [[nodiscard]] std::string_view remaining() const {
        // Adding one before the cast keeps this valid when pointer_ is -1.
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        return next >= input_.size() ? std::string_view() : std::string_view(input_).substr(next);
    }
    [[nodiscard]] bool special() const { return is_special_scheme(url_.scheme); }
    // A backslash counts as a slash for special schemes, so url_.scheme has to be set before this
    // is asked.
    [[nodiscard]] bool is_slash() const { return c() == '/' || (special() && c() == '\\'); }
    // Undoes the step run() is about to make, so that the next state sees the same byte again.
    void back() { --pointer_; }

    // Each returns nothing to go on, or how the run ends.
    using Step = std::optional<Result<Outcome>>;
    Step scheme_start();
    Step scheme();
    Step no_scheme();
    Step relative();
    Step relative_slash();
    Step authority();
    Step host();
    Step port();
    Step file();
    Step file_slash();
    Step file_host();
    Step path_start();
    Step path();
    Step opaque_path();
    Step query();
    Step fragment();
    Step step();

    static Step fail(std::string why) {
        return Result<Outcome>(std::unexpected(url_error(std::move(why))));
    }
    static Step fail_host(Error error) {
        return Result<Outcome>(std::unexpected(Error("not a valid URL", std::move(error))));
    }
    static Step finish(Outcome outcome) { return Result<Outcome>(outcome); }

    std::string input_;
    const UrlRecord* base_;
    // Written while parsing, so a failed run leaves it half filled. Both callers therefore pass a
    // record of their own that they drop on failure.
    UrlRecord& url_;
    std::optional<State> override_;
    State state_;
    // Text gathered for the current part. Each state expects it empty on entry, except Path after
    // a drive letter was read in the place of a file host.
    std::string buffer_;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
    // One before the start when a scheme turns out not to be one and parsing starts over.
    std::ptrdiff_t pointer_ = 0;
};

Result<Outcome> Parser::run() {
    for (;; ++pointer_) {
        if (Step ended = step()) return std::move(*ended);
        if (at_end()) return Outcome::Done;
    }
}

Parser::Step Parser::step() {
    switch (state_) {
    case State::SchemeStart:
        return scheme_start();
    case State::Scheme:
        return scheme();
    case State::NoScheme:
        return no_scheme();
    case State::SpecialRelativeOrAuthority:
        // The scheme equals that of the base, so only "//" starts a new authority; "http:x" is
        // read relative to the base.
        if (c() == '/' && remaining().starts_with('/')) {
            state_ = State::SpecialAuthorityIgnoreSlashes;
            ++pointer_;
        } else {
            state_ = State::Relative;
            back();
        }
        return std::nullopt;
    case State::PathOrAuthority:
        // scheme() has already consumed the first '/', so a second one here means an authority
        // follows. Otherwise the path begins with this byte.
        if (c() == '/' && !at_end()) {
            state_ = State::Authority;
        } else {
            state_ = State::Path;
            back();
        }
        return std::nullopt;
    case State::Relative:
        return relative();
    case State::RelativeSlash:
        return relative_slash();
    case State::SpecialAuthoritySlashes:
        // The next state is the same with or without "//", so "http:h" still finds the host "h".
        state_ = State::SpecialAuthorityIgnoreSlashes;
        if (c() == '/' && remaining().starts_with('/')) {
            ++pointer_;
        } else {
            back();
        }
        return std::nullopt;
    case State::SpecialAuthorityIgnoreSlashes:
        if (at_end() || (c() != '/' && c() != '\\')) {
            state_ = State::Authority;
            back();
        }
        return std::nullopt;
    case State::Authority:
        return authority();
    case State::Host:
    case State::Hostname:
        return host();
    case State::Port:
        return port();
    case State::File:
        return file();
    case State::FileSlash:
        return file_slash();
    case State::FileHost:
        return file_host();
    case State::PathStart:
        return path_start();
    case State::Path:
        return path();
    case State::OpaquePath:
        return opaque_path();
    case State::Query:
        return query();
    case State::Fragment:
        return fragment();
    }
    // Reached only if state_ holds a value outside the enumeration.
    return fail("unknown parser state");
}

Parser::Step Parser::scheme_start() {
    if (!at_end() && is_alpha(c())) {
        buffer_ += text::to_ascii_lowercase(c());
        state_ = State::Scheme;
        return std::nullopt;
    }
    if (override_) return fail("a scheme begins with a letter");
    state_ = State::NoScheme;
    back();
    return std::nullopt;
}

Parser::Step Parser::scheme() {
    if (!at_end() && (is_alpha(c()) || is_digit(c()) || c() == '+' || c() == '-' || c() == '.')) {
        buffer_ += text::to_ascii_lowercase(c());
        return std::nullopt;
    }
    if (!at_end() && c() == ':') {
        if (override_) {
            // A setter may not move between special and other schemes, since hosts and paths are
            // parsed by different rules on each side.
            if (is_special_scheme(url_.scheme) != is_special_scheme(buffer_)) {
                return finish(Outcome::Unchanged);
            }
            // A file URL holds neither credentials nor a port.
            if ((includes_credentials(url_) || url_.port) && buffer_ == "file") {
                return finish(Outcome::Unchanged);
            }
            // Leaving "file" with an empty host would give a special URL without a host.
            if (url_.scheme == "file" && url_.host && url_.host->empty()) {
                return finish(Outcome::Unchanged);
            }
        }
        // Emptying the buffer in the same step leaves it ready for the next state.
        url_.scheme = std::exchange(buffer_, {});
        if (override_) {
            // A port that was explicit under the old scheme can be the default of the new one:
            // port 443 is dropped when "http" becomes "https".
            if (url_.port && url_.port == default_port(url_.scheme)) url_.port.reset();
            return finish(Outcome::Done);
        }
        if (url_.scheme == "file") {
            state_ = State::File;
        } else if (special() && base_ && base_->scheme == url_.scheme) {
            state_ = State::SpecialRelativeOrAuthority;
        } else if (special()) {
            state_ = State::SpecialAuthoritySlashes;
        } else if (remaining().starts_with('/')) {
            state_ = State::PathOrAuthority;
            // Steps over the '/' just looked at, so that PathOrAuthority starts on the byte after
            // it.
            ++pointer_;
        } else {
            url_.has_opaque_path = true;
            url_.opaque.clear();
            state_ = State::OpaquePath;
        }
        return std::nullopt;
    }
    if (override_) return fail("not a scheme");
    buffer_.clear();
    state_ = State::NoScheme;
    // The text read so far was no scheme, as in "foo/bar". run() moves this to 0 and NoScheme
    // reads the input from its first byte.
    pointer_ = -1;
    return std::nullopt;
}

Parser::Step Parser::no_scheme() {
    // A base with an opaque path, such as "mailto:x", has no segments to resolve against, so a
    // fragment is all that can be added to it.
    if (!base_ || (base_->has_opaque_path && c() != '#')) {
        return fail("a relative URL needs a base");
    }
    if (base_->has_opaque_path && c() == '#') {
        url_.scheme = base_->scheme;
        url_.has_opaque_path = true;
        url_.opaque = base_->opaque;
        url_.query = base_->query;
        url_.fragment = "";
        state_ = State::Fragment;
        return std::nullopt;
    }
    state_ = base_->scheme != "file" ? State::Relative : State::File;
    back();
    return std::nullopt;
}

Parser::Step Parser::relative() {
    // Set before is_slash(), which depends on the scheme. base_ is not null here: both ways into
    // this state have checked it.
    url_.scheme = base_->scheme;
    if (!at_end() && is_slash()) {
        state_ = State::RelativeSlash;
        return std::nullopt;
    }
    // Start from everything the base has except its fragment, then drop what the input replaces.
    // An empty input therefore gives the base without its fragment.
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
    url_.segments = base_->segments;
    url_.query = base_->query;
    if (c() == '?' && !at_end()) {
        url_.query = "";
        state_ = State::Query;
    } else if (c() == '#' && !at_end()) {
        url_.fragment = "";
        state_ = State::Fragment;
    } else if (!at_end()) {
        url_.query.reset();
        // The last segment of the base gives way to the new one: "c" against "/a/b" leaves "a",
        // and Path then adds "c" for "/a/c".
        shorten_path(url_);
        state_ = State::Path;
        back();
    }
    return std::nullopt;
}

Parser::Step Parser::relative_slash() {
    if (!at_end() && special() && (c() == '/' || c() == '\\')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (!at_end() && c() == '/') {
        state_ = State::Authority;
    } else {
        // The authority comes from the base, but its segments are not copied, so "/c" replaces the
        // whole path.
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
        state_ = State::Path;
        back();
    }
    return std::nullopt;
}

Parser::Step Parser::authority() {
    if (!at_end() && c() == '@') {
        // The earlier '@' turned out to be part of the user info and is put back escaped: "a@b@h"
        // gives the user name "a%40b" and the host "h".
        if (at_sign_seen_) buffer_.insert(0, "%40");
        at_sign_seen_ = true;
        for (const char byte : buffer_) {
            // Only the first ':' separates name from password; later ones belong to the password.
            // The flag is a member because the user info may arrive in several pieces, one for
            // each '@'.
            if (byte == ':' && !password_token_seen_) {
                password_token_seen_ = true;
                continue;
            }
            append_percent_encoded(password_token_seen_ ? url_.password : url_.username,
                                   std::string_view(&byte, 1), EncodeSet::Userinfo);
        }
        buffer_.clear();
        return std::nullopt;
    }
    if (at_end() || c() == '/' || c() == '?' || c() == '#' || (special() && c() == '\\')) {
        if (at_sign_seen_ && buffer_.empty()) return fail("user info without a host");
        // The buffer holds host and port text with no '@' after it. Going back by its size plus
        // one, which run() then makes up for, lets Host read it from its first byte: with "h:80/"
        // from 4 to -1, counted from the 'h'.
        pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
        buffer_.clear();
        state_ = State::Host;
        return std::nullopt;
    }
    buffer_ += c();
    return std::nullopt;
}

Parser::Step Parser::host() {
    // A file host has its own rules, with no port and with "localhost" treated as empty.
    if (override_ && url_.scheme == "file") {
        back();
        state_ = State::FileHost;
        return std::nullopt;
    }
    // Inside brackets a ':' belongs to the IPv6 address, so in "[::1]:80" only the last one starts
    // the port.
    if (!at_end() && c() == ':' && !inside_brackets_) {
        if (buffer_.empty()) return fail("a port without a host");
        // The hostname setter refuses a value with a port as a whole instead of taking the part
        // before it.
        if (override_ == State::Hostname) return finish(Outcome::Unchanged);
        auto parsed = parse_host(buffer_, special() ? HostKind::Special : HostKind::Opaque);
        if (!parsed) return fail_host(std::move(parsed.error()));
        url_.host = std::move(*parsed);
        buffer_.clear();
        state_ = State::Port;
        return std::nullopt;
    }
    if (at_end() || c() == '/' || c() == '?' || c() == '#' || (special() && c() == '\\')) {
        // PathStart must see the delimiter itself, as '/', '?' and '#' lead to different states.
        back();
        if (special() && buffer_.empty()) return fail("a URL of this scheme needs a host");
        // An empty host cannot carry credentials or a port, so a setter may not clear the host
        // while either is present.
        if (override_ && buffer_.empty() && (includes_credentials(url_) || url_.port)) {
            return finish(Outcome::Unchanged);
        }
        auto parsed = parse_host(buffer_, special() ? HostKind::Special : HostKind::Opaque);
        if (!parsed) return fail_host(std::move(parsed.error()));
        url_.host = std::move(*parsed);
        buffer_.clear();
        state_ = State::PathStart;
        if (override_) return finish(Outcome::Done);
        return std::nullopt;
    }
    if (c() == '[') inside_brackets_ = true;
    if (c() == ']') inside_brackets_ = false;
    buffer_ += c();
    return std::nullopt;
}

Parser::Step Parser::port() {
    if (!at_end() && is_digit(c())) {
        buffer_ += c();
        return std::nullopt;
    }
    // For a setter any other byte ends the number, so "80abc" sets port 80 and "abc" changes
    // nothing.
    if (at_end() || c() == '/' || c() == '?' || c() == '#' || (special() && c() == '\\') ||
        override_) {
        if (!buffer_.empty()) {
            constexpr unsigned long kMaxPort = 65535;
            // Drops leading zeros but keeps one digit: "0080" becomes "80", and for "000" the
            // search finds nothing, so min picks index 2 and leaves "0".
            const std::string_view digits = std::string_view(buffer_).substr(
                std::min(buffer_.find_first_not_of('0'), buffer_.size() - 1));
            // The length test comes first, which keeps std::stoul from throwing on a very long
            // number.
            if (digits.size() > 5 || std::stoul(std::string(digits)) > kMaxPort) {
                return fail("the port is above 65535");
            }
            const auto number = static_cast<std::uint16_t>(std::stoul(std::string(digits)));
            if (default_port(url_.scheme) == number) {
                url_.port.reset();
            } else {
                url_.port = number;
            }
            buffer_.clear();
        }
        if (override_) return finish(Outcome::Done);
        state_ = State::PathStart;
        back();
        return std::nullopt;
    }
    return fail("the port is not a number");
}

Parser::Step Parser::file() {
    url_.scheme = "file";
    url_.host = "";
    if (!at_end() && (c() == '/' || c() == '\\')) {
        state_ = State::FileSlash;
        return std::nullopt;
    }
    if (base_ && base_->scheme == "file") {
        url_.host = base_->host;
        url_.segments = base_->segments;
        url_.query = base_->query;
        if (!at_end() && c() == '?') {
            url_.query = "";
            state_ = State::Query;
        } else if (!at_end() && c() == '#') {
            url_.fragment = "";
            state_ = State::Fragment;
        } else if (!at_end()) {
            url_.query.reset();
            // A path with its own drive letter replaces the whole base path; anything else
            // replaces just the last segment.
            if (!starts_with_windows_drive_letter(rest())) {
                shorten_path(url_);
            } else {
                url_.segments.clear();
            }
            state_ = State::Path;
            back();
        }
        return std::nullopt;
    }
    state_ = State::Path;
    back();
    return std::nullopt;
}

Parser::Step Parser::file_slash() {
    if (!at_end() && (c() == '/' || c() == '\\')) {
        state_ = State::FileHost;
        return std::nullopt;
    }
    if (base_ && base_->scheme == "file") {
        url_.host = base_->host;
        if (!starts_with_windows_drive_letter(rest()) && !base_->segments.empty() &&
            is_normalized_windows_drive_letter(base_->segments[0])) {
            url_.segments.push_back(base_->segments[0]);
        }
    }
    state_ = State::Path;
    back();
    return std::nullopt;
}

Parser::Step Parser::file_host() {
    if (!(at_end() || c() == '/' || c() == '\\' || c() == '?' || c() == '#')) {
        buffer_ += c();
        return std::nullopt;
    }
    back();
    if (!override_ && is_windows_drive_letter(buffer_)) {
        state_ = State::Path;
        return std::nullopt;
    }
    if (buffer_.empty()) {
        url_.host = "";
        if (override_) return finish(Outcome::Done);
        state_ = State::PathStart;
        return std::nullopt;
    }
    // The buffer may hold a ':' because this state does not split off a port; parse_host then
    // refuses "h:80" for its forbidden character.
    auto parsed = parse_host(buffer_, HostKind::Special);
    if (!parsed) return fail_host(std::move(parsed.error()));
    if (*parsed == "localhost") parsed->clear();
    url_.host = std::move(*parsed);
    if (override_) return finish(Outcome::Done);
    buffer_.clear();
    state_ = State::PathStart;
    return std::nullopt;
}

Parser::Step Parser::path_start() {
    if (special()) {
        state_ = State::Path;
        // A leading slash is consumed here, since href() writes one before each segment. Any other
        // byte, or the end, is read again by Path.
        if (at_end() || (c() != '/' && c() != '\\')) back();
    } else if (!override_ && !at_end() && c() == '?') {
        url_.query = "";
        state_ = State::Query;
    } else if (!override_ && !at_end() && c() == '#') {
        url_.fragment = "";
        state_ = State::Fragment;
    } else if (!at_end()) {
        state_ = State::Path;
        if (c() != '/') back();
    } else if (override_ && !url_.host) {
        url_.segments.emplace_back();
    }
    return std::nullopt;
}

Parser::Step Parser::path() {
    // A pathname setter takes '?' and '#' as part of the path, so they do not end the segment.
    const bool ends_segment = at_end() || is_slash() || (!override_ && (c() == '?' || c() == '#'));
    if (!ends_segment) {
        append_percent_encoded(buffer_, current(), EncodeSet::Path);
        return std::nullopt;
    }
    const bool slash = !at_end() && is_slash();
    if (is_double_dot(buffer_)) {
        shorten_path(url_);
        // Without a slash after it, a ".." must still leave a trailing slash: "/a/b/.." removes
        // "b" and adds an empty segment, giving "/a/". A final "." below does the same.
        if (!slash) url_.segments.emplace_back();
    } else if (is_single_dot(buffer_) && !slash) {
        // A "." followed by a slash adds nothing, so "/a/./b" is "/a/b".
        url_.segments.emplace_back();
    } else if (!is_single_dot(buffer_)) {
        // Applies to the first segment only; "C|" further down the path is an ordinary name.
        if (url_.scheme == "file" && url_.segments.empty() && is_windows_drive_letter(buffer_)) {
            buffer_[1] = ':';
        }
        url_.segments.push_back(buffer_);
    }
    buffer_.clear();
    if (!at_end() && c() == '?') {
        url_.query = "";
        state_ = State::Query;
    } else if (!at_end() && c() == '#') {
        url_.fragment = "";
        state_ = State::Fragment;
    }
    return std::nullopt;
}

Parser::Step Parser::opaque_path() {
    if (at_end()) return std::nullopt;
    // The setters do not enter this state, so '?' and '#' need no look at override_ here.
    if (c() == '?') {
        url_.query = "";
        state_ = State::Query;
    } else if (c() == '#') {
        url_.fragment = "";
        state_ = State::Fragment;
    } else {
        append_percent_encoded(url_.opaque, current(), EncodeSet::C0Control);
    }
    return std::nullopt;
}

Parser::Step Parser::query() {
    // For a setter '#' is ordinary query text and goes into the buffer.
    if ((!override_ && !at_end() && c() == '#') || at_end()) {
        // Each transition into Query sets the field to "" first, and so does set_url_part, so the
        // optional holds a value here. Fragment relies on the same rule.
        append_percent_encoded(*url_.query, buffer_,
                               special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
        buffer_.clear();
        if (!at_end()) {
            url_.fragment = "";
            state_ = State::Fragment;
        }
        return std::nullopt;
    }
    buffer_ += c();
    return std::nullopt;
}

Parser::Step Parser::fragment() {
    if (!at_end()) {
        // A further '#' has no special meaning here and is handled like any other byte.
        append_percent_encoded(*url_.fragment, current(), EncodeSet::Fragment);
    }
    return std::nullopt;
}

std::string without_tabs_and_newlines(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (const char c : input) {
        // Removes these bytes anywhere in the text, so a URL broken across lines is joined again.
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    }
    return out;
}

std::string_view trim_c0_and_space(std::string_view input) {
    // The cast keeps bytes from 0x80 up, which a signed char would make negative, from being
    // trimmed.
    const auto is_trimmed = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!input.empty() && is_trimmed(input.front()))
        input.remove_prefix(1);
    while (!input.empty() && is_trimmed(input.back()))
        input.remove_suffix(1);
    return input;
}

/// Runs the parser on a copy and keeps it only when the value was taken.
void run_setter(UrlRecord& url, std::string_view value, State state) {
    UrlRecord copy = url;
    // Setter values are not trimmed at the ends as whole URLs are. There is no base, and none of
    // the states a setter starts in leads to one that reads it.
    Parser parser(text::to_valid_utf8_lossy(without_tabs_and_newlines(value)), nullptr, copy,
                  state);
    auto outcome = parser.run();
    if (outcome && *outcome == Outcome::Done) url = std::move(copy);
}

bool cannot_have_credentials_or_port(const UrlRecord& url) {
    return !url.host || url.host->empty() || url.scheme == "file";
}

// An opaque path may not end in spaces once nothing follows it, or they would be trimmed
// when the URL is read again.
void strip_trailing_spaces(UrlRecord& url) {
    if (!url.has_opaque_path || url.fragment || url.query) return;
    while (url.opaque.ends_with(' '))
        url.opaque.pop_back();
}

} // namespace

// The comparison is exact, so the scheme must already be in lower case, as the parser stores it.
bool is_special_scheme(std::string_view scheme) {
    return std::ranges::any_of(kSpecialSchemes,
                               [scheme](const SpecialScheme& s) { return s.name == scheme; });
}

// base may be null, and then the input must be absolute. The record is returned only after a
// complete run.
Result<UrlRecord> parse_url_record(std::string_view input, const UrlRecord* base) {
    UrlRecord url;
    Parser parser(text::to_valid_utf8_lossy(without_tabs_and_newlines(trim_c0_and_space(input))),
                  base, url, std::nullopt);
    auto outcome = parser.run();
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    return url;
}

// The slash belongs in front of each segment, so no segments give "", one empty segment gives "/",
// and "a" followed by an empty one gives "/a/".
std::string path_text(const UrlRecord& url) {
    if (url.has_opaque_path) return url.opaque;
    std::string out;
    for (const std::string& segment : url.segments) {
        out += '/';
        out += segment;
    }
    return out;
}

std::string href(const UrlRecord& url, Fragment fragment) {
    std::string out = url.scheme + ":";
    if (url.host) {
        out += "//";
        // A password without a user name is still written, as ":p@".
        if (includes_credentials(url)) {
            out += url.username;
            if (!url.password.empty()) out += ":" + url.password;
            out += '@';
        }
        out += *url.host;
        if (url.port) out += fmt::format(":{}", *url.port);
    } else if (!url.has_opaque_path && url.segments.size() > 1 && url.segments[0].empty()) {
        // Without it, "web+x:/.//p" would read back with the host "p".
        out += "/.";
    }
    out += path_text(url);
    if (url.query) out += "?" + *url.query;
    if (url.fragment && fragment == Fragment::Included) out += "#" + *url.fragment;
    return out;
}

std::string origin(const UrlRecord& url) {
    if (url.scheme == "blob" && url.has_opaque_path) {
        auto inner = parse_url_record(url.opaque);
        if (inner && (inner->scheme == "http" || inner->scheme == "https")) return origin(*inner);
        return "null";
    }
    // "null" is the text for an origin that matches no other, not an error.
    if (!is_special_scheme(url.scheme) || url.scheme == "file" || !url.host) return "null";
    std::string out = url.scheme + "://" + *url.host;
    if (url.port) out += fmt::format(":{}", *url.port);
    return out;
}

std::string url_part(const UrlRecord& url, UrlPart part) {
    switch (part) {
    case UrlPart::Protocol:
        return url.scheme + ":";
    case UrlPart::Username:
        return url.username;
    case UrlPart::Password:
        return url.password;
    case UrlPart::Host:
        if (!url.host) return "";
        return url.port ? fmt::format("{}:{}", *url.host, *url.port) : *url.host;
    case UrlPart::Hostname:
        return url.host.value_or("");
    case UrlPart::Port:
        return url.port ? fmt::format("{}", *url.port) : "";
    case UrlPart::Pathname:
        return path_text(url);
    case UrlPart::Search:
        // Unlike href(), this does not tell an empty query from an absent one; both give "". The
        // same holds for the fragment.
        return url.query && !url.query->empty() ? "?" + *url.query : "";
    case UrlPart::Hash:
        return url.fragment && !url.fragment->empty() ? "#" + *url.fragment : "";
    }
    return "";
}

void set_url_part(UrlRecord& url, UrlPart part, std::string_view value) {
    switch (part) {
    case UrlPart::Protocol:
        // The scheme state accepts a scheme when it meets ':', so one is added. If the value
        // already has one, parsing stops there and the rest is ignored.
        run_setter(url, std::string(value) + ":", State::SchemeStart);
        return;
    case UrlPart::Username:
    case UrlPart::Password:
        if (cannot_have_credentials_or_port(url)) return;
        (part == UrlPart::Username ? url.username : url.password) =
            percent_encode(text::to_valid_utf8_lossy(value), EncodeSet::Userinfo);
        return;
    case UrlPart::Host:
    case UrlPart::Hostname:
        // An opaque path follows the scheme directly and leaves no place for a host.
        if (url.has_opaque_path) return;
        run_setter(url, value, part == UrlPart::Host ? State::Host : State::Hostname);
        return;
    case UrlPart::Port:
        if (cannot_have_credentials_or_port(url)) return;
        // Handled here because the Port state leaves the old port in place when it finds no
        // digits.
        if (value.empty()) {
            url.port.reset();
            return;
        }
        run_setter(url, value, State::Port);
        return;
    case UrlPart::Pathname:
        if (url.has_opaque_path) return;
        // The path states append to the segments, so the old ones must go before the run. Those
        // states cannot refuse a value, so the cleared path is always filled again.
        url.segments.clear();
        run_setter(url, value, State::PathStart);
        return;
    case UrlPart::Search:
    case UrlPart::Hash: {
        const bool search = part == UrlPart::Search;
        std::optional<std::string>& field = search ? url.query : url.fragment;
        if (value.empty()) {
            field.reset();
            strip_trailing_spaces(url);
            return;
        }
        if (value.front() == (search ? '?' : '#')) value.remove_prefix(1);
        // The parser appends to this field, so it has to exist and be empty before the run.
        field = "";
        run_setter(url, value, search ? State::Query : State::Fragment);
        return;
    }
    }
}

Result<void> append_path_segment(UrlRecord& url, std::string_view segment) {
    // path_text() ignores the segments of such a URL, so an added one would be lost without
    // notice.
    if (url.has_opaque_path) return std::unexpected(Error("the URL has an opaque path"));
    // Escaped or not, a "." or ".." segment is a dot segment to every reader of the URL.
    if (segment == "." || segment == "..") {
        return std::unexpected(Error(fmt::format("'{}' cannot be a path segment", segment)));
    }
    // The segment goes after a trailing empty one rather than into it: "/a/" with "b" added
    // becomes "/a//b".
    url.segments.push_back(encode_path_segment(segment));
    return {};
}

std::string file_url_from_path(const std::filesystem::path& path) {
    std::string out = "file://";
    for (const char c : path.generic_string()) {
        // '%' must be escaped so that a file named "50%25" is not read back as "50%"; '?' and '#'
        // would end the path, and '\\' would be read as a slash.
        if (c == '%' || c == '?' || c == '#' || c == '\\' ||
            in_encode_set(static_cast<unsigned char>(c), EncodeSet::Path)) {
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        } else {
            out += c;
        }
    }
    return out;
}

Result<std::filesystem::path> path_from_file_url(const UrlRecord& url) {
    if (url.scheme != "file") return std::unexpected(Error("not a file URL"));
    // The parser has already turned "localhost" into an empty host, so any name left here is
    // another machine.
    if (url.host && !url.host->empty()) {
        return std::unexpected(Error(fmt::format("file URL with a remote host {}", *url.host)));
    }
    const std::string encoded = path_text(url);
    // Must run before decoding, after which the escaped slash in "/a%2Fb" could not be told from a
    // separator. Lower-casing a copy catches both spellings.
    if (text::to_ascii_lowercase(encoded).find("%2f") != std::string::npos) {
        return std::unexpected(Error("file URL path holds an escaped '/'"));
    }
    std::string path = text::percent_decode(encoded);
    if (path.empty()) path = "/";
    // An escaped NUL becomes a real one on decoding, and system calls that take C strings would
    // cut the path there.
    if (path.find('\0') != std::string::npos) {
        return std::unexpected(Error("file URL path holds a NUL"));
    }
    return std::filesystem::path(path);
}

} // namespace tarvex_platform::url
