/*
 * Rewrites debugger protocol messages in both directions, so that the front end sees written
 * source and readable script names while V8 keeps its own. Script notifications from V8 fill two
 * maps, one by script id and one by shown name. Later requests are translated or answered from
 * those maps, so a request about a script V8 has not announced goes through as it came. Messages
 * that need no change keep their original text instead of being written out again.
 */
#include "inspector/front_end_view.hpp"

#include "json/value.hpp"
#include "json/writer.hpp"
#include "text/utf8.hpp"

#include <cstdint>

namespace tarvex_jsrt::inspector {
namespace {

namespace json = tarvex_platform::json;

// V8 writes "method" first; a notification is told by its first bytes without parsing it.
constexpr std::size_t kMethodWindow = 64;
constexpr std::string_view kScriptParsed = "\"Debugger.scriptParsed\"";
constexpr std::string_view kScriptFailedToParse = "\"Debugger.scriptFailedToParse\"";
// The protocol's "server error" code, which V8 gives its own refusals.
constexpr int kServerError = -32000;

std::string text_of(const json::Value& value) {
    json::Writer writer({.layout = json::Layout::Compact});
    json::write_value(writer, value);
    // Protocol messages hold no floats that could fail.
    return std::move(writer).finish().value_or("{}");
}

// Null both when the member is missing and when it is not a string. The pointer leads into
// `object`, so it must not be used after members are set there.
const std::string* string_member(const json::Object& object, std::string_view name) {
    const json::Value* value = object.find(name);
    return value ? value->as_string() : nullptr;
}

json::Object* object_member(json::Object& object, std::string_view name) {
    json::Value* value = object.find(name);
    return value ? value->as_object() : nullptr;
}

// What the front end is told of a script's size, in UTF-16 units as V8 counts it.
struct TextExtent {
    std::uint64_t length = 0;
    std::uint64_t end_line = 0;
    std::uint64_t end_column = 0;
};

TextExtent extent_of(std::string_view text) {
    TextExtent extent;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes (binary 10xxxxxx) belong to a character already counted at its lead
        // byte.
        if ((byte & 0xC0) == 0x80) continue;
        // A lead byte from 0xF0 starts a four-byte sequence, a character beyond U+FFFF, which
        // UTF-16 holds as a surrogate pair.
        const std::uint64_t units = byte >= 0xF0 ? 2 : 1;
        extent.length += units;
        // CR LF is one line end, counted at the LF; a CR alone ends a line too. The size test
        // comes first so that a CR as last byte does not read past the text.
        const bool line_end = byte == '\n' || (byte == '\r' && (i + 1 == text.size() ||
                                                                 text[i + 1] != '\n'));
        if (line_end) {
            ++extent.end_line;
            extent.end_column = 0;
        } else if (byte != '\r') {
            extent.end_column += units;
        }
    }
    return extent;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes from 0x80 up pass here because `readable_url` checks separately that the whole run is
// valid UTF-8.
bool reads_as_itself(unsigned char byte) {
    if (byte >= 0x80) return true;
    return byte > 0x20 && byte < 0x7F && byte != '%' && byte != '#' && byte != '?';
}

json::Value error_answer(const json::Value& id, std::string message) {
    json::Object error;
    error.insert_or_assign("code", kServerError);
    error.insert_or_assign("message", std::move(message));
    json::Object answer;
    answer.insert_or_assign("id", id);
    answer.insert_or_assign("error", std::move(error));
    return answer;
}

} // namespace

std::string readable_url(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    std::size_t at = 0;
    while (at < url.size()) {
        if (url[at] != '%') {
            out += url[at++];
            continue;
        }
        // A run of escapes decodes together: a character beyond ASCII takes several.
        const std::size_t start = at;
        std::string decoded;
        // Both digits must exist before they are read, so a cut-off "%4" at the end does not enter
        // the loop. "%C3" gives 12 * 16 + 3 = 195, the first byte of a two-byte character.
        while (at + 2 < url.size() && url[at] == '%' && hex_digit(url[at + 1]) >= 0 &&
               hex_digit(url[at + 2]) >= 0) {
            decoded += static_cast<char>(hex_digit(url[at + 1]) * 16 + hex_digit(url[at + 2]));
            at += 3;
        }
        // A '%' without two hex digits is copied as it is. Stepping over it here is what keeps the
        // outer loop moving.
        if (at == start) {
            out += url[at++];
            continue;
        }
        bool readable = tarvex_platform::text::is_valid_utf8(decoded);
        for (const char c : decoded)
            readable = readable && reads_as_itself(static_cast<unsigned char>(c));
        // The run is taken or left as a whole: "%C3%A9" becomes "é", but "%C3%A9%20" stays escaped
        // entirely because of the space in it.
        out += readable ? std::string_view(decoded) : url.substr(start, at - start);
    }
    return out;
}

FrontEndView::FrontEndView(WrittenText written) : written_(std::move(written)) {}

std::string FrontEndView::to_front_end(std::string message) {
    // `head` looks into `message`, so it must not be used once `note_parsed_script` may have
    // replaced that string.
    const std::string_view head = std::string_view(message).substr(0, kMethodWindow);
    if (head.find(kScriptParsed) != std::string_view::npos ||
        head.find(kScriptFailedToParse) != std::string_view::npos) {
        note_parsed_script(message);
    }
    return message;
}

void FrontEndView::note_parsed_script(std::string& message) {
    auto document = json::parse(message);
    if (!document || !document->as_object()) return;
    json::Object* params = object_member(*document->as_object(), "params");
    if (!params) return;
    // Copied: setting members below may move the ones read here.
    const std::string* id_member = string_member(*params, "scriptId");
    const std::string* url_member = string_member(*params, "url");
    // Scripts without a URL are not recorded, so later requests about them reach V8 unchanged.
    if (!id_member || !url_member || url_member->empty()) return;
    const std::string id = *id_member;
    const std::string url = *url_member;
    // The written text is looked up by the URL V8 uses, before any renaming, since that is the key
    // `WrittenText` expects.
    Script script{.url = url, .written = written_ ? written_(url) : std::nullopt};
    std::string shown = readable_url(url);
    // A name already standing for another script is not given again, so that each name leads
    // back to one script. (A URL that is itself a name given earlier takes it back.)
    if (auto taken = urls_by_shown_.find(shown);
        taken != urls_by_shown_.end() && taken->second != url) {
        shown = url;
    }
    const bool renamed = shown != url;
    // Names that were not changed are recorded too; otherwise a later script could be given a name
    // already in use.
    urls_by_shown_.insert_or_assign(shown, url);
    // V8 reported the size of the code it runs, while `Debugger.getScriptSource` will be answered
    // with the written text, so the announced extent has to describe the latter.
    if (script.written) {
        const TextExtent extent = extent_of(*script.written);
        params->insert_or_assign("length", extent.length);
        params->insert_or_assign("endLine", extent.end_line);
        params->insert_or_assign("endColumn", extent.end_column);
    }
    const bool changed = renamed || script.written.has_value();
    if (renamed) params->insert_or_assign("url", shown);
    scripts_.insert_or_assign(id, std::move(script));
    if (changed) message = text_of(*document);
}

std::variant<FrontEndView::ForV8, FrontEndView::Answer>
FrontEndView::from_front_end(std::string_view message) {
    auto pass = [&] { return ForV8{std::string(message)}; };
    // Only the few requests below are looked at; most messages pass untouched.
    if (message.find("\"Debugger.") == std::string_view::npos) return pass();
    auto document = json::parse(message);
    if (!document || !document->as_object()) return pass();
    json::Object& request = *document->as_object();
    const std::string* method = string_member(request, "method");
    const json::Value* id = request.find("id");
    json::Object* params = object_member(request, "params");
    if (!method || !id || !params) return pass();

    if (*method == "Debugger.setBreakpointByUrl") {
        const std::string* url = string_member(*params, "url");
        // A breakpoint may be requested by pattern or hash instead of by URL; there is then no
        // name to translate.
        if (!url) return pass();
        auto real = urls_by_shown_.find(*url);
        // Unknown names, and names equal to V8's own, need no translation.
        if (real == urls_by_shown_.end() || real->second == *url) return pass();
        params->insert_or_assign("url", real->second);
        return ForV8{text_of(*document)};
    }

    const std::string* script_id = string_member(*params, "scriptId");
    if (!script_id) return pass();
    auto script = scripts_.find(*script_id);
    // Without written text the front end was shown V8's own code, so V8 can serve the request
    // itself.
    if (script == scripts_.end() || !script->second.written) return pass();
    if (*method == "Debugger.getScriptSource") {
        json::Object result;
        result.insert_or_assign("scriptSource", *script->second.written);
        json::Object answer;
        // The answer carries the request's own id, by which the front end matches it to what it
        // asked.
        answer.insert_or_assign("id", *id);
        answer.insert_or_assign("result", std::move(result));
        return Answer{text_of(answer)};
    }
    // What the front end would save is the written text, which V8 cannot run.
    if (*method == "Debugger.setScriptSource") {
        return Answer{text_of(error_answer(
            *id, "This script runs as transpiled code: edit its file and reload it instead."))};
    }
    return pass();
}

} // namespace tarvex_jsrt::inspector
