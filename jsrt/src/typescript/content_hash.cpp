/*
 * Computes SHA-256 through OpenSSL, either over one buffer in a single call, giving the raw
 * digest, or over a list of parts fed through one context, giving lowercase hex.
 */
#include "typescript/content_hash.hpp"

#include <openssl/evp.h>

#include <cassert>
#include <memory>

namespace tarvex_jsrt::typescript {
namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

// OpenSSL fails here only when it cannot allocate or SHA-256 is missing, neither of which a
// caller could handle.
void check(int openssl_result) {
    assert(openssl_result == 1 && "sha-256 failed");
    (void)openssl_result;
}

} // namespace

Sha256Digest sha256(std::string_view bytes) {
    Sha256Digest digest{};
    unsigned int size = 0;
    check(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr));
    return digest;
}

std::string content_hash(std::initializer_list<std::string_view> parts) {
    DigestContext context(EVP_MD_CTX_new());
    check(context != nullptr);
    check(EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr));
    for (std::string_view part : parts) {
        // Each part is preceded by its length, so part boundaries count: without it, {"ab", "c"}
        // and {"a", "bc"} would hash alike. An empty part still adds eight zero bytes.
        const std::uint64_t size = part.size();
        std::array<std::uint8_t, sizeof size> size_bytes{};
        for (std::size_t i = 0; i < size_bytes.size(); ++i) {
            // Low byte first whatever the host's byte order, so the hash is the same everywhere:
            // size 300 gives 0x2C, 0x01, then six zeros.
            size_bytes[i] = static_cast<std::uint8_t>(size >> (8 * i));
        }
        check(EVP_DigestUpdate(context.get(), size_bytes.data(), size_bytes.size()));
        check(EVP_DigestUpdate(context.get(), part.data(), part.size()));
    }
    Sha256Digest digest{};
    unsigned int digest_size = 0;
    check(EVP_DigestFinal_ex(context.get(), digest.data(), &digest_size));

    constexpr std::string_view kHexDigits = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    for (std::uint8_t byte : digest) {
        // High half first, so 0x0F becomes "0f", keeping its leading zero.
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 0xF];
    }
    return hex;
}

} // namespace tarvex_jsrt::typescript
