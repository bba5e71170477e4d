#pragma once

#include <QWidget>
#include <functional>

class QString;
class QUrl;
class QVariant;

namespace qingyou {

// The browser strip 超文本浏览框1 of the player windows, as the windows see it.
// StripEngine (player/strip/stripengine.h) makes them; the web engine behind
// them lives in a module of its own.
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
  // Runs `script` on the page in a world of its own: it sees the page's
  // document but not its scripts, which cannot see it either. `done` gets
  // the script's value from the event loop (an invalid QVariant when there
  // is no page or the script failed); it is not called once the strip has
  // gone.
  virtual void RunIsolated(const QString& script, std::function<void(const QVariant&)> done) = 0;
};

}  // namespace qingyou
