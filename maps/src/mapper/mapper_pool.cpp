#include "mapper/mapper_pool.hpp"

#include "threads/named_thread_pool.hpp"

#include <boost/asio/strand.hpp>

namespace tarvex_maps::mapper {
namespace {

// The tasks mostly wait on the backends; file work goes to the blocking pool.
constexpr unsigned kMapperWorkers = 2;

} // namespace

boost::asio::any_io_executor mapper_strand() {
    static tarvex_platform::threads::NamedThreadPool pool{"map-worker", kMapperWorkers};
    return boost::asio::make_strand(pool.get_executor());
}

} // namespace tarvex_maps::mapper
