#pragma once

#include "session/runtime/buffer_update.hpp"
#include "session/runtime/pane_registry.hpp"
#include "session/runtime/runtime_action.hpp"
#include "testing/flood_server.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_core::session::runtime::testing_support {

using tarvex_testing::FloodServer;

// The GUI's end of the session, keeping no scrollback: it rebuilds each main-pane row from the
// batches and checks that the flood's rows come whole, once and in order. Rows that are not
// flood lines (the connection's notices, the command's echo) are kept aside.
class FloodChecker {
public:
    /// What shows before the session's first output.
    enum class FirstRow {
        /// The GUI's open start-up row.
        StartUp,
        /// Nothing, as in a session log.
        None,
    };
    explicit FloodChecker(std::size_t lines, FirstRow first = FirstRow::StartUp)
        : lines_(lines), open_(first == FirstRow::StartUp) {
        if (!open_) row_.clear();
    }

    void apply(const BufferUpdate& update) {
        if (update.pane_id != kMainPaneId) return;
        switch (update.kind) {
        case BufferUpdateKind::Append:
            if (!open_) row_.clear();
            row_ += update.line->text;
            open_ = true;
            break;
        case BufferUpdateKind::EndLine:
            end_row();
            break;
        case BufferUpdateKind::DropOpenLine:
            open_ = false;
            break;
        case BufferUpdateKind::AppendTo:
        case BufferUpdateKind::Clear:
            break;
        }
    }

    [[nodiscard]] std::size_t next() const { return next_; }
    [[nodiscard]] bool all_arrived() const { return next_ == lines_; }
    [[nodiscard]] const std::vector<std::string>& other_rows() const { return other_rows_; }
    /// For each of `other_rows`, how many flood lines came before it.
    [[nodiscard]] const std::vector<std::size_t>& other_rows_after() const {
        return other_rows_after_;
    }
    /// Flood lines shown over more than one row.
    [[nodiscard]] std::size_t split_lines() const { return split_lines_; }
    [[nodiscard]] const std::vector<std::string>& faults() const { return faults_; }
    /// The text of the open last row; empty when the last row is complete.
    [[nodiscard]] std::string_view open_row() const { return open_ ? row_ : std::string_view(); }

private:
    void end_row() {
        if (!open_) row_.clear();
        open_ = false;
        const bool continues = !carried_.empty();
        std::string row = std::exchange(carried_, {}) + row_;
        if (next_ < lines_) {
            const std::string expected = FloodServer::line_text(next_);
            if (row == expected) {
                ++next_;
                return;
            }
            // The line's start ended as a row of its own: counted, and the rest joined to it.
            if (!row.empty() && row.size() < expected.size() && expected.starts_with(row)) {
                if (!continues) ++split_lines_;
                carried_ = std::move(row);
                return;
            }
        }
        if (row.starts_with(kFloodPrefix) && faults_.size() < kMaxFaults) {
            faults_.push_back("expected \"" + FloodServer::line_text(next_) + "\", got \"" + row +
                              "\"");
            return;
        }
        other_rows_.push_back(std::move(row));
        other_rows_after_.push_back(next_);
    }

    static constexpr std::string_view kFloodPrefix = "Flood line";
    static constexpr std::size_t kMaxFaults = 5;

    std::size_t lines_;
    std::size_t next_ = 0;
    // The GUI shows this row until the session's first output ends it.
    std::string row_ = "Loading session...";
    std::string carried_;
    bool open_ = true;
    std::size_t split_lines_ = 0;
    std::vector<std::string> other_rows_;
    std::vector<std::size_t> other_rows_after_;
    std::vector<std::string> faults_;
};

// One flood line in a hundred fires one of `triggers` triggers (a power of ten up to 10,000),
// whose template sends the line's number back: trigger j takes the lines numbered
// (m * triggers + j) * 100.
inline std::vector<RuntimeAction> flood_triggers(std::size_t triggers) {
    const std::size_t digits = std::to_string(triggers).size() - 1;
    std::vector<RuntimeAction> actions;
    actions.reserve(triggers);
    for (std::size_t j = 0; j < triggers; ++j) {
        // The trigger's own digits lead the literal part, which the matcher looks for first.
        const std::string own = fmt::format("{:0{}}00", j, digits);
        const std::string pattern = fmt::format("line (\\d{{{}}}){} of the storm", 5 - digits, own);
        actions.emplace_back(
            action::CreateTrigger{.definition = {.patterns = std::vector<std::string>{pattern},
                                                 .script = "fired $1" + own},
                                  .creator = {},
                                  .name = SharedText(fmt::format("flood{}", j)),
                                  .isolate = std::nullopt});
    }
    return actions;
}

} // namespace tarvex_core::session::runtime::testing_support
