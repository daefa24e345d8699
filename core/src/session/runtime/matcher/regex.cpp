#include "session/runtime/matcher/regex.hpp"

#include "logging/log.hpp"
#include "session/runtime/matcher/limits.hpp"
#include "session/runtime/matcher/literal_classifier.hpp"
#include "text/utf8.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <new>

namespace tarvex_core::session::runtime::matcher {
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime::matcher"};

// `$` only at the very end: a line or command has no line end of its own, and a trailing
// line feed sent by a server must not make `hp$` match "hp\n" differently from "hp".
constexpr std::uint32_t kCompileOptions =
    PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY;
constexpr std::size_t kErrorMessageBytes = 256;
// Each entry of the name table starts with the group number in two big-endian bytes.
constexpr std::size_t kNameEntryNumberBytes = 2;

std::string pcre2_error_text(int code) {
    std::array<PCRE2_UCHAR, kErrorMessageBytes> buffer{};
    const int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
    if (length < 0) return fmt::format("error {}", code);
    return std::string(reinterpret_cast<const char*>(buffer.data()),
                       static_cast<std::size_t>(length));
}

template <typename T> T* created(T* object) {
    if (object == nullptr) throw std::bad_alloc();
    return object;
}

// One thread's match state, made once and reused so that a match allocates nothing: the
// limits, the stack for compiled expressions, and match data for tests and for captures.
class MatchScratch {
public:
    MatchScratch()
        : context_(created(pcre2_match_context_create(nullptr))),
          jit_stack_(
              created(pcre2_jit_stack_create(kJitStackStartBytes, kJitStackMaxBytes, nullptr))),
          test_data_(created(pcre2_match_data_create(1, nullptr))) {
        pcre2_set_match_limit(context_, kMatchLimit);
        pcre2_set_depth_limit(context_, kDepthLimit);
        pcre2_set_heap_limit(context_, kHeapLimitKib);
        pcre2_jit_stack_assign(context_, nullptr, jit_stack_);
    }
    ~MatchScratch() {
        pcre2_match_data_free(capture_data_);
        pcre2_match_data_free(test_data_);
        pcre2_jit_stack_free(jit_stack_);
        pcre2_match_context_free(context_);
    }
    MatchScratch(const MatchScratch&) = delete;
    MatchScratch& operator=(const MatchScratch&) = delete;

    pcre2_match_context* context() { return context_; }
    pcre2_match_data* test_data() { return test_data_; }
    pcre2_match_data* capture_data(std::size_t pairs) {
        if (capture_data_ != nullptr && pcre2_get_ovector_count(capture_data_) >= pairs) {
            return capture_data_;
        }
        pcre2_match_data_free(capture_data_);
        capture_data_ = nullptr;
        capture_data_ =
            created(pcre2_match_data_create(static_cast<std::uint32_t>(pairs), nullptr));
        return capture_data_;
    }

private:
    pcre2_match_context* context_;
    pcre2_jit_stack* jit_stack_;
    pcre2_match_data* test_data_;
    pcre2_match_data* capture_data_ = nullptr;
};

MatchScratch& thread_scratch() {
    thread_local MatchScratch scratch;
    return scratch;
}

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

std::vector<std::optional<std::string>> group_names(const pcre2_code* code,
                                                    std::size_t capture_count) {
    std::vector<std::optional<std::string>> names(capture_count + 1);
    std::uint32_t count = 0;
    std::uint32_t entry_size = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
    pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
    for (std::uint32_t i = 0; i < count; ++i) {
        const PCRE2_SPTR entry = table + static_cast<std::size_t>(i) * entry_size;
        const std::size_t group = (static_cast<std::size_t>(entry[0]) << 8) | entry[1];
        if (group < names.size()) {
            names[group] =
                std::string(reinterpret_cast<const char*>(entry + kNameEntryNumberBytes));
        }
    }
    return names;
}

// The longest pattern matched as plain text; a longer one is compiled like any other.
constexpr std::size_t kLongestPlainPattern = 4096;

bool has_regex_metacharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), is_regex_metacharacter);
}

// Text without metacharacters, tied to the start or the end or neither: it cannot fail to
// compile and it means itself, so it is matched as plain bytes and never compiled. Most of a
// large trigger set is such phrases. The text is valid UTF-8, so wherever its bytes occur they
// are whole characters, which an expression would match there too, whatever invalid bytes are
// around them.
struct PlainText {
    // The text, within the pattern, without its anchors.
    std::size_t start = 0;
    std::size_t length = 0;
    bool at_start = false;
    bool at_end = false;

    [[nodiscard]] std::string_view in(std::string_view pattern) const {
        return pattern.substr(start, length);
    }
    [[nodiscard]] bool matches(std::string_view pattern, std::string_view subject) const {
        const std::string_view text = in(pattern);
        if (at_start && at_end) return subject == text;
        if (at_start) return subject.starts_with(text);
        // `$` matches only at the very end.
        if (at_end) return subject.ends_with(text);
        return subject.find(text) != std::string_view::npos;
    }
};

std::optional<PlainText> plain_text_of(std::string_view pattern) {
    if (pattern.size() > kLongestPlainPattern) return std::nullopt;
    PlainText plain;
    plain.at_start = pattern.starts_with('^');
    plain.at_end = pattern.size() > 1 && pattern.ends_with('$');
    plain.start = plain.at_start ? 1 : 0;
    const std::size_t anchors = plain.start + (plain.at_end ? 1 : 0);
    if (pattern.size() <= anchors) return std::nullopt;
    plain.length = pattern.size() - anchors;
    const std::string_view text = plain.in(pattern);
    if (has_regex_metacharacter(text) || !tarvex_platform::text::is_valid_utf8(text)) {
        return std::nullopt;
    }
    return plain;
}

pcre2_code* compile_code(const std::string& source, int& error_code, PCRE2_SIZE& error_offset) {
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.c_str()), source.size(),
                         kCompileOptions, &error_code, &error_offset, nullptr);
}

// PCRE2 wants a pointer even for an empty subject, and an empty view may have none.
PCRE2_SPTR subject_of(std::string_view text) {
    static constexpr char kEmpty[] = "";
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? kEmpty : text.data());
}

} // namespace

struct Regex::Compiled {
    std::string source;
    // Set for plain text, which has no code.
    std::optional<PlainText> plain;
    std::unique_ptr<pcre2_code, CodeDeleter> code;
    std::size_t capture_count = 0;
    /// Indexed by group number, group 0 included; empty for plain text.
    std::vector<std::optional<std::string>> names;
    // Machine code is made on first use: most expressions of a large set are rarely tried,
    // and making it costs several times the compile. Once-guarded, so concurrent first uses
    // of shared code wait for one compiler instead of racing it.
    mutable std::once_flag jit_once;
    mutable std::atomic<bool> jit_ready{false};
    // A hostile line tends to come again and again; one log line per expression is enough.
    mutable std::atomic<bool> limit_reported{false};

    // Runs one match; true on a match, false on none or on a failure, which is logged once.
    bool run(std::string_view text, pcre2_match_data* data, pcre2_match_context* context) const {
        if (!jit_ready.load(std::memory_order_acquire)) {
            std::call_once(jit_once, [this] {
                if (pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE) == 0) {
                    jit_ready.store(true, std::memory_order_release);
                }
            });
        }
        // The direct entry skips the option checks, which cannot fail for our own options;
        // invalid UTF-8 in the text is still handled, as the expression was compiled for it.
        const int rc =
            jit_ready.load(std::memory_order_acquire)
                ? pcre2_jit_match(code.get(), subject_of(text), text.size(), 0, 0, data, context)
                : pcre2_match(code.get(), subject_of(text), text.size(), 0, 0, data, context);
        if (rc >= 0) return true;
        if (rc != PCRE2_ERROR_NOMATCH && !limit_reported.exchange(true)) {
            logging::warn(kLog,
                          "pattern \"{}\" gave up on a text of {} bytes ({}); counted as "
                          "no match, further failures of this pattern are not logged",
                          source, text.size(), pcre2_error_text(rc));
        }
        return false;
    }
};

Regex::Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

Result<Regex> Regex::compile(std::string_view pattern) {
    // Compiled from a zero-terminated copy: PCRE2 10.42 reads a byte past the end of a
    // pattern that stops inside "(*LIMIT_MATCH=" and its kin, and takes a digit or ")" there
    // as part of the pattern.
    std::string source(pattern);
    if (std::optional<PlainText> plain = plain_text_of(source)) {
        auto compiled = std::make_shared<Compiled>();
        compiled->source = std::move(source);
        compiled->plain = plain;
        return Regex(std::move(compiled));
    }
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code* code = compile_code(source, error_code, error_offset);
    if (code == nullptr) {
        return std::unexpected(
            Error(fmt::format("{} at offset {}", pcre2_error_text(error_code), error_offset)));
    }
    auto compiled = std::make_shared<Compiled>();
    compiled->source = std::move(source);
    compiled->code.reset(code);
    std::uint32_t capture_count = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &capture_count);
    compiled->capture_count = capture_count;
    compiled->names = group_names(code, capture_count);
    return Regex(std::move(compiled));
}

const std::string& Regex::source() const { return compiled_->source; }

std::size_t Regex::capture_count() const { return compiled_->capture_count; }

bool Regex::is_match(std::string_view text) const {
    if (compiled_->plain) return compiled_->plain->matches(compiled_->source, text);
    MatchScratch& scratch = thread_scratch();
    return compiled_->run(text, scratch.test_data(), scratch.context());
}

std::optional<std::vector<CaptureGroup>> Regex::captures(std::string_view text) const {
    // Plain text has no groups, and its whole match is the text itself.
    if (const std::optional<PlainText>& plain = compiled_->plain) {
        if (!plain->matches(compiled_->source, text)) return std::nullopt;
        return std::vector<CaptureGroup>{
            {.text = std::string(plain->in(compiled_->source)), .name = std::nullopt}};
    }
    MatchScratch& scratch = thread_scratch();
    const std::size_t groups = compiled_->capture_count + 1;
    pcre2_match_data* data = scratch.capture_data(groups);
    if (!compiled_->run(text, data, scratch.context())) return std::nullopt;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    std::vector<CaptureGroup> result;
    result.reserve(groups);
    for (std::size_t group = 0; group < groups; ++group) {
        const PCRE2_SIZE start = ovector[2 * group];
        const PCRE2_SIZE end = ovector[2 * group + 1];
        CaptureGroup capture{.text = {}, .name = compiled_->names[group]};
        if (start != PCRE2_UNSET && end >= start) capture.text = text.substr(start, end - start);
        result.push_back(std::move(capture));
    }
    return result;
}

} // namespace tarvex_core::session::runtime::matcher
