#include "backends/blocking_job.hpp"

namespace tarvex_cloud::backends {
namespace {

// Enough for two sessions' edits and a scan at once; a job waiting on a store's write lock
// holds its worker.
constexpr unsigned kBlockingWorkers = 4;

} // namespace

boost::asio::thread_pool& blocking_pool() {
    static boost::asio::thread_pool pool{kBlockingWorkers};
    return pool;
}

} // namespace tarvex_cloud::backends
