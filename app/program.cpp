#include "app/program.h"

#include <QApplication>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "app/accessibility/accessibility.h"
#include "app/desktop/platform.h"
#include "app/desktop/programicon.h"
#include "app/desktop/translations.h"
#include "app/mediasession.h"
#include "app/mpris/mprisservice.h"
#include "app/runtimeerrorrelay.h"
#include "text/codepage.h"
#include "text/runtimeerror.h"
#include "ui/gbk.h"
#include "ui/shelltexts.h"

namespace qingyou {

namespace {

// Set by the menu entry's launcher when the site at the program's address
// must not be used (another user serves it, say): why, in UTF-8.
constexpr const char* kSiteRefusedVariable = "QINGYOU_SITE_REFUSED";

// The launcher's reason, taken out of the environment so that nothing the
// program starts inherits it; a fixed text when it is empty or not valid
// UTF-8 (or has characters GBK lacks); nullopt when the variable is unset.
std::optional<Text> TakeSiteRefusal() {
  if (!qEnvironmentVariableIsSet(kSiteRefusedVariable)) return std::nullopt;
  const QByteArray reason = qgetenv(kSiteRefusedVariable);
  qunsetenv(kSiteRefusedVariable);
  const Text text = Utf8ToGbk(std::string_view(reason.constData(), std::size_t(reason.size())));
  return text.empty() ? SiteRefusedMessage() : text;
}

}  // namespace

int RunProgram(int& argc, char** argv, const std::function<void(Shell&)>& started,
               ShellOptions options) {
  PreferXcbPlatform(argc, argv);
  QApplication app(argc, argv);
  LoadQtTranslations(app);
  InstallAccessibility();
  SetProgramWindowIcon();
  QApplication::setDesktopFileName(QString::fromUtf8(kDesktopFileName));
  InstallRuntimeErrorBox();
  // Ends the program, before any window (or search) can reach the site.
  if (const std::optional<Text> refusal = TakeSiteRefusal()) RaiseRuntimeError(0, *refusal);

  Shell shell(std::move(options));
  if (!shell.OpenWindow(WindowId::Main)) {
    RaiseRuntimeError(0, MainWindowFailedMessage());
  }
  // The desktop's media keys and now-playing panel; without a session bus
  // the program runs as it would anyway.
  std::unique_ptr<MprisService> mpris;
  MediaSession media(shell, [&mpris](const NowPlaying& now) {
    if (mpris) mpris->Show(now);
  });
  mpris = std::make_unique<MprisService>(
      media, MprisService::Names{ToQString(ProgramName()), QString::fromUtf8(kDesktopFileName)});
  mpris->Show(media.Now());
  if (started) started(shell);
  const int status = shell.Run();
  // Off the bus before the windows go.
  mpris.reset();
  return status;
}

}  // namespace qingyou
