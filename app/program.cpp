#include "app/program.h"

#include <QApplication>
#include <memory>
#include <utility>

#include "app/accessibility.h"
#include "app/gbk.h"
#include "app/mediasession.h"
#include "app/messageboxes.h"
#include "app/mpris/mprisservice.h"
#include "app/platform.h"
#include "app/programicon.h"
#include "app/shelltexts.h"
#include "app/translations.h"
#include "text/codepage.h"
#include "text/runtimeerror.h"

namespace qingyou {

int RunProgram(int& argc, char** argv, const std::function<void(Shell&)>& started,
               ShellOptions options) {
  PreferXcbPlatform(argc, argv);
  QApplication app(argc, argv);
  LoadQtTranslations(app);
  InstallAccessibility();
  SetProgramWindowIcon();
  QApplication::setDesktopFileName(QString::fromUtf8(kDesktopFileName));
  InstallRuntimeErrorBox();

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
