#pragma once

#include "web/blob.hpp"

#include <string>
#include <string_view>
#include <unordered_map>

namespace tarvex_jsrt::web {

/// The `blob:` URLs a runtime's scripts made with `URL.createObjectURL`, each naming the blob
/// it was made for until it is revoked or the runtime goes. Owning thread only, like the
/// runtime's other services.
class BlobUrls {
public:
    /// A new URL for `data`: "blob:", `origin` (the serialised origin of the runtime's
    /// location, "null" without one), "/" and a random UUID.
    [[nodiscard]] std::string create(BlobData data, std::string_view origin);
    /// Unknown URLs are ignored, as a revoke of something never made or already revoked is.
    void revoke(std::string_view url);
    /// The blob `url` names, or null. A fragment does not take part in the look-up. Valid
    /// until the next `create` or `revoke`.
    [[nodiscard]] const BlobData* find(std::string_view url) const;

private:
    std::unordered_map<std::string, BlobData> urls_;
};

} // namespace tarvex_jsrt::web
