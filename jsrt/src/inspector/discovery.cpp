/*
 * Builds the JSON texts with which the server describes itself to a debugging front end: the list
 * with its one target, and the version record. Both builders feed string members to a writer
 * through one helper, then give the writer up to `finish`, which consumes it and moves the text
 * out.
 */
#include "inspector/discovery.hpp"

#include "json/writer.hpp"

#include <cassert>

namespace tarvex_jsrt::inspector {
namespace {

void write_member(tarvex_platform::json::Writer& writer, std::string_view key,
                  std::string_view value) {
    writer.write_key(key);
    writer.write_string(value);
}

// The writer only fails on non-finite floats, which these documents never hold.
std::string finish(tarvex_platform::json::Writer writer) {
    auto text = std::move(writer).finish();
    assert(text && "discovery documents hold strings only");
    return std::move(*text);
}

} // namespace

std::string target_list_json(const TargetInfo& target, std::string_view authority) {
    const std::string socket_address = std::string(authority) + "/" + target.id;
    tarvex_platform::json::Writer writer;
    writer.begin_array();
    writer.begin_object();
    write_member(writer, "description", "tarvex script runtime");
    write_member(writer, "devtoolsFrontendUrl",
                 "devtools://devtools/bundled/js_app.html?experiments=true&v8only=true&ws=" +
                     socket_address);
    write_member(writer, "id", target.id);
    write_member(writer, "title", target.title);
    write_member(writer, "type", "node");
    write_member(writer, "url", target.url);
    write_member(writer, "webSocketDebuggerUrl", "ws://" + socket_address);
    writer.end_object();
    writer.end_array();
    return finish(std::move(writer));
}

std::string version_json(std::string_view v8_version) {
    tarvex_platform::json::Writer writer;
    writer.begin_object();
    write_member(writer, "Browser", "tarvex");
    write_member(writer, "Protocol-Version", kProtocolVersion);
    write_member(writer, "V8-Version", v8_version);
    writer.end_object();
    return finish(std::move(writer));
}

} // namespace tarvex_jsrt::inspector
