// The settings window on Friends with a large social graph: frames after typing, opening and
// closing a confirmation, scrolling, an unchanged redraw, a reload and the first load.
#include "looks/window_looks.hpp"
#include "support/percentile.hpp"
#include "support/window_frames.hpp"
#include "uuid/uuid.hpp"
#include "windows/settings/update.hpp"
#include "windows/settings/view.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace settings = tarvex_ui::windows::settings;
namespace social = settings::social;
namespace cloud_api = tarvex_cloud::cloud_api;
namespace cloud_account = tarvex_cloud::account::client;

// Fixture sizes. The ids of friends run from user(1, 0) to user(1, 1999), and the reload benchmark
// adds user(1, 2000) on every other pass.
constexpr int kFriends = 2000;
constexpr int kRequests = 200;
constexpr int kBlocks = 200;
constexpr int kTransfers = 50;
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
// Smaller than the 1024 by 768 window, because the lists share it with the rest of the view.
constexpr tarvex_toolkit::element::Size kListRoom{.width = 830, .height = 560};

// Builds a repeatable id, with the group in the first field and the index in the last, both in
// hex: user(1, 1000) ends in 0000000003e8. Different groups can never collide. Both numbers must
// be non-negative, as a minus sign would spoil the UUID text.
cloud_api::Uuid user(int group, int index) {
    return tarvex_platform::uuid::parse_uuid(
               fmt::format("{:08x}-0000-4000-8000-{:012x}", group, index))
        .value();
}

// The same count gives the same list, and a larger count only appends. The padded nicknames sort
// in index order up to friend9999, and each friend dates from one day after the one before.
std::vector<cloud_api::FriendView> friends(int count) {
    std::vector<cloud_api::FriendView> list;
    for (int i = 0; i < count; ++i) {
        list.push_back({.user_id = user(1, i),
                        .nickname = fmt::format("friend{:04}", i),
                        .since = cloud_api::UtcTime{std::chrono::days(19000 + i)}});
    }
    return list;
}

// The group keeps incoming and outgoing ids apart; the nicknames repeat between the two lists, so
// only the ids tell them apart.
std::vector<cloud_api::FriendRequestView> requests(int group, int count) {
    std::vector<cloud_api::FriendRequestView> list;
    for (int i = 0; i < count; ++i) {
        list.push_back({.user_id = user(group, i), .nickname = fmt::format("asker{:03}", i)});
    }
    return list;
}

// The transfer's own id comes from the group, while both parties are neighbouring friends:
// transfer 3 goes from user(1, 3) to user(1, 4).
std::vector<cloud_api::TransferView> transfers(int group, int count) {
    std::vector<cloud_api::TransferView> list;
    for (int i = 0; i < count; ++i) {
        list.push_back({.id = user(group, i),
                        .subject_kind = "area",
                        .from_user_id = user(1, i),
                        .to_user_id = user(1, i + 1),
                        .status = "pending",
                        .subject_name = fmt::format("Area {}", i),
                        .from_nickname = "giver",
                        .to_nickname = "taker"});
    }
    return list;
}

// Verified and signed in, at a closed port: nothing in the measured path asks the service.
settings::State friends_window(bool loaded) {
    cloud_account::CloudAccountHandle handle = cloud_account::cloud_account_handle(
        "http://127.0.0.1:9", cloud_account::CredentialSlot(cloud_account::CloudCredential{"t"}),
        tarvex_cloud::account::records::AccountCell(
            tarvex_cloud::account::records::CloudAccountSnapshot{.signed_in = true,
                                                                 .email_verified = true}));
    settings::State state = settings::make_state({}, std::move(handle), {});
    state.section = settings::Section::Friends;
    // The room the lists get in the window, as its layout reports it (the frames here drop
    // what the widgets send).
    state.social.scroll.room = kListRoom.height;
    state.social.list_width = kListRoom.width;
    // The list room is set before this return, so a panel still waiting for its first answer
    // already knows how much space it has.
    if (!loaded) return state;
    social::SocialPanel& panel = state.social;
    panel.friends = friends(kFriends);
    panel.incoming_requests = requests(2, kRequests);
    panel.outgoing_requests = requests(3, kRequests);
    // The list has to exist before the loop below can push into it through the pointer.
    panel.blocks.emplace();
    for (int i = 0; i < kBlocks; ++i)
        panel.blocks->push_back({.user_id = user(4, i), .nickname = fmt::format("pest{:03}", i)});
    panel.transfers_received = transfers(5, kTransfers);
    panel.transfers_offered = transfers(6, kTransfers);
    return state;
}

using Frames = tarvex_bench::WindowFrames<settings::State, settings::Message>;

// Ties the state to the real update and view functions, so a frame runs the same code as the
// settings window. What the update returns is dropped, so no follow-up work is started from it.
Frames window(bool loaded) {
    return Frames(
        friends_window(loaded),
        [](settings::State& state, settings::Message message) {
            (void)settings::settings_window_update(state, std::move(message));
        },
        [](const settings::State& state) {
            return settings::settings_window_view(
                state, *tarvex_ui::looks::default_design_looks().settings);
        },
        kWindowWidth, kWindowHeight);
}

settings::Message panel(social::SocialMessage message) {
    return settings::Social{std::move(message)};
}

// Adds percentiles beside the benchmark's mean, which would hide a few slow frames. With 60
// samples the p99 lies at or close to the slowest one.
void report(benchmark::State& bench, const std::vector<double>& ms) {
    bench.counters["p50_ms"] = tarvex_bench::percentile(ms, 0.5);
    bench.counters["p99_ms"] = tarvex_bench::percentile(ms, 0.99);
}

void bm_social_panel_frame_keystroke(benchmark::State& bench) {
    Frames frames = window(true);
    std::string typed;
    std::vector<double> ms;
    for (auto _ : bench) {
        // The text grows from one to 13 letters, then is cleared, so a round takes 14 frames and
        // includes the jump back to an empty field.
        typed = typed.size() > 12 ? "" : typed + "r";
        ms.push_back(frames.frame(panel(social::NicknameChanged{typed})));
    }
    report(bench, ms);
}
BENCHMARK(bm_social_panel_frame_keystroke)->Iterations(60)->Unit(benchmark::kMillisecond);

void bm_social_panel_frame_confirm(benchmark::State& bench) {
    Frames frames = window(true);
    // Index 1000 of 2000, so the friend asked about sits halfway down the list.
    const cloud_api::Uuid middle = user(1, kFriends / 2);
    std::vector<double> ms;
    bool open = false;
    for (auto _ : bench) {
        // Odd passes open the confirmation and even ones close it, giving 30 samples of each in 60
        // passes.
        open = !open;
        ms.push_back(
            frames.frame(open ? panel(social::Unfriend{middle}) : panel(social::KeepFriend{})));
    }
    report(bench, ms);
}
BENCHMARK(bm_social_panel_frame_confirm)->Iterations(60)->Unit(benchmark::kMillisecond);

// Wheel notches down the friends and back, each applied as the runtime applies the list's
// message: the update, the view of the rows then in view, the reconcile and the paint.
void bm_social_panel_frame_scroll(benchmark::State& bench) {
    Frames frames = window(true);
    std::vector<double> ms;
    int step = 0;
    float furthest = 0;
    for (auto _ : bench) {
        // 20 notches down, then 20 up; 60 passes therefore go down, up and down again.
        const float notches = step++ % 40 < 20 ? -1 : 1;
        ms.push_back(
            frames.frame(panel(social::ListScrolled{tarvex_toolkit::lists::list_event::Wheel{
                {tarvex_toolkit::element::ScrollDelta::Unit::Lines, 0, notches}}})));
        // The largest offset is kept because the wheel turns back, so one reading at the end could
        // not show whether the list ever moved.
        furthest = std::max(furthest, frames.state().social.scroll.offset);
    }
    // Without this check, wheel messages that had no effect would be timed as if they were
    // scrolling.
    if (furthest <= 0) bench.SkipWithError("the wheel did not scroll the lists");
    report(bench, ms);
}
BENCHMARK(bm_social_panel_frame_scroll)->Iterations(60)->Unit(benchmark::kMillisecond);

// No message is sent, so this is the baseline to compare the other frames with.
void bm_social_panel_frame_idle(benchmark::State& bench) {
    Frames frames = window(true);
    std::vector<double> ms;
    for (auto _ : bench)
        ms.push_back(frames.redraw());
    report(bench, ms);
}
BENCHMARK(bm_social_panel_frame_idle)->Iterations(60)->Unit(benchmark::kMillisecond);

// Four answers, one friend more and one request fewer than before.
void bm_social_panel_frame_reload(benchmark::State& bench) {
    Frames frames = window(true);
    std::vector<double> ms;
    std::uint64_t sequence = 1000;
    bool grown = false;
    for (auto _ : bench) {
        // The passes alternate between 2001 friends with 199 incoming requests and 2000 with 200,
        // so each reload differs from the state before it.
        grown = !grown;
        const social::SocialPanel& now = frames.state().social;
        // Copied from the live panel so that the answers carry its current generation.
        const std::uint64_t generation = now.generation;
        std::vector<cloud_api::FriendView> listed = friends(kFriends + (grown ? 1 : 0));
        cloud_api::FriendRequests asked{.incoming = requests(2, kRequests - (grown ? 1 : 0)),
                                        .outgoing = requests(3, kRequests)};
        // A copy, since the message takes its list by move while the panel still holds its own.
        std::vector<cloud_api::BlockView> blocked = *now.blocks;
        social::TransferLists offers{transfers(5, kTransfers), transfers(6, kTransfers)};
        // The clock starts once the lists are built, so a sample holds just the four frames. The
        // benchmark's own time also covers the building.
        const auto start = std::chrono::steady_clock::now();
        // The sequence rises with every answer and is never reused: the first pass sends 1001 to
        // 1004, the next starts at 1005.
        frames.frame(panel(social::FriendsLoaded{{generation, ++sequence}, std::move(listed)}));
        frames.frame(panel(social::RequestsLoaded{{generation, ++sequence}, std::move(asked)}));
        frames.frame(panel(social::TransfersLoaded{{generation, ++sequence}, std::move(offers)}));
        frames.frame(panel(social::BlocksLoaded{{generation, ++sequence}, std::move(blocked)}));
        ms.push_back(tarvex_bench::elapsed_ms(start));
    }
    report(bench, ms);
}
BENCHMARK(bm_social_panel_frame_reload)->Iterations(20)->Unit(benchmark::kMillisecond);

void bm_social_panel_frame_first_load(benchmark::State& bench) {
    std::vector<double> ms;
    for (auto _ : bench) {
        bench.PauseTiming();
        // A new window for each pass, because a panel is empty only once. Building it and the
        // friends list stays outside the timing.
        Frames frames = window(false);
        std::vector<cloud_api::FriendView> listed = friends(kFriends);
        bench.ResumeTiming();
        // Only the friends arrive here; requests, transfers and blocks stay unloaded.
        ms.push_back(frames.frame(panel(
            social::FriendsLoaded{{frames.state().social.generation, 1}, std::move(listed)})));
    }
    report(bench, ms);
}
BENCHMARK(bm_social_panel_frame_first_load)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
