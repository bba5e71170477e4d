#pragma once

#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <mutex>

#include "app/strip/stripsite.h"

namespace qingyou {

// Sees every request the strip's profile makes, redirects included, before it
// is sent: frames (the page itself among them) only from the site, anything
// else only over the schemes of IsSubresourceUrl.
class StripRequestFilter final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void SetSite(const StripSite& site);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  // The engine has called interceptors on its IO thread in earlier versions;
  // the lock keeps the site whole wherever it is called.
  std::mutex mutex_;
  StripSite site_;
};

// The strip's page, kept on one site: navigations elsewhere are refused and
// the page stays; no window is ever made; every permission, full-screen,
// file-system, protocol-handler, quota and client-certificate request is
// refused at once, so the page sees the denial instead of a request left
// waiting; certificate errors refuse the load; the page gets no files.
class ConfinedPage final : public QWebEnginePage {
 public:
  ConfinedPage(QWebEngineProfile* profile, QObject* parent);
  // The site for every navigation from now on.
  void SetSite(const StripSite& site) { site_ = site; }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                          const QStringList& acceptedMimeTypes) override;

 private:
  StripSite site_;
};

}  // namespace qingyou
