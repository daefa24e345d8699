#pragma once

#include "build/build_info.hpp"
#include "cloud_api/cloud_api_client.hpp"
#include "testing/http_server.hpp"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_cloud::cloud_api::testing {

/// `json` as the service's success body.
inline std::string envelope(std::string_view json) {
    return "{\"data\":" + std::string(json) + "}";
}

/// The loopback HTTP server as a contract server of the cloud service: each request must be
/// the next one expected, with its method, its target (path and query as sent), its exact
/// compact body or none, its authorization or none, the content type the client's rule asks
/// for and the program's version header; it then gets that expectation's reply. A request that
/// breaks the contract gets 599 and its fault is kept for the test to show.
class ContractServer {
public:
    struct Expected {
        std::string method;
        std::string target;
        std::optional<std::string> body = std::nullopt;
        /// The whole "authorization" value, or none when the request must carry none.
        std::optional<std::string> authorization = std::nullopt;
        tarvex_testing::HttpReply reply = {};
    };

    explicit ContractServer(JsonContentType content_type = JsonContentType::WithBody)
        : content_type_(content_type) {
        server_.fallback("/", [this](const tarvex_testing::RecordedRequest& request) {
            return answer(request);
        });
    }

    [[nodiscard]] std::string base_url() const { return server_.url("/"); }
    tarvex_testing::HttpServer& server() { return server_; }

    void expect(Expected expected) {
        const std::lock_guard lock(mutex_);
        expected_.push_back(std::move(expected));
    }

    /// The faults seen so far, and one for every expected request that never came.
    [[nodiscard]] std::vector<std::string> faults() const {
        const std::lock_guard lock(mutex_);
        std::vector<std::string> all = faults_;
        for (const Expected& missing : expected_) {
            all.push_back("never came: " + missing.method + " " + missing.target);
        }
        return all;
    }

    [[nodiscard]] std::size_t requests() const { return server_.requests().size(); }

private:
    bool wants_json(const tarvex_testing::RecordedRequest& request, const Expected& next) const {
        switch (content_type_) {
        case JsonContentType::WithBody:
            return next.body.has_value();
        case JsonContentType::AllButDelete:
            return request.method != "DELETE";
        }
        return false;
    }

    tarvex_testing::HttpReply answer(const tarvex_testing::RecordedRequest& request) {
        const std::lock_guard lock(mutex_);
        const std::string seen = request.method + " " + request.target;
        if (expected_.empty()) return fault("unexpected " + seen);
        Expected next = std::move(expected_.front());
        expected_.pop_front();
        if (request.method != next.method || request.target != next.target) {
            return fault("expected " + next.method + " " + next.target + ", got " + seen);
        }
        const auto authorization = request.header("authorization");
        if (authorization.has_value() != next.authorization.has_value() ||
            (authorization && *authorization != *next.authorization)) {
            return fault(seen + ": wrong authorization");
        }
        if (request.header("x-tarvex-client-version") != tarvex_records::build::version()) {
            return fault(seen + ": wrong version header");
        }
        const auto content_type = request.header("content-type");
        if (wants_json(request, next) ? content_type != "application/json"
                                      : content_type.has_value()) {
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

    JsonContentType content_type_;
    mutable std::mutex mutex_;
    std::deque<Expected> expected_;
    std::vector<std::string> faults_;
    tarvex_testing::HttpServer server_;
};

} // namespace tarvex_cloud::cloud_api::testing
