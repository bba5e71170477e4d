#pragma once

#include <QStringList>
#include <QWidget>

class QUrl;

namespace qingyou {

// The browser strip 超文本浏览框1 of the player windows. Its web engine lives in
// a module of its own that is loaded the first time a strip is made, so that
// starting the program and searching never pay for the engine.
//
// A strip is 256 x 40, disabled (presses over it reach the window it sits in,
// keys never reach the page) and blank until it is given an address; the page
// may play sound without a user gesture and show its own dialogs.
class BrowserStrip : public QWidget {
 public:
  using QWidget::QWidget;
  // Starts a navigation to `url` on every call, also to the address shown.
  // From then on the strip keeps to `url`'s site (scheme, host and port): the
  // page cannot take it, nor any frame in it, anywhere else. An address that
  // is not http or https names no site, and nothing is loaded.
  virtual void SetAddress(const QUrl& url) = 0;
  // The address last set; empty until the first SetAddress.
  [[nodiscard]] virtual QUrl Address() const = 0;
  // Whether the page has made sound in the last moments (the engine keeps it
  // true for a short while after the sound stops).
  [[nodiscard]] virtual bool RecentlyAudible() const = 0;
  // Navigations started and finished (successfully or not) since the strip
  // was made; lets tests and tools watch loads without a signal.
  [[nodiscard]] virtual int LoadsStarted() const = 0;
  [[nodiscard]] virtual int LoadsFinished() const = 0;
};

// Loads the module on first use; nullptr when it cannot be loaded or the
// strip cannot be made. Where the engine's sandbox would refuse to start
// (EngineSandboxRefuses) it loads nothing and raises the fatal run-time error
// saying why, instead of letting the engine end the process without a word. The engine needs an
// OpenGL context shared with the windows: unless the application already has one, the first call
// makes it. Without OpenGL on the display (no context can be made, or the application's is
// unusable) it gives nullptr and loads no engine.
[[nodiscard]] BrowserStrip* CreateBrowserStrip(QWidget* parent);

// Starts the web engine ahead of the next strip, so that making it costs what
// making a second one does: the OpenGL context, the module, and one spare
// strip (page and view on the profile all strips share, its renderer process
// started; never shown, nothing loaded) that the next CreateBrowserStrip
// hands out instead of making one. Where the sandbox would refuse to start
// it warms nothing. The first spare of the process also
// starts the engine's sound output with a silent stream. Each call does one
// of those steps and says whether another is left, so that the caller can
// give the event loop a turn in between. False also when the engine cannot
// start (no OpenGL, no module); nothing is warmed then. Call
// ReleaseSpareBrowserStrip before the application goes.
bool WarmBrowserStrip();

// Deletes the spare strip, if any; the engine must not outlive the
// application with a page still open.
void ReleaseSpareBrowserStrip();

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
