#include "app/program.h"

#include <QApplication>
#include <utility>

#include "app/accessibility.h"
#include "app/messageboxes.h"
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
  if (started) started(shell);
  return shell.Run();
}

}  // namespace qingyou
