#pragma once

#include <QAccessibleObject>
#include <QAccessibleWidget>

class QWindow;

namespace qingyou {

// Gives `window` a new accessible object under a new id, so that what
// assistive technology remembers of the old one (its states) no longer
// applies: a window kept off the screen was told as invisible, and the
// toolkit has no event that says "visible" again. Nothing when the window
// has no accessible object.
void RenewAccessibleObject(QWidget* window);

// The program as assistive technology sees it: its children are the windows a
// person can see, and no others (a spare player window made ahead is shown
// off the screen and must not be read out as a window).
class AccessibleApplication final : public QAccessibleApplication {
 public:
  [[nodiscard]] int childCount() const override;
  [[nodiscard]] QAccessibleInterface* child(int index) const override;
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
};

// A window of the program, named by its caption (the floating player, which
// has none, by its accessible name); invisible while it is kept off the
// screen.
class AccessibleShellWindow final : public QAccessibleWidget {
 public:
  explicit AccessibleShellWindow(QWidget* window);

  [[nodiscard]] QAccessible::State state() const override;
};

}  // namespace qingyou
