#pragma once

#include "typings/editor_typings.hpp"

#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_engine {

/// The installed packages the editor typings describe, in lock order, keeping below the
/// server's `.tarvex/packages` a mirror of each cached package's entry module and declaration
/// files (written only when changed) and removing the folders of packages no longer there.
/// Local packages are described from the server's `packages` folder and not mirrored. Never
/// fails; without a lock, a home or a package cache the mirror is left alone.
[[nodiscard]] std::vector<tarvex_records::typings::TypingsPackage>
collect_typings_packages(const std::filesystem::path& home, std::string_view server,
                         boost::asio::io_context& io,
                         const std::shared_ptr<tarvex_jsrt::typescript::Tooling>& tooling);

} // namespace tarvex_engine
