#pragma once

#include <memory>
#include <utility>

namespace tarvex_records::automations {

/// Keeps a script function's callback slot from being freed and reused: whatever can still
/// call the function (its automation, hotkey, subscription or watch, and every queued call
/// naming it) holds a copy, and the slot is freed with the last one. An empty lease holds
/// nothing, for slots that are never freed. Copies compare equal whatever they hold, so a
/// record carrying one compares by its other members.
class CallbackLease {
public:
    CallbackLease() = default;
    explicit CallbackLease(std::shared_ptr<const void> hold) : hold_(std::move(hold)) {}

    bool operator==(const CallbackLease&) const { return true; }

private:
    std::shared_ptr<const void> hold_;
};

} // namespace tarvex_records::automations
