/*
 * Starts a separate probe process once per locale and compares the single line it prints, the info
 * box's OK button text, with the text expected for that locale. Each case gets a fresh process, so
 * the Qt translations it loads are chosen from that process's own environment rather than from
 * this one's.
 */
#include "app/desktop/translations.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace qingyou {
namespace {

// Qt's own texts follow the desktop's language where Qt has a translation
// for it; the program's own captions and texts never change.
TEST(QtTranslations, TheInfoBoxsButtonSpeaksTheDesktopsLanguage) {
  const struct {
    const char* lang;
    QString ok;
  } cases[] = {
      {"zh_CN.UTF-8", QStringLiteral("确定")},
      {"zh_TW.UTF-8", QStringLiteral("確定")},
      {"C", QStringLiteral("OK")},
      {"en_US.UTF-8", QStringLiteral("OK")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each of these variables would take precedence over LANG, so removing them leaves LANG alone
    // to choose the language.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
      environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
    // The probe makes a QApplication; offscreen lets it run without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    // The probe's path comes from the build as a string macro; the probe takes no arguments.
    probe.start(QStringLiteral(QINGYOU_TRANSLATION_PROBE), {});
    // A process that cannot start never finishes, and errorString then says why.
    ASSERT_TRUE(probe.waitForFinished(60000)) << probe.errorString().toStdString();
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), c.ok);
  }
}

}  // namespace
}  // namespace qingyou
