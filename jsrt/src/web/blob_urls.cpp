/*
 * Keeps one table from generated URL to `BlobData`: `create` adds an entry, `find` reads it and
 * `revoke` drops it.
 */
#include "web/blob_urls.hpp"

#include "uuid/uuid.hpp"

#include <utility>

namespace tarvex_jsrt::web {

std::string BlobUrls::create(BlobData data, std::string_view origin) {
    std::string url = "blob:";
    url += origin;
    url += '/';
    url += tarvex_platform::uuid::format_uuid(tarvex_platform::uuid::random_uuid_v4());
    urls_.insert_or_assign(url, std::move(data));
    return url;
}

void BlobUrls::revoke(std::string_view url) {
    if (auto found = urls_.find(std::string(url)); found != urls_.end()) urls_.erase(found);
}

const BlobData* BlobUrls::find(std::string_view url) const {
    // Without a '#' the position is npos and `substr` keeps the whole URL; "blob:null/x#y" is
    // looked up as "blob:null/x".
    const std::string_view without_fragment = url.substr(0, url.find('#'));
    auto found = urls_.find(std::string(without_fragment));
    return found == urls_.end() ? nullptr : &found->second;
}

} // namespace tarvex_jsrt::web
