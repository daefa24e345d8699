// A failed answer of the cloud service, whatever its status, content type and body: the
// reader gives one error whose texts are UTF-8 without a control character, depends on the
// first 64 KiB of the body alone, and has the kind its status fixes.
#include "cloud_api/answer_reading.hpp"
#include "support/check.hpp"
#include "support/input_reader.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

namespace cloud_api = tarvex_cloud::cloud_api;

// The cast matters where char is signed: a byte from 0x80 up would compare as negative and count
// as a control, failing ordinary UTF-8 text.
bool holds_control_byte(std::string_view text) {
    return std::ranges::any_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

// The input is two status bytes, low byte first, then the content type up to a line feed, then the
// body. The bytes 91 01 give 0x0191, which is 401.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex_fuzz::InputReader input(data, size);
    const std::uint16_t status = input.u16();
    const std::string content_type(input.text_until('\n'));
    tarvex_platform::http::Response answer{.status = status, .body = std::string(input.rest())};
    answer.headers.push_back({"Content-Type", content_type});

    const cloud_api::CloudError error = cloud_api::cloud_read_json(answer);
    // Kept as the baseline that the shortened body's error is compared with at the end.
    const std::string text = cloud_api::cloud_error_text(error);
    tarvex_fuzz::require(!holds_control_byte(text), "the error's text holds no control byte");
    tarvex_fuzz::require(tarvex_platform::text::is_valid_utf8(text), "the error's text is UTF-8");
    // The status can be any 16-bit number, so both sides of this equality are reached, including
    // statuses outside the usual HTTP range.
    tarvex_fuzz::require(cloud_api::cloud_check_status(answer).has_value() == answer.is_success(),
                         "only a 2xx status passes");
    switch (status) {
    case 401:
        tarvex_fuzz::require(error.is<cloud_api::CloudError::NotSignedIn>(),
                             "401 is not signed in");
        break;
    case 404:
        tarvex_fuzz::require(error.is<cloud_api::CloudError::NotFoundOrNoAccess>(),
                             "404 is not found or no access");
        break;
    case 426:
        tarvex_fuzz::require(error.is<cloud_api::CloudError::ClientOutOfDate>(),
                             "426 is out of date");
        break;
    default:
        break;
    }
    // The body is cut in place, so this check comes last. A body of exactly the limit has nothing
    // to cut and is skipped. The cut can fall inside a multi-byte character, and the text must
    // still come out the same.
    if (answer.body.size() > cloud_api::kMaxFailedAnswerBytes) {
        answer.body.resize(cloud_api::kMaxFailedAnswerBytes);
        tarvex_fuzz::require(cloud_api::cloud_error_text(cloud_api::cloud_read_json(answer)) ==
                                 text,
                             "nothing past the first 64 KiB changes the error");
    }
    return 0;
}
