#pragma once

#include "session/styled_line.hpp"

#include <atomic>
#include <cstddef>
#include <memory>

namespace tarvex_core::session::connection {

/// Makes the shared records of one connection's received lines. A record, its reference
/// counts and the storage of its text and runs are made once and used again after every
/// holder has let go of the line, on whatever thread that happens, so a steady stream of
/// lines needs no heap allocation. At most `kPooledLines` records exist at a time; lines
/// beyond that are made the usual way. Lines may outlive the pool.
///
/// `start` and `share` are called on one thread only.
class LinePool {
public:
    static constexpr std::size_t kPooledLines = 4096;

    LinePool();
    ~LinePool();
    LinePool(const LinePool&) = delete;
    LinePool& operator=(const LinePool&) = delete;

    /// The record of the next line, empty (its storage kept from an earlier line), to fill
    /// and then `share`. A second `start` before `share` starts the same record over.
    [[nodiscard]] StyledLine& start();
    /// The record filled since `start`, shared.
    [[nodiscard]] SharedLine share();

    struct Slot;
    struct Returns;

private:
    [[nodiscard]] Slot* take_slot();

    std::shared_ptr<Returns> returns_;
    // Records given back, taken over from `returns_` in one step when this runs out.
    Slot* free_ = nullptr;
    Slot* current_ = nullptr;
    std::shared_ptr<StyledLine> unpooled_;
    std::size_t slots_made_ = 0;
};

} // namespace tarvex_core::session::connection
