/*
 * Starts the bundled site, then the sound monitor, then the program pointed at the site's origin,
 * and stops at the first failure after a message on standard error.
 */
#include "tests/e2e/toolsession.h"

#include <QTest>
#include <cstdio>
#include <utility>

#include "text/codepage.h"

namespace qingyou::testing {

bool ToolSession::Start(ProgramOptions options) {
  if (!site_.Start(QStringLiteral(QINGYOU_SITE_PROGRAM))) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(site_.Error()));
    return false;
  }
  if (!monitor_.Start()) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(monitor_.Error()));
    return false;
  }
  // The site's origin is known only after it has started, and it is stored in GBK.
  options.site = SongSite{Utf8ToGbk(site_.Origin().toStdString())};
  program_ = std::make_unique<Program>(std::move(options));
  if (!program_->Windows().OpenMain() || !QTest::qWaitForWindowExposed(program_->Main())) {
    std::fprintf(stderr, "the main window did not come up\n");
    return false;
  }
  return true;
}

}  // namespace qingyou::testing
