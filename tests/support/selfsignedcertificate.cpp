#include "tests/support/selfsignedcertificate.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace qingyou::testing {

SelfSignedCertificate::SelfSignedCertificate() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qingyou-tls-XXXXXX").string();
  // On failure directory_ stays empty, so made_ stays false and the destructor deletes nothing.
  if (mkdtemp(pattern.data()) == nullptr) return;
  directory_ = pattern;
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key() + "' -out '" + certificate() + "' >/dev/null 2>&1";
  made_ = std::system(command.c_str()) == 0 && std::filesystem::exists(certificate());
}

SelfSignedCertificate::~SelfSignedCertificate() {
  std::error_code ignored;
  if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
}

}  // namespace qingyou::testing
