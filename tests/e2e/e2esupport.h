#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QProcess;
class QWidget;

namespace qingyou {
class MainWindow;
}

namespace qingyou::testing {

// A line the result list should show: its text (UTF-8) and item value.
struct ExpectedLine {
  std::string display;
  int value = 0;
};

// The lines the result list should show after a search of the bundled site
// for `keyword` (UTF-8), in list order, as the golden file
// tests/e2e/data/search_lines.tsv holds them (keyword, value and line text,
// tab-separated; # comments skipped). Empty when the file cannot be read or
// holds none for `keyword`.
[[nodiscard]] std::vector<ExpectedLine> ExpectedLines(const std::string& keyword);

// Types `keyword` into 编辑框1 (as an input method commits composed text) and
// clicks 按钮1, as a user would, then waits (up to `timeoutMs`) for the search
// to end: the busy cursor the click put over the window is gone. False when
// it did not end in time.
[[nodiscard]] bool SearchFor(MainWindow& window, const QString& keyword, int timeoutMs = 60000);

// Types `keyword` and clicks 按钮1 without waiting for the search.
void StartSearchFor(MainWindow& window, const QString& keyword);

// Double-clicks line `row` of the main window's result list through the
// window, so that the press selects the line before the double-click.
void DoubleClickLine(MainWindow& window, int row);

// Makes the child `process` will start end when the test process ends, even
// by a crash: a leftover child would hold the test's output open and keep
// its port or sound device.
void EndWithParent(QProcess& process);

// Clicks `widget` at its centre through its window, as the display would.
void ClickThroughWindow(QWidget& widget);

}  // namespace qingyou::testing
