#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "search/fetchpage.h"
#include "tests/search/fetchtestsupport.h"
#include "tests/support/selfsignedcertificate.h"

namespace qingyou {
namespace {

using namespace std::chrono_literals;
using testing::SelfSignedCertificate;
using testing::TestLimits;

class TlsServer {
 public:
  explicit TlsServer(const SelfSignedCertificate& certificate)
      : server_(certificate.certificate().c_str(), certificate.key().c_str()) {
    // The handler runs on the server thread, so the count is atomic.
    server_.Get("/secure", [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      response.set_content("secure page", "text/html");
    });
    // Binding before the thread starts makes port_ known when the constructor returns;
    // listen_after_bind then serves on that socket.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;
  ~TlsServer() {
    // stop() comes first, because join would otherwise wait on a listen loop that never returns.
    server_.stop();
    thread_.join();
  }
  // port_ > 0 rules out a failed bind, which leaves it at or below zero.
  [[nodiscard]] bool valid() const { return server_.is_valid() && port_ > 0; }
  [[nodiscard]] std::string Url() const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/secure";
  }
  [[nodiscard]] int requests() const { return requests_.load(); }

 private:
  httplib::SSLServer server_;
  int port_ = -1;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

using FetchPageTls = testing::ProxylessTest;

TEST_F(FetchPageTls, SelfSignedCertificateIsRefusedAndNothingIsRequested) {
  const SelfSignedCertificate certificate;
  ASSERT_TRUE(certificate.made());
  TlsServer server(certificate);
  ASSERT_TRUE(server.valid());
  const FetchResult result = FetchPageWithEnd(Text::FromBytes(server.Url()), TestLimits());
  EXPECT_EQ(result.end, FetchEnd::TlsFailed);
  EXPECT_TRUE(result.body.empty());
  // Zero requests: the handshake failed before any HTTP request reached the handler.
  EXPECT_EQ(server.requests(), 0);
}

// The same server once its certificate is trusted: the refusal above comes
// from the certificate check, not from a TLS set-up that never works.
TEST_F(FetchPageTls, SameServerIsFetchedOnceItsCertificateIsTrusted) {
  const SelfSignedCertificate certificate;
  ASSERT_TRUE(certificate.made());
  TlsServer server(certificate);
  ASSERT_TRUE(server.valid());
  FetchOptions options = TestLimits();
  // Trusting the very certificate that the server presents turns the same setup into a successful
  // fetch.
  options.caFile = certificate.certificate();
  const FetchResult result = FetchPageWithEnd(Text::FromBytes(server.Url()), options);
  EXPECT_EQ(result.end, FetchEnd::Complete);
  EXPECT_EQ(std::string(result.body.view()), "secure page");
  EXPECT_EQ(server.requests(), 1);
}

}  // namespace
}  // namespace qingyou
