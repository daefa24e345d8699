#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarvex_testing {

/// The names the system shows for the threads of process `pid` (`/proc/<pid>/task/*/comm`),
/// in no particular order; empty where the system does not say.
[[nodiscard]] std::vector<std::string> system_thread_names(pid_t pid);

/// What the system shows as the name of process `pid` (`/proc/<pid>/comm`); empty where it
/// does not say.
[[nodiscard]] std::string system_process_name(pid_t pid);

} // namespace tarvex_testing
