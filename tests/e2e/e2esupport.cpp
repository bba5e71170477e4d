/*
 * Drives the main window as a user would in end-to-end tests: typed text arrives as one
 * input-method commit, and clicks go through the top-level window's handle at points mapped into
 * that window. A search counts as finished once the busy cursor leaves the window. Expected result
 * lines come from a tab-separated golden file, filtered by keyword.
 */
#include "tests/e2e/e2esupport.h"

#include <sys/prctl.h>

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <csignal>

#include "app/widgets/resultlistview.h"
#include "app/windows/mainwindow.h"
#include "tests/support/busycursor.h"
#include "tests/support/waituntil.h"

namespace qingyou::testing {

std::vector<ExpectedLine> ExpectedLines(const std::string& keyword) {
  std::vector<ExpectedLine> lines;
  QFile file(QStringLiteral(QINGYOU_E2E_SEARCH_LINES));
  if (!file.open(QIODevice::ReadOnly)) return lines;
  for (QByteArray row : file.readAll().split('\n')) {
    // Strips a trailing carriage return so that rows saved with CRLF endings still match their
    // keyword.
    if (row.endsWith('\r')) row.chop(1);
    if (row.isEmpty() || row.startsWith('#')) continue;
    const QList<QByteArray> columns = row.split('\t');
    // Rows without exactly three columns are skipped rather than reported. Column 1 is parsed with
    // toInt, so a non-number gives 0.
    if (columns.size() != 3 || columns[0].toStdString() != keyword) continue;
    lines.push_back({columns[2].toStdString(), columns[1].toInt()});
  }
  return lines;
}

namespace {

QPoint InWindow(QWidget& widget, QPoint point) {
  return widget.mapTo(widget.window(), point);
}

}  // namespace

void StartSearchFor(MainWindow& window, const QString& keyword) {
  QLineEdit& box = *window.KeywordBox();
  box.setFocus();
  box.clear();
  // A commit inserts the whole string at once, including Chinese text that single key clicks could
  // not type.
  QInputMethodEvent typed;
  typed.setCommitString(keyword);
  QApplication::sendEvent(&box, &typed);
  ClickThroughWindow(*window.SearchButton());
}

bool SearchFor(MainWindow& window, const QString& keyword, int timeoutMs) {
  StartSearchFor(window, keyword);
  return WaitUntil([&window] { return !ShowsBusyCursor(window); }, timeoutMs);
}

void DoubleClickLine(MainWindow& window, int row) {
  ResultListView* list = window.List();
  // Scrolling first puts the row's rect inside the viewport, so the double-click lands on the row.
  list->scrollTo(list->model()->index(row, 0));
  const QRect rect = list->visualRect(list->model()->index(row, 0));
  QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {},
                     InWindow(*list->viewport(), rect.center()));
}

void EndWithParent(QProcess& process) {
  // The modifier runs in the child after fork, so the kernel sends the child SIGTERM when its
  // parent ends.
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void ClickThroughWindow(QWidget& widget) {
  QTest::mouseClick(widget.window()->windowHandle(), Qt::LeftButton, {},
                    InWindow(widget, widget.rect().center()));
}

}  // namespace qingyou::testing
