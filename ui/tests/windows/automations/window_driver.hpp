#pragma once

#include "windows/automations/update.hpp"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::testing {

/// Runs the update for `message` and then, as the runtime would, every message its tasks give
/// at once: the results of their work (run here, on this thread) and their `done` messages.
/// Timers and widget operations are left out. Returns the requests made on the way.
inline std::vector<Request> drive(State& state, Message message) {
    std::vector<Request> requests;
    std::deque<Message> queue{std::move(message)};
    constexpr int kMaxSteps = 200;
    for (int step = 0; step < kMaxSteps && !queue.empty(); ++step) {
        Update update = automations_window_update(state, std::move(queue.front()));
        queue.pop_front();
        if (update.request) requests.push_back(std::move(*update.request));
        update.task.run_now([&](Message next) { queue.push_back(std::move(next)); });
    }
    return requests;
}

/// A build of the session that left `specifiers` out, saying nothing of why, and ran nothing.
inline PackagesBuilt left_out_build(std::vector<std::string> specifiers) {
    tarvex_core::session::registry::PackageBuildReport report;
    for (std::string& specifier : specifiers)
        report.left_out.push_back({.specifier = std::move(specifier)});
    return {std::make_shared<const tarvex_core::session::registry::PackageBuildReport>(
        std::move(report))};
}

/// The `T` a section's message carries in `message`, wrapped in the section's `Wrapper`; none
/// when it is another message.
template <typename Wrapper, typename T> const T* section_message(const Message& message) {
    const auto* section = std::get_if<Wrapper>(&message);
    return section ? std::get_if<T>(&section->message) : nullptr;
}

} // namespace tarvex_ui::windows::automations::testing
