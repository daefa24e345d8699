#pragma once

#include "editor/content.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_widgets::extension {

/// Callback slots whose last handle went, waiting for the runtime thread to free them. Handles
/// are dropped on any thread (the GUI often holds the last snapshot); the isolate's builders
/// free the slots the next time they run.
class CallbackReleases {
public:
    void add(std::uint64_t id) {
        const std::lock_guard lock(mutex_);
        released_.push_back(id);
    }
    [[nodiscard]] std::vector<std::uint64_t> take() {
        const std::lock_guard lock(mutex_);
        return std::exchange(released_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::uint64_t> released_;
};

/// One script function an element calls back: its slot in the building isolate's callback
/// table. Copies share it; the slot is handed back for freeing when the last copy goes.
class ScriptCallback {
public:
    ScriptCallback(std::uint64_t id, std::shared_ptr<CallbackReleases> releases)
        : id_(id), releases_(std::move(releases)) {}
    ScriptCallback(const ScriptCallback&) = delete;
    ScriptCallback& operator=(const ScriptCallback&) = delete;
    ~ScriptCallback() {
        if (releases_) releases_->add(id_);
    }

    [[nodiscard]] std::uint64_t id() const { return id_; }

private:
    std::uint64_t id_;
    std::shared_ptr<CallbackReleases> releases_;
};

using SharedCallback = std::shared_ptr<const ScriptCallback>;

/// What every rendered script widget emits; the session's widget layer turns it into a runtime
/// action at once, so no script code ever runs on the GUI thread.
struct WidgetMessage {
    /// Call `callback` with `args` in the isolate `token` names.
    struct Callback {
        std::string token;
        std::vector<std::string> args;
        SharedCallback callback;
    };
    /// A link of a Markdown element without a link function.
    struct Noop {};
    /// An interaction with the text editor registered under `key`.
    struct EditorAction {
        std::string key;
        std::string token;
        tarvex_toolkit::editor::Action action;
        SharedCallback on_change;
    };
    /// An interaction with map view `view_id`; the message is the map view's own.
    struct MapViewMessage {
        std::shared_ptr<const void> message;
        std::uint64_t view_id = 0;
    };

    /// A link of a Markdown element left to the default handler: the GUI opens a web link
    /// through its link-trust check and sends a command, asking first when the link's label
    /// is not the command itself.
    struct DefaultLink {
        std::string url;
        bool relabelled = false;
        /// The widget's isolate, whose grant a command is checked against when sent.
        std::string token{};
    };

    std::variant<Callback, Noop, EditorAction, MapViewMessage, DefaultLink> value;
};

} // namespace tarvex_widgets::extension
