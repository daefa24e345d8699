#pragma once

#include <string>

namespace tarvex_jsrt::runtime {

/// How refusals name the runtime's scripts ("main" for the user's, "owner/name" for a
/// package's); an op-state value the embedder puts in. Without one, refusals say "this script".
struct RuntimeLabel {
    std::string name;
};

} // namespace tarvex_jsrt::runtime
