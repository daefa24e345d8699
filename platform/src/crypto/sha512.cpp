#include "crypto/sha512.hpp"

#include "text/hex.hpp"

#include <openssl/evp.h>

#include <cstdlib>

namespace tarvex_platform::crypto {
namespace {

template <std::size_t Size>
std::array<std::uint8_t, Size> digest_of(std::string_view bytes, const EVP_MD* algorithm) {
    std::array<std::uint8_t, Size> digest{};
    unsigned int size = 0;
    // As for SHA-256: failing here means OpenSSL cannot allocate, which no caller could handle.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, algorithm, nullptr) != 1 ||
        size != digest.size()) {
        std::abort();
    }
    return digest;
}

} // namespace

Sha512Digest sha512(std::string_view bytes) { return digest_of<64>(bytes, EVP_sha512()); }

std::string sha512_base64(std::string_view bytes) {
    const Sha512Digest digest = sha512(bytes);
    // 64 bytes encode to 88 characters, and EVP_EncodeBlock adds a terminating NUL.
    std::string text(89, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        digest.data(), static_cast<int>(digest.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::string sha1_hex(std::string_view bytes) {
    return text::hex_lower(digest_of<20>(bytes, EVP_sha1()));
}

} // namespace tarvex_platform::crypto
