/*
 * Parses the runtime's location text once and turns its pieces into strings on a new object, which
 * is then given `toString`, frozen and fixed on the global object. A runtime with no location text
 * gets no `location` global.
 */
#include "web/location.hpp"

#include "convert/strings.hpp"
#include "runtime/runtime_context.hpp"
#include "url/url.hpp"
#include "web/globals.hpp"

#include <fmt/format.h>
#include <v8.h>

#include <array>
#include <string>
#include <utility>

namespace tarvex_jsrt::web {
namespace {

// Reads `href` from the receiver, not from the runtime, so calling it on `{href: 'x'}` gives "x".
// If that read throws, the function returns with the exception still pending.
void location_to_string(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    if (!info.This()->IsObject()) return;
    v8::Local<v8::Value> href;
    if (!info.This()
             .As<v8::Object>()
             ->Get(context, convert::small_string(isolate, "href"))
             .ToLocal(&href)) {
        return;
    }
    info.GetReturnValue().Set(href);
}

// The browser's origin: scheme, host and port for the web schemes, "null" for the rest
// (`file:` among them).
std::string origin_of(const tarvex_platform::url::Url& url, const std::string& host) {
    if (url.scheme == "http" || url.scheme == "https") {
        return fmt::format("{}://{}", url.scheme, host);
    }
    return "null";
}

} // namespace

void install_location(v8::Local<v8::Context> context) {
    v8::Isolate* isolate = context->GetIsolate();
    const std::optional<std::string>& href = runtime::RuntimeContext::of(isolate).location;
    if (!href) return;
    auto url = tarvex_platform::url::parse_url(*href);
    // The host chose the location itself; a text the parser refuses is still shown as `href`.
    tarvex_platform::url::Url parts = url ? std::move(*url) : tarvex_platform::url::Url{};
    const std::string port = parts.port ? std::to_string(*parts.port) : std::string();
    // `host` carries the port and `hostname` does not: "a.test" with port 8080 gives
    // "a.test:8080", and without a port the two are equal.
    const std::string host = port.empty() ? parts.host : parts.host + ":" + port;
    // A "?" or "#" with nothing after it gives an empty `search` or `hash`, not the lone sign. A
    // refused text leaves `protocol` empty and `origin` "null".
    const std::array<std::pair<std::string_view, std::string>, 9> fields = {{
        {"href", *href},
        {"origin", url ? origin_of(parts, host) : "null"},
        {"protocol", url ? parts.scheme + ":" : ""},
        {"host", host},
        {"hostname", parts.host},
        {"port", port},
        {"pathname", parts.path},
        {"search", parts.query && !parts.query->empty() ? "?" + *parts.query : ""},
        {"hash", parts.fragment && !parts.fragment->empty() ? "#" + *parts.fragment : ""},
    }};
    v8::Local<v8::Object> location = v8::Object::New(isolate);
    for (const auto& [name, value] : fields) {
        v8::Local<v8::String> text;
        // Leaving here happens before the global is defined, so scripts never see a half-filled
        // `location`.
        if (!convert::make_string(isolate, value).ToLocal(&text)) return;
        location
            ->DefineOwnProperty(context, convert::small_string(isolate, name), text,
                                v8::PropertyAttribute::ReadOnly)
            .Check();
    }
    // Has to come before the freeze, because a frozen object takes no new properties.
    define_function(context, location, "toString", location_to_string, 0);
    (void)location->SetIntegrityLevel(context, v8::IntegrityLevel::kFrozen);
    context->Global()
        ->DefineOwnProperty(context, convert::small_string(isolate, "location"), location,
                            static_cast<v8::PropertyAttribute>(v8::PropertyAttribute::ReadOnly |
                                                               v8::PropertyAttribute::DontDelete))
        .Check();
}

} // namespace tarvex_jsrt::web
