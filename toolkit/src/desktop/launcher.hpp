#pragma once

#include "error/error.hpp"
#include "url/web_link.hpp"

#include <filesystem>

namespace tarvex_toolkit::desktop {

/// Opens `link` with the user's default browser, handing over exactly `link.text()`: the link
/// is refused if Qt would read a different host out of that text than the one checked. Never
/// goes through a shell. Needs the GUI application to exist; any thread may call it, one call
/// at a time runs, and a URL handler registered with Qt runs on the calling thread.
[[nodiscard]] tarvex_platform::Result<void>
open_web_link(const tarvex_platform::url::WebLink& link);

/// Shows `folder` (an existing folder, absolute path) in the user's file manager. Threads as
/// for `open_web_link`.
[[nodiscard]] tarvex_platform::Result<void> open_folder(const std::filesystem::path& folder);

} // namespace tarvex_toolkit::desktop
