/*
 * Keeps each credential as a generic entry of the Windows Credential Manager, found by a target
 * string joined from the name's escaped pieces. The operations first convert the EntryName to
 * UTF-16 through wide_name_of, which refuses names over the system's limits, then make one
 * credential call. If that call fails, its GetLastError code goes through error_of to become a
 * StoreError. The store object itself holds no state.
 */
#include "credentials/windows_credential_store.hpp"

#ifdef _WIN32

#include "text/utf8.hpp"

#include <fmt/format.h>
#include <windows.h>
// Needs the types windows.h declares, so it comes after it.
#include <wincred.h>

#include <string>
#include <system_error>
#include <vector>

namespace tarvex_platform::credentials {
namespace {

/// Escapes the separator and the escape character, so the joined target can be read back
/// into its pieces and two different names never give one target.
std::string escape_piece(std::string_view piece) {
    // "a:b" becomes "a%3Ab". The percent sign needs escaping too: a piece that is literally
    // "a%3Ab" becomes "a%253Ab" and stays distinct.
    std::string escaped;
    escaped.reserve(piece.size());
    for (char c : piece) {
        if (c == '%') {
            escaped += "%25";
        } else if (c == ':') {
            escaped += "%3A";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Service "git", user "a:b" and part "x" give "git:a%3Ab:x". An empty part still adds its colon,
// so it differs from no part. Changing this format would leave existing entries unfound.
std::string target_of(const EntryName& name) {
    std::string target = escape_piece(name.service);
    target += ':';
    target += escape_piece(name.user);
    for (const std::string& part : name.parts) {
        target += ':';
        target += escape_piece(part);
    }
    return target;
}

/// The UTF-16 form of checked UTF-8 text.
std::wstring to_wide(std::string_view text) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (text.empty()) return {};
    // The first call only measures and the second fills the buffer. With an explicit input length,
    // no terminating NUL is counted or written.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), length);
    return wide;
}

StoreError error_of(DWORD code) {
    // Reading or deleting a missing entry ends with this code, which callers must see as NoEntry
    // rather than as a failure.
    if (code == ERROR_NOT_FOUND) return no_entry_error();
    const std::string description =
        os_error(std::error_code(static_cast<int>(code), std::system_category())).message();
    // Without a logon session there is no credential set to work on, so this counts as an
    // unavailable store.
    if (code == ERROR_NO_SUCH_LOGON_SESSION) return unavailable_error(description);
    return failure_error(description);
}

struct WideName {
    std::wstring target;
    std::wstring user;
};

/// The target and user name as the Credential Manager takes them, or why it cannot.
StoreResult<WideName> wide_name_of(const EntryName& name) {
    WideName wide{to_wide(target_of(name)), to_wide(name.user)};
    // Counted in UTF-16 units after escaping, so a colon inside a piece costs three. Names that
    // pass the general limits of `limits.hpp` can still be refused here.
    if (wide.target.size() > CRED_MAX_GENERIC_TARGET_NAME_LENGTH) {
        return std::unexpected(failure_error("entry name too long for the Credential Manager"));
    }
    if (wide.user.size() > CRED_MAX_USERNAME_LENGTH) {
        return std::unexpected(failure_error("user name too long for the Credential Manager"));
    }
    return wide;
}

class WindowsCredentialStore final : public CredentialStore {
private:
    StoreResult<void> write_entry(const EntryName& name, std::string_view secret) override {
        // Tighter than the general kMaxSecretBytes, so a 3,000-byte secret gets this far and is
        // refused with a clear message.
        if (secret.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE) {
            return std::unexpected(
                failure_error(fmt::format("secret longer than the Credential Manager's {} bytes",
                                          CRED_MAX_CREDENTIAL_BLOB_SIZE)));
        }
        auto wide = wide_name_of(name);
        if (!wide) return std::unexpected(std::move(wide.error()));
        // CredentialBlob is a pointer to mutable bytes, so the secret is copied; the copy is wiped
        // once the call is over.
        std::vector<BYTE> blob(secret.begin(), secret.end());
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = wide->target.data();
        credential.UserName = wide->user.data();
        credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
        credential.CredentialBlob = blob.data();
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        const bool written = CredWriteW(&credential, 0) != FALSE;
        // Read straight after the call, before anything else can overwrite the thread's last
        // error.
        const DWORD code = written ? ERROR_SUCCESS : GetLastError();
        SecureZeroMemory(blob.data(), blob.size());
        if (!written) return std::unexpected(error_of(code));
        return {};
    }

    StoreResult<std::string> read_entry(const EntryName& name) override {
        auto wide = wide_name_of(name);
        if (!wide) return std::unexpected(std::move(wide.error()));
        PCREDENTIALW credential = nullptr;
        if (CredReadW(wide->target.c_str(), CRED_TYPE_GENERIC, 0, &credential) == FALSE) {
            return std::unexpected(error_of(GetLastError()));
        }
        // The blob carries a size and no terminator. It is copied out first, because the system's
        // buffer is then wiped and freed.
        std::string secret(reinterpret_cast<const char*>(credential->CredentialBlob),
                           credential->CredentialBlobSize);
        SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
        CredFree(credential);
        // Another program may have written this target. UTF-16 text, for example, usually contains
        // zero bytes and is refused here.
        if (secret.find('\0') != std::string::npos || !text::is_valid_utf8(secret)) {
            return std::unexpected(failure_error("the stored value is not UTF-8 text"));
        }
        return secret;
    }

    StoreResult<void> erase_entry(const EntryName& name) override {
        auto wide = wide_name_of(name);
        if (!wide) return std::unexpected(std::move(wide.error()));
        if (CredDeleteW(wide->target.c_str(), CRED_TYPE_GENERIC, 0) == FALSE) {
            return std::unexpected(error_of(GetLastError()));
        }
        return {};
    }
};

} // namespace

std::unique_ptr<CredentialStore> make_windows_credential_store() {
    return std::make_unique<WindowsCredentialStore>();
}

} // namespace tarvex_platform::credentials

#endif
