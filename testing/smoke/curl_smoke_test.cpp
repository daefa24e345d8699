/*
 * Checks that the linked libcurl starts, accepts an https address, is recent enough and uses
 * OpenSSL for TLS, without performing a transfer.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(CurlSmoke, InitialisesAndUsesOpenSsl) {
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
    CURL* handle = curl_easy_init();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_URL, "https://127.0.0.1/"), CURLE_OK);
    curl_easy_cleanup(handle);

    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    ASSERT_NE(info, nullptr);
    // Debian 12's release, the oldest this project is built against.
    constexpr unsigned kOldestSupported = 0x075800;
    // libcurl packs its version one byte per part, so 0x075800 is 7.88.0 and a plain comparison
    // orders releases.
    EXPECT_GE(info->version_num, kOldestSupported);
    EXPECT_NE(info->features & CURL_VERSION_SSL, 0);
    ASSERT_NE(info->ssl_version, nullptr);
    EXPECT_NE(std::string_view(info->ssl_version).find("OpenSSL"), std::string_view::npos);
    curl_global_cleanup();
}

} // namespace
