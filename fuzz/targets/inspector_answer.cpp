// What the inspector program reads from a session's inspector: the whole HTTP answer, the
// target list in its body, and the `ws` value it puts into the front end's URL. The body is
// the answer's tail after the first blank line, and no value from the list can add query keys
// or a fragment to the URL, or come back different once decoded.
#include "discovery/discovery_answer.hpp"
#include "discovery/read_inspector_targets.hpp"
#include "front_end/front_end_url.hpp"
#include "support/check.hpp"
#include "text/percent_decode.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using tarvex_fuzz::require;

bool is_plain_url_byte(unsigned char byte) {
    return byte > 0x20 && byte != 0x7F && byte != '&' && byte != '#' && byte != '+';
}

void check_answer(std::string_view received) {
    auto body = tarvex_inspector::discovery::discovery_answer_body(received);
    if (!body) return;
    const std::size_t head_end = received.find("\r\n\r\n");
    require(head_end != std::string_view::npos, "a body without a blank line before it");
    require(received.substr(head_end + 4) == *body, "the body is not the answer's tail");
    require(received.substr(0, head_end).find("200") != std::string_view::npos,
            "a body without 200 in the head");
}

void check_target_list(std::string_view body) {
    auto ws = tarvex_inspector::discovery::first_target_ws(body);
    if (!ws) return;
    const std::string encoded = tarvex_inspector::front_end::encode_ws_value(*ws);
    require(std::ranges::all_of(encoded,
                                [](char c) {
                                    return c == '%' ||
                                           is_plain_url_byte(static_cast<unsigned char>(c));
                                }),
            "a byte that could end the value is left in it");
    require(tarvex_platform::text::percent_decode(encoded) == *ws,
            "the encoded value does not decode to the target's");
    const std::string url = tarvex_inspector::front_end::front_end_url(encoded, std::nullopt);
    require(std::ranges::count(url, '&') == 2 && url.find('#') == std::string::npos,
            "the value added query keys or a fragment to the front end's URL");
    const std::string templated =
        tarvex_inspector::front_end::front_end_url(encoded, std::string("x{ws}y{ws}"));
    require(templated == "x" + encoded + "y" + encoded, "a placeholder was not replaced");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_answer(input);
    check_target_list(input);
    return 0;
}
