#pragma once

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "player/strip/browserstrip.h"
#include "player/strip/stripmodule.h"

class QOpenGLContext;

namespace qingyou {

// The browser strips' engine as the program holds it: the web-engine module,
// loaded when the first strip is made or warmed (starting the program and
// searching never pay for the engine), the OpenGL context the engine shares
// with the windows, the engine's side of the strips (their shared profile)
// and the one ready strip made ahead. The program has one, its player's;
// tests make their own.
//
// Deleting it deletes its ready strip and the engine's side of the strips, and
// with that any strip it made that is still there. The OpenGL context it
// made goes with it unless the engine has started: the engine cannot be
// stopped inside a process and draws through that context until the
// process ends.
class StripEngine {
 public:
  StripEngine();
  ~StripEngine();
  StripEngine(const StripEngine&) = delete;
  StripEngine& operator=(const StripEngine&) = delete;

  // A strip owned by `parent`: the ready strip, if one was made ahead (shown with
  // its new window), else a new one; nullptr when the module cannot be
  // loaded or the strip cannot be made. The engine needs an OpenGL context
  // shared with the windows: unless the application already has one, the
  // first call makes it. Without OpenGL on the display (no context can be
  // made, or the application's is unusable) it gives nullptr and loads no
  // engine. Where the engine's sandbox would refuse to start
  // (EngineSandboxRefuses) it loads nothing and raises the fatal run-time
  // error saying why, instead of letting the engine end the process without
  // a word.
  [[nodiscard]] BrowserStrip* Create(QWidget* parent);

  // One step of starting the engine ahead of the next strip, so that making
  // it costs what making a second one does: the OpenGL context, then the
  // module, then one ready strip (never shown, nothing loaded, its renderer
  // process started) that the next Create hands out. Says whether another
  // step is left, so that the caller can give the event loop a turn in
  // between. False also when the engine cannot start (no OpenGL, no module,
  // a sandbox that would refuse); nothing is warmed then.
  bool WarmStep();

  // Whether a ready strip is ready for the next Create.
  [[nodiscard]] bool HasReadyStrip() const { return !ready_.isNull(); }

 private:
  [[nodiscard]] bool EnsureSharedContext();
  [[nodiscard]] const WebStripModule* Module();
  [[nodiscard]] WebEngineStrips* Strips();

  std::unique_ptr<QOpenGLContext> context_;  // when this engine made it
  PrivateModule<WebStripModule> module_;
  bool moduleAsked_ = false;
  std::unique_ptr<WebEngineStrips> strips_;
  QPointer<BrowserStrip> ready_;
};

// QTWEBENGINE_CHROMIUM_FLAGS as the program gives it to the engine, from the
// user's own `userFlags` (empty when unset): the program's switches first,
// so that the user's, coming after, win where they name the same switch (the
// engine takes the last of a name), and the program's items of a list switch
// (--disable-features, --disable-blink-features) joined into the user's last
// one. A switch of the program's already among the user's is not repeated.
[[nodiscard]] QByteArray EngineFlags(const QByteArray& userFlags);

// Whether the engine's sandbox would refuse to start, which ends the whole
// process as the engine loads: `effectiveUid` is root's (0) and the user has
// turned the sandbox off neither by setting QTWEBENGINE_DISABLE_SANDBOX (to
// anything) nor by a --no-sandbox among `switches` (the program's arguments
// and QTWEBENGINE_CHROMIUM_FLAGS, split at spaces, as the engine reads them;
// one or two leading dashes, a value after '=' ignored).
[[nodiscard]] bool EngineSandboxRefuses(unsigned effectiveUid, bool disableSandboxSet,
                                        const QStringList& switches);

// Optional, before the QApplication is constructed: has the application make
// the shared OpenGL context as it starts, for a program that shows a strip
// at once anyway. Others leave it to the first strip and start without that
// cost. Pulls in no part of the engine itself.
void PrepareBrowserStrip();

}  // namespace qingyou
