#pragma once

#include <boost/asio/any_io_executor.hpp>

namespace tarvex_maps::mapper {

/// A strand of its own on the process's pool for the mappers' tasks (sync actors and sync
/// engines): one per mapper, so a mapper's tasks never run at once while mappers run side by
/// side. The pool is joined at exit.
[[nodiscard]] boost::asio::any_io_executor mapper_strand();

} // namespace tarvex_maps::mapper
