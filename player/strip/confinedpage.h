#pragma once

#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <functional>
#include <mutex>
#include <vector>

#include "player/strip/stripsite.h"

class QDialog;
class QWebEngineProfile;

namespace qingyou {

// Sees every request of one strip's page, redirects included, before it is
// sent. Frames (the page itself among them) come only from the strip's site.
// Beyond them a player page only reads what it plays and shows: scripts,
// styles, images, fonts, media and data it fetches, with GET or HEAD, from
// any host over the schemes of IsSubresourceUrl. It sends nothing (no POST
// or other method, no beacon or <a ping>, no violation report), prefetches
// nothing, opens no web socket and starts no worker of any kind: each of
// those outlives a song or carries the page's data away, and a player needs
// none.
class StripRequestFilter final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void SetSite(const StripSite& site);
  // Whether the page may ask for `url` as a request of `type` made with
  // `method` ("GET", "POST", ...; compared as the engine sends it, upper case).
  [[nodiscard]] bool Allows(QWebEngineUrlRequestInfo::ResourceType type, const QUrl& url,
                            const QByteArray& method);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  // The engine has called interceptors on its IO thread in earlier versions;
  // the lock keeps the site whole wherever it is called.
  std::mutex mutex_;
  StripSite site_;
};

// Makes `profile` a strip's: settings that keep its page to what playing a
// song needs, an HTTP cache in memory, no downloads, and `filter` for every
// request the profile makes (a worker's too, which no page claims).
void ConfineProfile(QWebEngineProfile* profile, StripRequestFilter* filter);

// The strip's page, kept on one site: navigations elsewhere are refused and
// the page stays; no window is ever made; every permission, full-screen,
// file-system, protocol-handler, quota and client-certificate request is
// refused at once, so the page sees the denial instead of a request left
// waiting; certificate errors refuse the load; the page gets no files. A
// page that leaves its site by a way the engine does not ask about
// (location = 'about:blank') is taken back to the address last loaded on
// it, at most once every kTakeBackIntervalMs. The page's console is not the
// program's output: its messages are dropped, unless QINGYOU_PAGE_CONSOLE is
// set, and then at most kConsoleLinesPerSecond a second go to the log.
//
// The page's alert, confirm and prompt dialogs hold up no other window: each
// is a box of the strip's window that leaves every window, its own included,
// free to use and to close, and closing the window answers it as dismissed.
// Only kDialogsPerAddress are shown for each address the program sets; the
// page's further ones are answered at once as dismissed.
class ConfinedPage final : public QWebEnginePage {
 public:
  ConfinedPage(QWebEngineProfile* profile, QObject* parent);
  ~ConfinedPage() override;
  ConfinedPage(const ConfinedPage&) = delete;
  ConfinedPage& operator=(const ConfinedPage&) = delete;

  static constexpr int kConsoleLinesPerSecond = 20;
  static constexpr int kTakeBackIntervalMs = 1000;
  static constexpr int kDialogsPerAddress = 3;
  // A dialog shows at most this many characters of the page's message.
  static constexpr int kDialogTextLength = 2000;

  // The site for every navigation from now on; the program is about to set
  // a new address, so the page's open dialogs are answered as dismissed and
  // it may show kDialogsPerAddress again.
  void SetSite(const StripSite& site);

  // Deletes the page, and `profile` after it, at once when none of its
  // dialogs is open; otherwise answers them as dismissed, detaches the page
  // from its parent and deletes both from the event loop once the last
  // dialog has returned to the engine (which still runs it until then).
  static void Discard(ConfinedPage* page, QWebEngineProfile* profile);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                          const QStringList& acceptedMimeTypes) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int lineNumber, const QString& sourceId) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                        const QString& defaultValue, QString* result) override;

 private:
  void KeepToTheSite(const QUrl& shown);
  // Whether the page may show one more dialog now; counts it if so.
  bool TakeDialog();
  // Shows `dialog` (which this call owns) without blocking any window and
  // serves events until it is answered or closed; whether it was accepted.
  // `answer` reads the dialog before it goes.
  bool RunDialog(QDialog* dialog, const std::function<void(QDialog*)>& answer = {});
  void CloseDialogs();
  QWidget* DialogParent();
  QMessageBox* MessageBox(QMessageBox::Icon icon, const QUrl& securityOrigin,
                          const QString& message, QMessageBox::StandardButtons buttons);

  StripSite site_;
  // The last main-frame address the site held; empty before the first.
  QUrl lastHeld_;
  bool consoleWanted_;
  QDeadlineTimer takenBack_ = QDeadlineTimer(0);
  QDeadlineTimer consoleSecond_ = QDeadlineTimer(0);
  int consoleLines_ = 0;
  int dialogsShown_ = 0;
  // Dialogs open, innermost last; their loops are on the stack.
  std::vector<QPointer<QDialog>> dialogs_;
  // Discard() came while a dialog was open: deleted once the last returns.
  QWebEngineProfile* discardedProfile_ = nullptr;
  bool discarded_ = false;
};

}  // namespace qingyou
