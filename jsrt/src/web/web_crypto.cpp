/*
 * Gives the crypto script its native functions: random bytes and UUIDs from OpenSSL's generator,
 * one-shot digests through EVP, and a monotonic clock. Each call stands alone, and a failure in
 * OpenSSL comes back as an `OpError`.
 */
#include "web/web_crypto.hpp"

#include "ops/op_binding.hpp"
#include "uuid/uuid.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <v8.h>

#include <array>
#include <chrono>
#include <cstring>

namespace tarvex_jsrt::web {
namespace {

// Writes straight into the memory of the caller's view; an empty view succeeds without asking the
// generator.
std::expected<void, ops::OpError> random_fill(ops::OpCall&, ops::BufferView view) {
    if (view.bytes.empty()) return {};
    if (RAND_bytes(reinterpret_cast<unsigned char*>(view.bytes.data()),
                   static_cast<int>(view.bytes.size())) != 1) {
        return std::unexpected(ops::OpError{ops::ErrorClass::Error, "no random bytes available"});
    }
    return {};
}

std::expected<std::string, ops::OpError> random_uuid(ops::OpCall&) {
    tarvex_platform::uuid::Uuid uuid;
    // Only 1 means success, so no UUID is ever formatted from bytes that were not filled.
    if (RAND_bytes(uuid.bytes.data(), static_cast<int>(uuid.bytes.size())) != 1) {
        return std::unexpected(ops::OpError{ops::ErrorClass::Error, "no random bytes available"});
    }
    constexpr std::uint8_t kVersion4 = 0x40;
    constexpr std::uint8_t kVariant = 0x80;
    // The version replaces the high four bits of byte 6 (0xAB becomes 0x4B) and the variant the
    // top two of byte 8 (0xFF becomes 0xBF). The other 122 bits stay random.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | kVersion4);
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | kVariant);
    return tarvex_platform::uuid::format_uuid(uuid);
}

// Names must match exactly, case included: "sha-256" gives null, which `digest` reports as a
// TypeError.
const EVP_MD* digest_named(std::string_view name) {
    if (name == "SHA-1") return EVP_sha1();
    if (name == "SHA-256") return EVP_sha256();
    if (name == "SHA-384") return EVP_sha384();
    if (name == "SHA-512") return EVP_sha512();
    return nullptr;
}

std::expected<v8::Local<v8::Value>, ops::OpError> digest(ops::OpCall& call, std::string name,
                                                         ops::BufferView data) {
    const EVP_MD* algorithm = digest_named(name);
    if (!algorithm) {
        return std::unexpected(ops::OpError{ops::ErrorClass::TypeError, "unknown digest " + name});
    }
    // Sized for the largest digest; `length` receives the real size, 32 for SHA-256, and only that
    // much is copied out.
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int length = 0;
    if (EVP_Digest(data.bytes.data(), data.bytes.size(), out.data(), &length, algorithm, nullptr) !=
        1) {
        return std::unexpected(ops::OpError{ops::ErrorClass::Error, "digest failed"});
    }
    v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(call.isolate(), length);
    std::memcpy(buffer->Data(), out.data(), length);
    return buffer;
}

// The clock's starting point is arbitrary, so only differences between two readings mean
// something.
double now_milliseconds(ops::OpCall&) {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(since).count();
}

} // namespace

std::vector<runtime::OpDecl> crypto_natives() {
    return {ops::sync_op<random_fill>("randomFill"), ops::sync_op<random_uuid>("randomUUID"),
            ops::sync_op<digest>("digest"), ops::sync_op<now_milliseconds>("now")};
}

} // namespace tarvex_jsrt::web
