#pragma once

#include "automations/callback_lease.hpp"
#include "session/runtime/origin.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvex_core::session::runtime {

using tarvex_records::automations::CallbackLease;

/// The script function that implements a procedure: its isolate and its callback index there.
/// The lease frees the slot once a newer implementation replaced this one and no queued call
/// names it.
struct ProcedureImplementer {
    IsolateId isolate;
    std::uint64_t callback_index = 0;
    CallbackLease lease{};
};

/// A post that arrived before any implementation of its procedure.
struct PendingPost {
    std::string payload;
    std::string sender;
};

/// Posts held per procedure before the oldest is dropped.
inline constexpr std::size_t kMaxPendingPostsPerKey = 64;
/// Procedures that may hold posts at once; a post that would open one more is dropped.
inline constexpr std::size_t kMaxPendingKeys = 256;

/// The session's procedures, keyed by procedure key ("<producer>#<name>", A-Z lower-cased): the
/// implementation registered last, and the posts waiting for one. Made when the session's
/// runtime starts and shared by every isolate of it; a reload of the scripts forgets the
/// implementations and keeps the held posts for the implementations the new scripts register.
/// Runtime thread only.
struct MessageBus {
    std::unordered_map<std::string, std::vector<ProcedureImplementer>> implementations;
    std::unordered_map<std::string, std::deque<PendingPost>> pending;
};

} // namespace tarvex_core::session::runtime
