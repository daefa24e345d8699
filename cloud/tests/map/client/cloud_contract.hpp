#pragma once

#include "cloud_api/contract_server.hpp"

#include <optional>
#include <string>

namespace tarvex_cloud::map::client::testing {

using tarvex_cloud::cloud_api::testing::envelope;

/// The contract server of the map API: every request carries the bearer credential, and
/// says its content is JSON on every method but DELETE.
class CloudContract {
public:
    explicit CloudContract(std::string token = "secret-token")
        : authorization_("Bearer " + std::move(token)),
          contract_(cloud_api::JsonContentType::AllButDelete) {}

    [[nodiscard]] std::string base_url() const { return contract_.base_url(); }
    tarvex_testing::HttpServer& server() { return contract_.server(); }

    void expect(std::string method, std::string path, std::optional<std::string> body,
                tarvex_testing::HttpReply reply) {
        contract_.expect({.method = std::move(method),
                          .target = std::move(path),
                          .body = std::move(body),
                          .authorization = authorization_,
                          .reply = std::move(reply)});
    }

    [[nodiscard]] std::vector<std::string> faults() const { return contract_.faults(); }
    [[nodiscard]] std::size_t requests() const { return contract_.requests(); }

private:
    std::string authorization_;
    cloud_api::testing::ContractServer contract_;
};

} // namespace tarvex_cloud::map::client::testing
