#pragma once

#include "build/build_info.hpp"
#include "testing/http_server.hpp"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_cloud::map::client::testing {

/// `json` as the map API's success body.
inline std::string envelope(std::string_view json) {
    return "{\"data\":" + std::string(json) + "}";
}

/// The loopback HTTP server as the map API's contract server: each request must be the next
/// one expected (method, path, exact compact body or none) and carry the authorization, the
/// content type (none on DELETE, JSON otherwise) and the program's version header; it then
/// gets that expectation's reply. A request that breaks the contract gets 599 and its fault
/// is kept for the test to show.
class CloudContract {
public:
    struct Expected {
        std::string method;
        std::string path;
        std::optional<std::string> body;
        tarvex_testing::HttpReply reply;
    };

    explicit CloudContract(std::string token = "secret-token") : token_(std::move(token)) {
        server_.fallback("/", [this](const tarvex_testing::RecordedRequest& request) {
            return answer(request);
        });
    }

    [[nodiscard]] std::string base_url() const { return server_.url("/"); }
    tarvex_testing::HttpServer& server() { return server_; }

    void expect(std::string method, std::string path, std::optional<std::string> body,
                tarvex_testing::HttpReply reply) {
        const std::lock_guard lock(mutex_);
        expected_.push_back(
            {std::move(method), std::move(path), std::move(body), std::move(reply)});
    }

    /// The faults seen so far, and one for every expected request that never came.
    [[nodiscard]] std::vector<std::string> faults() const {
        const std::lock_guard lock(mutex_);
        std::vector<std::string> all = faults_;
        for (const Expected& missing : expected_) {
            all.push_back("never came: " + missing.method + " " + missing.path);
        }
        return all;
    }

    [[nodiscard]] std::size_t requests() const { return server_.requests().size(); }

private:
    tarvex_testing::HttpReply answer(const tarvex_testing::RecordedRequest& request) {
        const std::lock_guard lock(mutex_);
        const std::string seen = request.method + " " + request.path;
        if (expected_.empty()) return fault("unexpected " + seen);
        Expected next = std::move(expected_.front());
        expected_.pop_front();
        if (request.method != next.method || request.path != next.path) {
            return fault("expected " + next.method + " " + next.path + ", got " + seen);
        }
        if (request.header("authorization") != "Bearer " + token_) {
            return fault(seen + ": wrong authorization");
        }
        if (request.header("x-tarvex-client-version") != tarvex_records::build::version()) {
            return fault(seen + ": wrong version header");
        }
        const auto content_type = request.header("content-type");
        if (request.method == "DELETE" ? content_type.has_value()
                                       : content_type != "application/json") {
            return fault(seen + ": wrong content type");
        }
        if (next.body.value_or("") != request.body) {
            return fault(seen + ": body " + request.body + ", expected " + next.body.value_or(""));
        }
        return next.reply;
    }

    tarvex_testing::HttpReply fault(std::string text) {
        faults_.push_back(std::move(text));
        return tarvex_testing::HttpReply{.status = 599, .body = "contract broken"};
    }

    std::string token_;
    mutable std::mutex mutex_;
    std::deque<Expected> expected_;
    std::vector<std::string> faults_;
    tarvex_testing::HttpServer server_;
};

} // namespace tarvex_cloud::map::client::testing
