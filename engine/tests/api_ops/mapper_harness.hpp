#pragma once

#include "api_ops/ops_harness.hpp"
#include "mapper/area_import.hpp"
#include "mapper/mapper.hpp"
#include "mapper/mapper_pool.hpp"
#include "runtime/drive.hpp"
#include "storage/composite_backend.hpp"
#include "storage/ephemeral_backend.hpp"
#include "storage/local_backend.hpp"
#include "testing/run_until.hpp"
#include "uuid/uuid.hpp"

#include <boost/asio/co_spawn.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace tarvex_engine::testing_support {

namespace map = tarvex_cloud::map;

/// `t` for promises: `p(() => promise)` keeps the settled value (or "<class>: <message>") in
/// `globalThis.settled`; `show(value)` is JSON with BigInts as "<digits>n".
inline constexpr std::string_view kPromiseHelpers = R"js(
globalThis.show = (v) => JSON.stringify(v, (k, x) => typeof x === "bigint" ? x + "n" : x);
globalThis.p = (f) => {
  globalThis.settled = "pending";
  try {
    Promise.resolve(f()).then(
      (v) => { globalThis.settled = v === undefined ? "undefined" : typeof v === "object" && v !== null ? show(v) : String(v); },
      (e) => { globalThis.settled = e instanceof Error ? e.constructor.name + ": " + e.message : "threw " + String(e); });
    return "started";
  } catch (e) {
    return e instanceof Error ? e.constructor.name + ": " + e.message : "threw " + String(e);
  }
};
)js";

inline map::Uuid uuid_of_text(std::string_view text) {
    return tarvex_platform::uuid::parse_uuid(text).value();
}

/// The cloud tier of a signed-out user: never asked, so new areas go to the local store.
class SignedOutCloud final : public tarvex_maps::storage::EphemeralBackend {
public:
    [[nodiscard]] bool is_available() const override { return false; }
};

/// A session with a real mapper over a session tier and a local store in the test's home, so
/// creations, exports and imports reach real storage.
class MapperOpsHarness : public OpsHarness {
protected:
    MapperOpsHarness() {
        local_ = std::make_shared<tarvex_maps::storage::LocalBackend>(home_.path() / "maps");
        backend_ = std::make_shared<tarvex_maps::storage::CompositeBackend>(
            std::make_shared<tarvex_maps::storage::EphemeralBackend>(), local_,
            std::make_shared<SignedOutCloud>());
        mapper_ = tarvex_maps::mapper::mapper_new(backend_, home_.path() / "cache",
                                                  tarvex_maps::mapper::mapper_strand());
        state_->mapper = mapper_;
    }

    ~MapperOpsHarness() override {
        isolates_.clear();
        if (mapper_) {
            state_->mapper.reset();
            run_task(tarvex_maps::mapper::mapper_close(mapper_));
        }
    }

    /// An isolate with the promise helpers installed.
    TestIsolate& mapper_isolate(
        tarvex_records::automations::IsolateId id = {},
        std::optional<tarvex_records::script_packages::TarvexCapabilities> grants = std::nullopt) {
        TestIsolate& isolate = make_isolate(std::move(id), grants);
        run(isolate, kPromiseHelpers);
        return isolate;
    }

    /// Runs `task` on the test's loop to its end.
    template <typename T> T run_task(boost::asio::awaitable<T> task) {
        std::optional<T> result;
        boost::asio::co_spawn(io_, std::move(task), [&](std::exception_ptr, T value) {
            result.emplace(std::move(value));
        });
        io_.restart();
        EXPECT_TRUE(tarvex_testing::run_until(io_, std::chrono::seconds(10),
                                              [&] { return result.has_value(); }));
        return std::move(*result);
    }
    void run_task(boost::asio::awaitable<void> task) {
        bool done = false;
        boost::asio::co_spawn(io_, std::move(task), [&](std::exception_ptr) { done = true; });
        io_.restart();
        EXPECT_TRUE(tarvex_testing::run_until(io_, std::chrono::seconds(10), [&] { return done; }));
    }

    /// `p(() => expression)`, then the loop driven until the promise settled.
    std::string settle(TestIsolate& isolate, std::string_view expression) {
        const std::string started = run(isolate, "p(() => (" + std::string(expression) + "))");
        if (started != "started") return started;
        io_.restart();
        auto looped =
            tarvex_jsrt::runtime::run_event_loop(*isolate.runtime, io_, std::chrono::seconds(10));
        if (!looped) return "loop error";
        return run(isolate, "settled");
    }

    /// Stores `area` in the local tier and loads it into the mapper.
    void load_area(map::AreaWithDetails area) {
        auto stored = run_task(backend_->import_area(area));
        ASSERT_TRUE(stored.has_value());
        tarvex_maps::mapper::mapper_install_areas(*mapper_, std::span(&area, 1));
    }

    static map::Uuid uuid(std::string_view text) { return uuid_of_text(text); }

    std::shared_ptr<tarvex_maps::storage::LocalBackend> local_;
    std::shared_ptr<tarvex_maps::storage::CompositeBackend> backend_;
    std::shared_ptr<tarvex_maps::mapper::Mapper> mapper_;
};

} // namespace tarvex_engine::testing_support
