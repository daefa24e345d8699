/*
 * Times the parsing of generated JSON lists and their conversion into typed records. Friends and
 * transfers share one templated loop, while friend requests have a loop of their own because their
 * reader takes the parsed value by move. The text is built once before timing starts, and a failed
 * read or a wrong record count aborts the run.
 */
#include "cloud_api/account_records.hpp"

#include "map/map_json.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <string>

// Reading the social panel's large answers: 1,000 friends, transfers and friend requests,
// parsed from text and read into records, as the request path does.

namespace {

namespace cloud_api = tarvex_cloud::cloud_api;
namespace map = tarvex_cloud::map;

constexpr int kRecords = 1'000;

// Zero-pads n to the twelve digits of a UUID's last group, so 7 ends in 000000000007 and each
// record in a list gets a different id.
std::string uuid_text(int n) { return fmt::format("6f1c2d3e-0000-4000-8000-{:012}", n); }

template <typename Element> std::string json_array(Element element) {
    std::string text = "[";
    for (int n = 0; n < kRecords; ++n) {
        if (n > 0) text += ",";
        text += element(n);
    }
    return text + "]";
}

std::string friend_json(int n) {
    return fmt::format(
        R"({{"user_id":"{}","nickname":"Friend {}","since":"2026-01-02T03:04:05Z"}})", uuid_text(n),
        n);
}

// Uses a null nickname and a time with a fraction and an offset, forms that the friend record does
// not have.
std::string request_json(int n) {
    return fmt::format(
        R"({{"user_id":"{}","nickname":null,"created_at":"2026-01-02T03:04:05.123+02:00"}})",
        uuid_text(n));
}

std::string transfer_json(int n) {
    // The numbered placeholders let one UUID fill all four id fields; doubled braces come out as
    // single ones.
    return fmt::format(
        R"({{"id":"{0}","subject_kind":"area","area_id":"{0}","from_user_id":"{0}",)"
        R"("to_user_id":"{0}","status":"pending","created_at":"2026-01-02T03:04:05Z",)"
        R"("expires_at":"2026-02-02T03:04:05Z","subject_name":"The Old Keep {1}",)"
        R"("from_nickname":"Giver","to_nickname":null}})",
        uuid_text(n), n);
}

template <typename T> void read_list(benchmark::State& bench, const std::string& text) {
    for (auto _ : bench) {
        auto value = map::parse_answer(text);
        if (!value) std::abort();
        auto records = map::map_from_value<std::vector<T>>(*value);
        // The count check keeps a reader that drops records from passing as a fast one.
        if (!records || records->size() != kRecords) std::abort();
        benchmark::DoNotOptimize(records);
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * text.size()));
}

void bm_cloud_records_friends(benchmark::State& bench) {
    read_list<cloud_api::FriendView>(bench, json_array(friend_json));
}
BENCHMARK(bm_cloud_records_friends)->Unit(benchmark::kMicrosecond);

void bm_cloud_records_transfers(benchmark::State& bench) {
    read_list<cloud_api::TransferView>(bench, json_array(transfer_json));
}
BENCHMARK(bm_cloud_records_transfers)->Unit(benchmark::kMicrosecond);

void bm_cloud_records_friend_requests(benchmark::State& bench) {
    const std::string text = json_array(request_json);
    for (auto _ : bench) {
        auto value = map::parse_answer(text);
        if (!value) std::abort();
        // The reader may consume the value, which is harmless here since every round parses a new
        // one.
        auto records = cloud_api::json_value_read_friend_request_views(std::move(*value));
        if (!records || records->size() != kRecords) std::abort();
        benchmark::DoNotOptimize(records);
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * text.size()));
}
BENCHMARK(bm_cloud_records_friend_requests)->Unit(benchmark::kMicrosecond);

} // namespace
