/*
 * Makes the random id that names an inspector target and forms its WebSocket path.
 */
#include "inspector/session_id.hpp"

#include "uuid/uuid.hpp"

#include <openssl/err.h>
#include <openssl/rand.h>

namespace tarvex_jsrt::inspector {

tarvex_platform::Result<std::string> make_session_id() {
    tarvex_platform::uuid::Uuid id;
    // `RAND_bytes` returns 1 on success; any other result becomes an error, so no id is made from
    // unfilled bytes.
    if (RAND_bytes(id.bytes.data(), static_cast<int>(id.bytes.size())) != 1) {
        return std::unexpected(tarvex_platform::Error(
            "cannot make an inspector session id: the random generator failed (OpenSSL error " +
            std::to_string(ERR_get_error()) + ")"));
    }
    return tarvex_platform::uuid::format_uuid(id);
}

} // namespace tarvex_jsrt::inspector
