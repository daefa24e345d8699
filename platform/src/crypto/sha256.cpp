#include "crypto/sha256.hpp"

#include "text/hex.hpp"

#include <openssl/evp.h>

#include <cstdlib>

namespace tarvex_platform::crypto {

Sha256Digest sha256(std::string_view bytes) {
    Sha256Digest digest{};
    unsigned int size = 0;
    // OpenSSL fails here only when it cannot allocate or lacks SHA-256, which no caller could
    // work around.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != digest.size()) {
        std::abort();
    }
    return digest;
}

std::string sha256_hex(std::string_view bytes) { return text::hex_lower(sha256(bytes)); }

} // namespace tarvex_platform::crypto
