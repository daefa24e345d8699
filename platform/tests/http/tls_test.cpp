/*
 * Serves one HTTPS connection on the loopback address with a certificate that signs itself, and
 * checks that the client refuses it. Server and client run as two coroutines on a single
 * io_context, so neither moves until the test drives that context. The fetch leaves its outcome in
 * an optional owned by the test, and that optional being filled is the signal to stop.
 */
#include "http/client.hpp"
#include "testing/matchers.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>
#include <optional>
#include <string>

namespace tarvex_platform::http {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using asio::ip::tcp;
using tarvex_testing::HasError;

// An hour far outlasts the ten seconds the test may wait, so expiry can't be what the client
// objects to.
constexpr long kValiditySeconds = 3600;

struct Pem {
    std::string certificate;
    std::string private_key;
};

// The BIO owns the bytes that data points to, so they are copied out by length before the BIO is
// freed.
std::string bio_text(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

// A certificate for 127.0.0.1 that is right in every way except that nobody vouches for it.
Pem self_signed_certificate() {
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"),
                                                                  EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    X509* cert = certificate.get();
    // Versions count from zero, so 2 means X.509 v3, the version that allows the extension added
    // below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), kValiditySeconds);
    X509_set_pubkey(cert, key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // The client connects by address, so the address needs an IP entry here. Without it a name
    // mismatch could cause the refusal and hide whether trust was checked.
    X509_EXTENSION* alt_name =
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(cert, alt_name, -1);
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(alt_name);
    // The signature covers the fields set above, so signing comes last.
    X509_sign(cert, key.get(), EVP_sha256());

    const std::unique_ptr<BIO, decltype(&BIO_free)> cert_bio(BIO_new(BIO_s_mem()), BIO_free);
    const std::unique_ptr<BIO, decltype(&BIO_free)> key_bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(cert_bio.get(), cert);
    PEM_write_bio_PrivateKey(key_bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return Pem{bio_text(cert_bio.get()), bio_text(key_bio.get())};
}

// Answers 200 to whoever completes the handshake, so a client that skipped verification would
// get an answer instead of an error.
asio::awaitable<void> serve_once(tcp::acceptor* acceptor, asio::ssl::context* tls) {
    // Errors come back as values, so a client that breaks off the handshake ends the coroutine
    // quietly instead of by an exception.
    constexpr auto kAsTuple = asio::as_tuple(asio::use_awaitable);
    auto [accept_error, socket] = co_await acceptor->async_accept(kAsTuple);
    if (accept_error) co_return;
    asio::ssl::stream<tcp::socket> stream(std::move(socket), *tls);
    auto [handshake_error] =
        co_await stream.async_handshake(asio::ssl::stream_base::server, kAsTuple);
    if (handshake_error) co_return;
    constexpr std::string_view kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    co_await asio::async_write(stream, asio::buffer(kAnswer), kAsTuple);
}

// The client and the URL are taken by value because the coroutine runs after the call that made it
// has returned. The target of out must outlive the coroutine.
asio::awaitable<void> fetch(HttpClient client, std::string url,
                            std::optional<Result<Response>>* out) {
    // Named, not a temporary: g++ 12 may destroy temporaries of a co_await operand twice.
    Request request{.url = std::move(url)};
    out->emplace(co_await async_send(std::move(client), std::move(request)));
}

TEST(HttpClientTls, RefusesACertificateNobodyVouchesFor) {
    const Pem pem = self_signed_certificate();
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_server);
    tls.use_certificate_chain(asio::buffer(pem.certificate));
    tls.use_private_key(asio::buffer(pem.private_key), asio::ssl::context::pem);
    // Port 0 lets the system pick a free port, which the URL below reads back. The acceptor
    // listens from here on, so a client may connect before the accept has started.
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    asio::co_spawn(io, serve_once(&acceptor, &tls), asio::detached);
    auto client = HttpClient::create();
    ASSERT_TRUE(client.has_value());
    std::optional<Result<Response>> response;

    const std::string url =
        "https://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/";
    asio::co_spawn(io, fetch(*client, url, &response), asio::detached);

    // The optional is filled by a failure as well as by an answer, so this shows just that the
    // fetch ended in time.
    ASSERT_TRUE(tarvex_testing::run_until(io, 10s, [&] { return response.has_value(); }));
    EXPECT_THAT(*response, HasError("certificate"));
}

} // namespace
} // namespace tarvex_platform::http
