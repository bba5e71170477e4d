#pragma once

class QCoreApplication;

namespace qingyou {

// Loads Qt's own translations for the desktop's language, so that standard
// buttons and context menus speak it (确定 under zh_CN). Under a language Qt
// has no translation for, or without Qt's translations installed, Qt's own
// English stays. The translators belong to `app`.
void LoadQtTranslations(QCoreApplication& app);

}  // namespace qingyou
