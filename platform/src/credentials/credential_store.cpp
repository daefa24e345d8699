#include "credentials/credential_store.hpp"

#include "credentials/limits.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <optional>

namespace tarvex_platform::credentials {
namespace {

/// What is wrong with one text of a name, or none. Stores hand names to other processes as
/// C strings and UTF-8 D-Bus strings, so a NUL or a broken sequence cannot pass.
std::optional<std::string> text_fault(std::string_view what, std::string_view text,
                                      std::size_t max_bytes) {
    if (text.size() > max_bytes) return fmt::format("{} longer than {} bytes", what, max_bytes);
    if (text.find('\0') != std::string_view::npos) {
        return fmt::format("{} contains a NUL character", what);
    }
    if (!text::is_valid_utf8(text)) return fmt::format("{} is not valid UTF-8", what);
    return std::nullopt;
}

std::optional<std::string> name_fault(const EntryName& name) {
    if (name.service.empty()) return "empty service name";
    if (name.user.empty()) return "empty user name";
    if (name.parts.size() > kMaxEntryParts) {
        return fmt::format("more than {} name parts", kMaxEntryParts);
    }
    if (auto fault = text_fault("service name", name.service, kMaxNameBytes)) return fault;
    if (auto fault = text_fault("user name", name.user, kMaxNameBytes)) return fault;
    for (const std::string& part : name.parts) {
        if (auto fault = text_fault("name part", part, kMaxNameBytes)) return fault;
    }
    return std::nullopt;
}

StoreError invalid_name(std::string_view fault) {
    return failure_error(fmt::format("invalid entry name: {}", fault));
}

class NoCredentialStore final : public CredentialStore {
    StoreResult<void> write_entry(const EntryName&, std::string_view) override {
        return std::unexpected(unavailable_error("none configured"));
    }
    StoreResult<std::string> read_entry(const EntryName&) override {
        return std::unexpected(unavailable_error("none configured"));
    }
    StoreResult<void> erase_entry(const EntryName&) override {
        return std::unexpected(unavailable_error("none configured"));
    }
};

} // namespace

StoreResult<void> CredentialStore::set_password(const EntryName& name, std::string_view secret) {
    if (auto fault = name_fault(name)) return std::unexpected(invalid_name(*fault));
    if (auto fault = text_fault("secret", secret, kMaxSecretBytes)) {
        return std::unexpected(failure_error(fmt::format("invalid secret: {}", *fault)));
    }
    return write_entry(name, secret);
}

StoreResult<std::string> CredentialStore::get_password(const EntryName& name) {
    if (auto fault = name_fault(name)) return std::unexpected(invalid_name(*fault));
    return read_entry(name);
}

StoreResult<void> CredentialStore::delete_password(const EntryName& name) {
    if (auto fault = name_fault(name)) return std::unexpected(invalid_name(*fault));
    return erase_entry(name);
}

CredentialStore& no_credential_store() {
    static NoCredentialStore none;
    return none;
}

StoreError no_entry_error() {
    return {StoreErrorKind::NoEntry, Error("no credential stored under this name")};
}

StoreError unavailable_error(std::string_view reason) {
    return {StoreErrorKind::Failure,
            Error(fmt::format("credential store unavailable: {}", reason))};
}

StoreError failure_error(std::string_view reason) {
    return {StoreErrorKind::Failure, Error(fmt::format("credential store failure: {}", reason))};
}

} // namespace tarvex_platform::credentials
