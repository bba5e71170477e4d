#include "player/strip/stripengine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QOpenGLContext>
#include <QString>
#include <QSurfaceFormat>
#include <QtGlobal>

#include <unistd.h>

#include "text/runtimeerror.h"
#include "ui/shelltexts.h"

// Makes `context` the one every OpenGL context made afterwards shares with;
// the application does the same when asked for shared contexts before it is
// made. Qt6Gui exports it, but only a private header declares it, and Debian
// ships no private headers: this one line is all the engine owner needs of
// them.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace qingyou {

namespace {

// The program finds the module in its private library directory, at a place
// relative to its own that is fixed at build time: the build tree lays the
// two out as an installed tree does, so one rule serves both and neither
// needs LD_LIBRARY_PATH. Tests and tools, built elsewhere in the build tree,
// link an engine that also knows where the module was built.
PrivateModuleInfo StripModuleInfo() {
  return MakePrivateModuleInfo<WebStripModule>(
      "browser strip", kWebStripModuleSymbol, QINGYOU_STRIP_MODULE_FROM_BINDIR,
      QINGYOU_STRIP_MODULE_NAME, QINGYOU_STRIP_MODULE_BUILD_PATH);
}

// The engine reads its environment as it starts, which is with the first
// strip. Settings the user made stand.
void PrepareEngineEnvironment() {
  static constexpr char kFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";
  qputenv(kFlags, EngineFlags(qgetenv(kFlags)));
  for (const char* name : {
           // The engine's drawing would keep compiled shaders in the user's
           // cache directory; the program keeps nothing between runs.
           "QT_DISABLE_SHADER_DISK_CACHE",
           // On Linux the engine gives assistive technology the page's own
           // tree only when asked; with it a screen reader reads what the
           // player page shows.
           "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY",
       }) {
    if (!qEnvironmentVariableIsSet(name)) qputenv(name, QByteArrayLiteral("1"));
  }
}

// EngineSandboxRefuses for this process, as the engine would see it.
bool SandboxRefusesHere() {
  QStringList switches = QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))
                             .split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (QCoreApplication::instance() != nullptr) switches += QCoreApplication::arguments();
  return EngineSandboxRefuses(static_cast<unsigned>(::geteuid()),
                              qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), switches);
}

}  // namespace

QByteArray EngineFlags(const QByteArray& userFlags) {
  static constexpr const char* kSwitches[] = {
      // WebRTC cannot be switched off, and its STUN and TURN traffic passes
      // no request filter: without UDP it reaches no host by itself.
      "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
      // The engine sizes what an off-the-record page may store (in the
      // program's memory) from the machine's memory, 1.5 GB on 24 GB; as a
      // low-end device it allows about 33 MB. A player page stores nothing.
      "--enable-low-end-device-mode",
  };
  // Lists the engine keeps only the last of; the program's items join the
  // user's last list.
  static constexpr struct {
    const char* prefix;
    const char* item;
  } kListItems[] = {
      // The engine would offer each page's media to the desktop's media panel
      // and keys as a player of its own, named after the page's address; the
      // program is that player (MediaSession), once.
      {"--disable-features=", "HardwareMediaKeyHandling"},
      // WebTransport reaches any host over QUIC, past the request filter.
      {"--disable-blink-features=", "WebTransport"},
  };

  QByteArrayList flags;
  for (const char* program : kSwitches) {
    if (!userFlags.contains(program)) flags.append(program);
  }
  QByteArray user = userFlags;
  for (const auto& [prefix, item] : kListItems) {
    const QByteArray name(prefix);
    const qsizetype found = user.lastIndexOf(name);
    if (found < 0) {
      flags.append(name + item);
      continue;
    }
    const qsizetype list = found + name.size();
    const qsizetype end = user.indexOf(' ', list);
    const QByteArray items = user.mid(list, end < 0 ? -1 : end - list);
    if (!items.split(',').contains(item)) {
      user.insert(list, items.isEmpty() ? QByteArray(item) : item + QByteArray(","));
    }
  }
  if (!user.isEmpty()) flags.append(user);
  return flags.join(' ');
}

StripEngine::StripEngine() : module_(StripModuleInfo()) {}

StripEngine::~StripEngine() {
  // The engine must not outlive the application with a page still open.
  delete ready_.data();
  strips_.reset();
  if (context_ == nullptr) return;
  if (moduleAsked_ && module_.Get() != nullptr) {
    // The engine, once loaded, keeps drawing through it until the process
    // ends; deleting it after the application would reach into a platform
    // that no longer exists.
    (void)context_.release();
  } else {
    qt_gl_set_global_share_context(nullptr);
  }
}

// The engine draws through OpenGL contexts shared with the windows' own and
// crashes as it starts when there is no context to share with. Asking the
// application for one costs every start as much as the window itself, so
// the first strip makes it instead, before the module is loaded (the engine
// looks for it as it loads).
bool StripEngine::EnsureSharedContext() {
  if (const QOpenGLContext* shared = QOpenGLContext::globalShareContext()) {
    // Ours, one another engine of the process made, or one the application
    // made when it was asked for shared contexts; unusable when the display
    // has no OpenGL.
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
  context_ = std::move(context);
  qt_gl_set_global_share_context(context_.get());
  return true;
}

const WebStripModule* StripEngine::Module() {
  if (!moduleAsked_) {
    moduleAsked_ = true;
    PrepareEngineEnvironment();
  }
  return module_.Get();
}

WebEngineStrips* StripEngine::Strips() {
  if (strips_ == nullptr) {
    const WebStripModule* module = Module();
    if (module == nullptr) return nullptr;
    strips_.reset(module->start());
  }
  return strips_.get();
}

BrowserStrip* StripEngine::Create(QWidget* parent) {
  if (BrowserStrip* ready = ready_.data()) {
    ready_.clear();
    ready->setParent(parent);
    // Taken out of its hiding: it shows with its new window.
    ready->setVisible(true);
    return ready;
  }
  // Started as root (from the menu, say), the engine would print one line
  // that nobody sees and end the program. Say it where the user looks.
  if (SandboxRefusesHere()) {
    RaiseRuntimeError(0, EngineRefusesRootMessage());
  }
  // Without a context to share the engine would crash as it starts; no strip
  // is better than no program.
  if (!EnsureSharedContext()) return nullptr;
  WebEngineStrips* strips = Strips();
  return strips != nullptr ? strips->Make(parent, StripUse::Shown) : nullptr;
}

bool StripEngine::WarmStep() {
  if (!ready_.isNull() || SandboxRefusesHere()) return false;
  // One step per call: the context, then the module, then the ready strip.
  if (QOpenGLContext::globalShareContext() == nullptr) return EnsureSharedContext();
  // One the application prepared may be unusable (no OpenGL on the display):
  // then the engine would crash as it starts, so it is not even loaded.
  if (!EnsureSharedContext()) return false;
  if (!moduleAsked_) return Module() != nullptr;
  WebEngineStrips* strips = Strips();
  if (strips == nullptr) return false;
  if (BrowserStrip* ready = strips->Make(nullptr, StripUse::Ahead)) {
    ready->hide();
    ready_ = ready;
  }
  return false;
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
