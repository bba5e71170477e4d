// A window holding only a web view the size of the player's strip, pointed
// at a blank page: what the web engine costs on its own. Given a URL as its
// one argument, it loads that instead, with media allowed to play without a
// click as the player strip allows it (a player page, to weigh the engine
// playing a song without the program around it).
#include <QApplication>
#include <QUrl>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QUrl url(QStringLiteral("about:blank"));
  if (argc > 2) {
    std::fprintf(stderr, "usage: bare_webview_window [URL]\n");
    return 2;
  }
  if (argc == 2) {
    url = QUrl(QString::fromLocal8Bit(argv[1]), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
      std::fprintf(stderr, "bare_webview_window: \"%s\" is not a URL\n", argv[1]);
      return 2;
    }
  }
  QWebEngineView view;
  if (argc == 2) {
    view.settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  }
  view.setWindowTitle(QStringLiteral("bare_webview_window"));
  view.setFixedSize(256, 40);
  view.load(url);
  view.show();
  return QApplication::exec();
}
