#include "app/strip/browserstrip.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSurfaceFormat>
#include <QtGlobal>
#include <memory>

#include <unistd.h>

#include "app/strip/stripmodule.h"
#include "text/codepage.h"
#include "text/runtimeerror.h"

// Makes `context` the one every OpenGL context made afterwards shares with;
// the application does the same when asked for shared contexts before it is
// made. Qt6Gui exports it, but only a private header declares it, and Debian
// ships no private headers: this one line is all the loader needs of them.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace qingyou {

namespace {

// The program finds the module in its private library directory, at a place
// relative to its own that is fixed at build time: the build tree lays the
// two out as an installed tree does, so one rule serves both and neither
// needs LD_LIBRARY_PATH. Tests and tools, built elsewhere in the build tree,
// link a loader that also knows where the module was built.
QStringList ModuleCandidates() {
  QStringList candidates;
  if (QCoreApplication::instance() != nullptr) {
    candidates << QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                                      .filePath(QString::fromUtf8(QINGYOU_STRIP_MODULE_FROM_BINDIR
                                                                  "/" QINGYOU_STRIP_MODULE_NAME)));
  }
#ifdef QINGYOU_STRIP_MODULE_BUILD_PATH
  candidates << QString::fromUtf8(QINGYOU_STRIP_MODULE_BUILD_PATH);
#endif
  return candidates;
}

// The engine reads its switches from the environment as it starts, which is
// with the first strip. With its default sound buffers (1024 frames) a page's
// first sample reached the sink some 47 ms after the page started playing;
// with 512 frames some 22 ms. Switches the user set come after this one, and
// the last of a name wins.
void AskForShortSoundBuffers() {
  static constexpr char kName[] = "QTWEBENGINE_CHROMIUM_FLAGS";
  QByteArray flags = "--audio-buffer-size=512";
  const QByteArray user = qgetenv(kName);
  if (!user.isEmpty()) flags += ' ' + user;
  qputenv(kName, flags);
}

// The module stays loaded for the rest of the process: strips made from it
// may live until the very end, and the engine cannot be started twice.
CreateWebStripFunction LoadFactory() {
  static CreateWebStripFunction factory = nullptr;
  if (factory != nullptr) return factory;
  AskForShortSoundBuffers();
  for (const QString& path : ModuleCandidates()) {
    if (!QFileInfo::exists(path)) continue;
    QLibrary module(path);
    if (!module.load()) {
      qInfo("browser strip: cannot load %s: %s", qUtf8Printable(path),
            qUtf8Printable(module.errorString()));
      continue;
    }
    factory = reinterpret_cast<CreateWebStripFunction>(module.resolve(kCreateWebStripSymbol));
    if (factory != nullptr) return factory;
    qWarning("browser strip: %s has no %s", qUtf8Printable(path), kCreateWebStripSymbol);
  }
  return nullptr;
}

// The engine draws through OpenGL contexts shared with the windows' own and
// crashes as it starts when there is no context to share with. Asking the
// application for one costs every start as much as the window itself, so
// the first strip makes it instead, before the module is loaded (the engine
// looks for it as it loads). It is never deleted: the engine may use it until
// the process ends, and deleting it once the application is gone would reach
// into a platform that no longer exists.
bool EnsureSharedContext() {
  if (const QOpenGLContext* shared = QOpenGLContext::globalShareContext()) {
    // One the application made when it was asked for shared contexts; it is
    // unusable when the display has no OpenGL.
    if (shared->isValid()) return true;
    qWarning("browser strip: the shared OpenGL context is not usable; the engine cannot start");
    return false;
  }
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(QSurfaceFormat::defaultFormat());
  if (!context->create()) {
    qWarning("browser strip: cannot create an OpenGL context; the engine cannot start");
    return false;
  }
  qt_gl_set_global_share_context(context.release());
  return true;
}

// EngineSandboxRefuses for this process, as the engine would see it.
bool SandboxRefusesHere() {
  QStringList switches = QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))
                             .split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (QCoreApplication::instance() != nullptr) switches += QCoreApplication::arguments();
  return EngineSandboxRefuses(static_cast<unsigned>(::geteuid()),
                              qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), switches);
}

// Made by WarmBrowserStrip, parentless and hidden, until a window takes it.
QPointer<BrowserStrip>& Spare() {
  static QPointer<BrowserStrip> spare;
  return spare;
}

}  // namespace

BrowserStrip* CreateBrowserStrip(QWidget* parent) {
  if (BrowserStrip* spare = Spare().data()) {
    Spare().clear();
    spare->setParent(parent);
    // Taken out of its hiding: it shows with its new window.
    spare->setVisible(true);
    return spare;
  }
  // Started as root (from the menu, say), the engine would print one line
  // that nobody sees and end the program. Say it where the user looks.
  if (SandboxRefusesHere()) {
    RaiseRuntimeError(0, Utf8ToGbk("网页引擎的沙箱不能在 root 用户下运行，播放窗口无法打开。"
                                   "请以普通用户身份运行本程序。"));
  }
  // Without a context to share the engine would crash as it starts; no strip
  // is better than no program.
  if (!EnsureSharedContext()) return nullptr;
  const CreateWebStripFunction factory = LoadFactory();
  return factory != nullptr ? factory(parent) : nullptr;
}

bool WarmBrowserStrip() {
  if (!Spare().isNull() || SandboxRefusesHere()) return false;
  // One step per call: the context, then the module, then the spare.
  if (QOpenGLContext::globalShareContext() == nullptr) return EnsureSharedContext();
  // One the application prepared may be unusable (no OpenGL on the display):
  // then the engine would crash as it starts, so it is not even loaded.
  if (!EnsureSharedContext()) return false;
  static bool moduleTried = false;
  if (!moduleTried) {
    moduleTried = true;
    return LoadFactory() != nullptr;
  }
  const CreateWebStripFunction factory = LoadFactory();
  if (factory == nullptr || !EnsureSharedContext()) return false;
  if (BrowserStrip* spare = factory(nullptr)) {
    spare->hide();
    Spare() = spare;
  }
  return false;
}

void ReleaseSpareBrowserStrip() {
  delete Spare().data();
  Spare().clear();
}

bool EngineSandboxRefuses(unsigned effectiveUid, bool disableSandboxSet,
                          const QStringList& switches) {
  if (effectiveUid != 0 || disableSandboxSet) return false;
  for (const QString& word : switches) {
    QStringView name(word);
    if (name.startsWith(QLatin1String("--"))) {
      name = name.mid(2);
    } else if (name.startsWith(QLatin1Char('-'))) {
      name = name.mid(1);
    } else {
      continue;
    }
    if (name.left(name.indexOf(QLatin1Char('='))) == QLatin1String("no-sandbox")) return false;
  }
  return true;
}

void PrepareBrowserStrip() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace qingyou
