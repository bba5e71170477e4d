#pragma once

#include <filesystem>
#include <string>

namespace qingyou::testing {

// A certificate for 127.0.0.1 signed by nobody, made fresh (by openssl) in a
// temporary directory that goes with it.
class SelfSignedCertificate {
 public:
  SelfSignedCertificate();
  SelfSignedCertificate(const SelfSignedCertificate&) = delete;
  SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;
  ~SelfSignedCertificate();

  // Whether the certificate and its key were made.
  [[nodiscard]] bool made() const { return made_; }
  [[nodiscard]] std::string certificate() const { return (directory_ / "cert.pem").string(); }
  [[nodiscard]] std::string key() const { return (directory_ / "key.pem").string(); }

 private:
  std::filesystem::path directory_;
  bool made_ = false;
};

}  // namespace qingyou::testing
