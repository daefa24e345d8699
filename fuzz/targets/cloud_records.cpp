// The records of the cloud service's answers, read from one parsed answer: each reader gives
// its whole record or an error, and the same one every time; a list read whole holds one
// record per element; an answer's envelope is read the same way through the data reader.
#include "cloud_api/answer_reading.hpp"
#include "packages/records/comment_view.hpp"
#include "packages/records/package_detail.hpp"
#include "packages/records/package_grant_view.hpp"
#include "packages/records/package_search_result.hpp"
#include "packages/records/publishing.hpp"
#include "script_packages/package_names.hpp"
#include "script_packages/resolved_package.hpp"
#include "shares/records/secret_entity.hpp"
#include "shares/records/share_grant.hpp"
#include "support/check.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace json = tarvex_platform::json;
namespace cloud_api = tarvex_cloud::cloud_api;

// Tries one record type four ways: twice from the parsed value, once as a list, and once through
// the data reader. `value` and `envelope` must come from the same text, or the last comparison
// means nothing. `T` needs an equality operator.
template <typename T> void check_reader(const json::Value& value, const std::string& envelope) {
    const auto first = tarvex_cloud::map::map_from_value<T>(value);
    const auto again = tarvex_cloud::map::map_from_value<T>(value);
    tarvex_fuzz::require(first.has_value() == again.has_value(), "a reader decides alike twice");
    if (first) tarvex_fuzz::require(*first == *again, "a reader reads alike twice");

    // Most inputs are no list of `T`, and failing here is fine. When the read succeeds, the value
    // must be an array of the same length, so an element that was dropped or added fails the run.
    const auto list = tarvex_cloud::map::map_from_value<std::vector<T>>(value);
    if (list) {
        tarvex_fuzz::require(value.as_array() != nullptr &&
                                 value.as_array()->size() == list->size(),
                             "a list read whole has one record per element");
    }
    const tarvex_platform::http::Response answer{.status = 200, .body = envelope};
    // Compares whether the two routes succeed, not the records they give.
    const auto enveloped = cloud_api::cloud_read_data<T>(answer);
    tarvex_fuzz::require(enveloped.has_value() == first.has_value(),
                         "the data reader reads the envelope's record alike");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace packages = tarvex_cloud::packages::records;
    namespace shares = tarvex_cloud::shares::records;
    namespace script_packages = tarvex_records::script_packages;
    // The whole input is the JSON text; no bytes are set aside for choices, so a plain JSON file
    // works as a corpus entry.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = json::parse(text, {.duplicate_keys = json::DuplicateKeys::KeepLast});
    if (!value) return 0;
    // Wraps the raw text rather than the parsed value, so the data reader starts from bytes. This
    // has to follow the parse: text that is valid JSON by itself cannot close the envelope early,
    // as "1},{" would.
    const std::string envelope = "{\"data\":" + std::string(text) + "}";
    // Each type is tried on the same value, whatever its shape, since a refusal that is repeated
    // alike also passes.
    check_reader<packages::PackageDetail>(*value, envelope);
    check_reader<packages::PackageView>(*value, envelope);
    check_reader<packages::PackageGrantView>(*value, envelope);
    check_reader<packages::CommentView>(*value, envelope);
    check_reader<packages::PresignedUpload>(*value, envelope);
    check_reader<packages::ModuleMetaView>(*value, envelope);
    check_reader<packages::BeginVersionResponse>(*value, envelope);
    check_reader<packages::PublishedVersionView>(*value, envelope);
    check_reader<packages::PackageSearchResult>(*value, envelope);
    check_reader<shares::ShareGrant>(*value, envelope);
    check_reader<shares::GrantTreeNode>(*value, envelope);
    check_reader<shares::ShareGrantRow>(*value, envelope);
    check_reader<shares::SecretEntity>(*value, envelope);
    check_reader<shares::SecretMarksResult>(*value, envelope);
    check_reader<script_packages::ResolvedPackageWire>(*value, envelope);
    check_reader<script_packages::VersionListItem>(*value, envelope);
    return 0;
}
