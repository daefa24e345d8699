/*
 * Builds the two errors a failed state borrow returns, kept out of the header's templates because
 * neither text depends on the type asked for.
 */
#include "runtime/op_state.hpp"

namespace tarvex_jsrt::runtime {

tarvex_platform::Error OpState::conflict_error() {
    return tarvex_platform::Error(
        "runtime state is in use by an operation further up the call stack; an operation "
        "cannot be called from a callback that another operation is running");
}

tarvex_platform::Error OpState::missing_error() {
    return tarvex_platform::Error("runtime state is not available in this runtime");
}

} // namespace tarvex_jsrt::runtime
