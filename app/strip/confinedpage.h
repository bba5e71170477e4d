#pragma once

#include <QDeadlineTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <mutex>
#include <vector>

#include "app/strip/stripsite.h"

namespace qingyou {

// Sees every request of one strip's page, redirects included, before it is
// sent: frames (the page itself among them) only from the strip's site, no
// service worker at all, anything else only over the schemes of
// IsSubresourceUrl.
class StripRequestFilter final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void SetSite(const StripSite& site);
  // Whether the page may ask for `url` as a request of `type`.
  [[nodiscard]] bool Allows(QWebEngineUrlRequestInfo::ResourceType type, const QUrl& url);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  // The engine has called interceptors on its IO thread in earlier versions;
  // the lock keeps the site whole wherever it is called.
  std::mutex mutex_;
  StripSite site_;
};

// The filter of the profile all strips share. It sees every request the
// profile makes, also those no page claims (a worker's, say), before the
// page's own filter: it lets through only what the filter of some live
// strip allows, and nothing while no strip lives.
class SharedRequestFilter final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  // A strip's filter counts from Add until Remove; it must be removed before
  // it goes.
  void Add(StripRequestFilter* filter);
  void Remove(StripRequestFilter* filter);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  std::mutex mutex_;
  std::vector<StripRequestFilter*> filters_;
};

// The strip's page, kept on one site: navigations elsewhere are refused and
// the page stays; no window is ever made; every permission, full-screen,
// file-system, protocol-handler, quota and client-certificate request is
// refused at once, so the page sees the denial instead of a request left
// waiting; certificate errors refuse the load; the page gets no files. A
// page that leaves its site by a way the engine does not ask about
// (location = 'about:blank') is taken back to the address last loaded on
// it, at most once every kTakeBackIntervalMs. The page's console is not the program's output: its
// messages are dropped, unless QINGYOU_PAGE_CONSOLE is set, and then at most kConsoleLinesPerSecond
// a second go to the log.
class ConfinedPage final : public QWebEnginePage {
 public:
  ConfinedPage(QWebEngineProfile* profile, QObject* parent);
  static constexpr int kConsoleLinesPerSecond = 20;
  static constexpr int kTakeBackIntervalMs = 1000;

  // The site for every navigation from now on.
  void SetSite(const StripSite& site) { site_ = site; }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                          const QStringList& acceptedMimeTypes) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int lineNumber, const QString& sourceId) override;

 private:
  void KeepToTheSite(const QUrl& shown);

  StripSite site_;
  // The last main-frame address the site held; empty before the first.
  QUrl lastHeld_;
  bool consoleWanted_;
  QDeadlineTimer takenBack_ = QDeadlineTimer(0);
  QDeadlineTimer consoleSecond_ = QDeadlineTimer(0);
  int consoleLines_ = 0;
};

}  // namespace qingyou
