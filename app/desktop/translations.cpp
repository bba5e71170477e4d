/*
 * Loads Qt's own translation catalogue for the system locale from Qt's installed translations
 * directory and installs it on the application, which is the translator's parent.
 */
#include "app/desktop/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qingyou {

void LoadQtTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  // "qt_<language>" gathers the catalogues of Qt's modules.
  if (translator->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    // When no catalogue loads, the translator is deleted at once instead of waiting for the
    // application to go.
    delete translator;
  }
}

}  // namespace qingyou
