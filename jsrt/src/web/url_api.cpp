/*
 * Gives the URL script its native functions for parsing and changing URLs, for form-encoded text
 * and for blob URLs. URL calls are stateless: the script passes the href as text, the URL is
 * parsed anew, and all its parts go back in one array. Only the blob functions touch shared state,
 * the runtime context's blob URL store.
 */
#include "web/url_api.hpp"

#include "ops/op_binding.hpp"
#include "runtime/runtime_context.hpp"
#include "url/encode.hpp"
#include "url/url_record.hpp"
#include "web/blob.hpp"

#include <v8.h>

#include <array>

namespace tarvex_jsrt::web {
namespace {

namespace url = tarvex_platform::url;

// In the order of the setters' part numbers in web/url.js.
constexpr std::array<url::UrlPart, 9> kSettableParts = {
    url::UrlPart::Protocol, url::UrlPart::Username, url::UrlPart::Password,
    url::UrlPart::Host,     url::UrlPart::Hostname, url::UrlPart::Port,
    url::UrlPart::Pathname, url::UrlPart::Search,   url::UrlPart::Hash};

// The script depends on this fixed layout: href in slot 0, the settable parts in slots 1 to 9,
// origin in slot 10. Port, at index 5 of `kSettableParts`, lands in slot 6.
v8::Local<v8::Value> parts_array(ops::OpCall& call, const url::UrlRecord& record) {
    v8::Isolate* isolate = call.isolate();
    std::array<v8::Local<v8::Value>, 11> parts;
    parts[0] = convert::small_string(isolate, url::href(record));
    for (std::size_t i = 0; i < kSettableParts.size(); ++i) {
        parts[i + 1] = convert::small_string(isolate, url::url_part(record, kSettableParts[i]));
    }
    parts[10] = convert::small_string(isolate, url::origin(record));
    return v8::Array::New(isolate, parts.data(), parts.size());
}

// `base` comes as a raw value so that undefined can mean "no base"; anything else is cast
// unchecked, so the script must pass a string. A base that does not parse fails the call, even
// when `input` is a full URL.
v8::Local<v8::Value> url_parse(ops::OpCall& call, std::string input, v8::Local<v8::Value> base) {
    std::optional<url::UrlRecord> base_record;
    if (!base->IsUndefined()) {
        auto parsed_base =
            url::parse_url_record(convert::utf8(call.isolate(), base.As<v8::String>()));
        if (!parsed_base) return v8::Undefined(call.isolate());
        base_record = std::move(*parsed_base);
    }
    // The pointer refers to the local `base_record`, which stays alive through this call.
    auto parsed = url::parse_url_record(input, base_record ? &*base_record : nullptr);
    if (!parsed) return v8::Undefined(call.isolate());
    return parts_array(call, *parsed);
}

std::expected<v8::Local<v8::Value>, ops::OpError> url_set(ops::OpCall& call, std::string href,
                                                          std::uint32_t part, std::string value) {
    auto parsed = url::parse_url_record(href);
    // Valid part numbers are 0 to 8. The range check has to come before the array access below.
    if (!parsed || part >= kSettableParts.size()) {
        return std::unexpected(ops::OpError{ops::ErrorClass::TypeError, "not a URL part"});
    }
    // No result is looked at here: the script gets the parts as they stand after the call.
    url::set_url_part(*parsed, kSettableParts[part], value);
    return parts_array(call, *parsed);
}

// Pairs are laid out flat, so "a=1&b=2" becomes ["a", "1", "b", "2"].
v8::Local<v8::Value> form_parse(ops::OpCall& call, std::string text) {
    std::vector<v8::Local<v8::Value>> flat;
    for (const url::QueryPair& pair : url::parse_form_urlencoded(text)) {
        flat.push_back(convert::small_string(call.isolate(), pair.name));
        flat.push_back(convert::small_string(call.isolate(), pair.value));
    }
    return v8::Array::New(call.isolate(), flat.data(), flat.size());
}

std::string form_serialize(ops::OpCall&, std::vector<std::string> flat) {
    std::vector<url::QueryPair> pairs;
    // The test `i + 1 < size` handles an empty list without wrapping below zero and drops an odd
    // last entry: three strings make one pair.
    for (std::size_t i = 0; i + 1 < flat.size(); i += 2) {
        pairs.push_back({std::move(flat[i]), std::move(flat[i + 1])});
    }
    return url::encode_query(pairs);
}

// The origin part of the runtime's blob URLs: its location's origin, "null" without one (a
// module's file: URL has an opaque origin, which also serialises as "null").
std::string blob_url_origin(const runtime::RuntimeContext& context) {
    if (!context.location) return "null";
    auto record = url::parse_url_record(*context.location);
    // A location that does not parse counts as having no origin.
    return record ? url::origin(*record) : "null";
}

// The origin is worked out again from the location on each call. Anything blob_data does not
// recognise as a blob is refused before the store is touched.
std::expected<std::string, ops::OpError> blob_url_create(ops::OpCall& call,
                                                         v8::Local<v8::Value> object) {
    const BlobData* data = blob_data(object);
    if (data == nullptr) {
        return std::unexpected(ops::OpError{
            ops::ErrorClass::TypeError,
            "Failed to execute 'createObjectURL' on 'URL': parameter 1 is not of type 'Blob'."});
    }
    runtime::RuntimeContext& context = runtime::RuntimeContext::of(call.isolate());
    return context.blob_urls.create(*data, blob_url_origin(context));
}

// Returns nothing, so the script does not learn whether the URL was registered.
void blob_url_revoke(ops::OpCall& call, std::string url) {
    runtime::RuntimeContext::of(call.isolate()).blob_urls.revoke(url);
}

} // namespace

std::vector<runtime::OpDecl> url_natives() {
    return {ops::sync_op<url_parse>("urlParse"),
            ops::sync_op<url_set>("urlSet"),
            ops::sync_op<form_parse>("formParse"),
            ops::sync_op<form_serialize>("formSerialize"),
            ops::sync_op<blob_url_create>("blobUrlCreate"),
            ops::sync_op<blob_url_revoke>("blobUrlRevoke")};
}

} // namespace tarvex_jsrt::web
