#pragma once

#include <QPointer>
#include <QUrl>
#include <vector>

#include "app/strip/browserstrip.h"
#include "app/strip/stripmodule.h"

class QWebEngineProfile;
class QWebEngineView;

namespace qingyou {

class ConfinedPage;
class SharedRequestFilter;
class StripRequestFilter;

// The strip as the web-engine module makes it: a QWebEngineView on a page of
// its own, on the off-the-record profile all strips of its WebStrips share,
// so nothing of a page outlives the process and closing the strip ends its
// page. The page is kept on the site of the address last set (see
// ConfinedPage). `startSound`: also open a silent sound stream, so that the
// engine's sound output is up before the first song.
class WebStrip final : public BrowserStrip {
 public:
  WebStrip(QWidget* parent, QWebEngineProfile* profile, SharedRequestFilter* shared,
           bool startSound);
  ~WebStrip() override;
  WebStrip(const WebStrip&) = delete;
  WebStrip& operator=(const WebStrip&) = delete;

  void SetAddress(const QUrl& url) override;
  [[nodiscard]] QUrl Address() const override;
  [[nodiscard]] bool RecentlyAudible() const override;
  [[nodiscard]] int LoadsStarted() const override;
  [[nodiscard]] int LoadsFinished() const override;
  void RunIsolated(const QString& script, std::function<void(const QVariant&)> done) override;
  [[nodiscard]] QWebEngineView* View() const { return view_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LetPressesThrough(QWidget* widget);
  void GiveStripSize(QWidget* renderWidget);

  SharedRequestFilter* shared_;
  StripRequestFilter* filter_;
  ConfinedPage* page_;
  QWebEngineView* view_;
  QUrl address_;
  int loadsStarted_ = 0;
  int loadsFinished_ = 0;
  bool gone_ = false;
};

// The module's side of the strips: one off-the-record profile for every strip
// it makes, so that cache, cookies and storage stay in memory, and a new
// strip's page can start in a renderer process the engine keeps ready for
// the profile instead of waiting for one of its own. Deleting it deletes the
// strips it made that are still there, then the profile.
class WebStrips final : public WebEngineStrips {
 public:
  WebStrips();
  ~WebStrips() override;
  WebStrips(const WebStrips&) = delete;
  WebStrips& operator=(const WebStrips&) = delete;

  [[nodiscard]] BrowserStrip* Make(QWidget* parent, StripUse use) override;

 private:
  QWebEngineProfile* profile_;
  SharedRequestFilter* filter_;
  bool soundStarted_ = false;
  std::vector<QPointer<BrowserStrip>> made_;
};

}  // namespace qingyou
