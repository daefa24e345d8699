#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <filesystem>
#include <string>

namespace tarvex_ui::components {

/// The inspector's one argument: "address:port", an IPv6 address in square brackets.
[[nodiscard]] std::string inspector_address_text(const boost::asio::ip::tcp::endpoint& address);

/// Starts `program` on its own with the inspector's address as its only argument, without
/// waiting for it. Logs "Launched tarvex_inspector for <address>", or why it failed.
void launch_inspector_program(const std::filesystem::path& program,
                              const boost::asio::ip::tcp::endpoint& address);

/// Starts the `tarvex_inspector` that sits beside our own executable, never one found on
/// PATH, for the inspector server at `address`.
void launch_inspector(const boost::asio::ip::tcp::endpoint& address);

} // namespace tarvex_ui::components
