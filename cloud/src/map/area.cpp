#include "map/area.hpp"

#include "crypto/sha256.hpp"
#include "text/hex.hpp"

#include <array>
#include <span>

namespace tarvex_cloud::map {

std::string access_fingerprint(const AreaAccess& access) {
    const std::array flags = {access.is_owner, access.can_edit,  access.can_reshare,
                              access.can_copy, access.can_admin, access.include_secrets};
    std::string text = "v2";
    for (const bool flag : flags) {
        text += '|';
        text += flag ? '1' : '0';
    }
    constexpr std::size_t kFingerprintBytes = 8;
    const tarvex_platform::crypto::Sha256Digest digest = tarvex_platform::crypto::sha256(text);
    return tarvex_platform::text::hex_lower(std::span(digest).first(kFingerprintBytes));
}

std::string area_fingerprint(const Area& area) {
    if (!area.access) return std::string(kLegacyFingerprint);
    return access_fingerprint(*area.access);
}

} // namespace tarvex_cloud::map
