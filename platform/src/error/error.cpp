#include "error/error.hpp"

#include <fmt/format.h>

namespace tarvex_platform {

std::string Error::full_text() const {
    std::string text = message_;
    for (const Error* cause = cause_.get(); cause != nullptr; cause = cause->cause_.get()) {
        text += ": ";
        text += cause->message_;
    }
    return text;
}

Error os_error(std::error_code code) {
    return Error(fmt::format("{} (os error {})", code.message(), code.value()));
}

} // namespace tarvex_platform
