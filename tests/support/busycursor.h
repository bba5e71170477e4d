#pragma once

#include <QCursor>
#include <QWidget>

namespace qingyou::testing {

// Whether `window` shows the busy cursor it sets while a search runs.
[[nodiscard]] inline bool ShowsBusyCursor(const QWidget& window) {
  return window.testAttribute(Qt::WA_SetCursor) && window.cursor().shape() == Qt::BusyCursor;
}

}  // namespace qingyou::testing
