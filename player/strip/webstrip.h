#pragma once

#include <QPointer>
#include <QUrl>
#include <vector>

#include "player/strip/browserstrip.h"
#include "player/strip/stripmodule.h"

class QWebEngineProfile;
class QWebEngineView;

namespace qingyou {

class ConfinedPage;
class StripRequestFilter;

// The strip as the web-engine module makes it: a QWebEngineView on a page of
// its own, on an off-the-record profile of its own, so that nothing of a page
// outlives its strip and closing the strip ends its page. The page is kept on
// the site of the address last set (see ConfinedPage). `startSound`: also open
// a silent sound stream, so that the engine's sound output is up before the
// first song.
class WebStrip final : public BrowserStrip {
 public:
  WebStrip(QWidget* parent, bool startSound);
  ~WebStrip() override;
  WebStrip(const WebStrip&) = delete;
  WebStrip& operator=(const WebStrip&) = delete;

  // How long a page's renderer may take to answer before a new address is
  // loaded on a new page instead.
  static constexpr int kUnresponsiveMs = 1500;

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
  void StartPage();
  void LoadAddress();
  void ReplaceIfUnresponsive();
  void LetPressesThrough(QWidget* widget);
  void GiveStripSize(QWidget* renderWidget);

  QWebEngineView* view_;
  QWebEngineProfile* profile_ = nullptr;
  StripRequestFilter* filter_ = nullptr;
  ConfinedPage* page_ = nullptr;
  QUrl address_;
  bool pageLoaded_ = false;
  int probesSent_ = 0;
  int probeAnswered_ = 0;
  int loadsStarted_ = 0;
  int loadsFinished_ = 0;
  bool gone_ = false;
};

// The module's side of the strips. Deleting it deletes the strips it made
// that are still there.
class WebStrips final : public WebEngineStrips {
 public:
  WebStrips();
  ~WebStrips() override;
  WebStrips(const WebStrips&) = delete;
  WebStrips& operator=(const WebStrips&) = delete;

  [[nodiscard]] BrowserStrip* Make(QWidget* parent, StripUse use) override;

 private:
  bool soundStarted_ = false;
  std::vector<QPointer<BrowserStrip>> made_;
};

}  // namespace qingyou
