#include "ui/accessiblewindows.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace qingyou {
namespace {

// Whether a person can see `window`: shown, not a menu, and not a window made
// ahead and kept off the screen.
bool ShownToAPerson(const QWindow* window) {
  if (window == nullptr || !window->isVisible()) return false;
  if (window->type() == Qt::Popup || window->type() == Qt::Desktop) return false;
  QAccessibleInterface* root = const_cast<QWindow*>(window)->accessibleRoot();
  const auto* widget = root != nullptr ? qobject_cast<const QWidget*>(root->object()) : nullptr;
  return widget == nullptr || !widget->testAttribute(Qt::WA_DontShowOnScreen);
}

QList<QAccessibleInterface*> WindowsShown() {
  QList<QAccessibleInterface*> shown;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!ShownToAPerson(window)) continue;
    QAccessibleInterface* root = window->accessibleRoot();
    if (root != nullptr && root->object() != nullptr) shown.push_back(root);
  }
  return shown;
}

}  // namespace

void RenewAccessibleObject(QWidget* window) {
  QAccessibleInterface* told = QAccessible::queryAccessibleInterface(window);
  if (told == nullptr) return;
  const QAccessible::Id toldId = QAccessible::uniqueId(told);
  // Qt hands the id it gave last out again once it is free. A placeholder
  // takes the next id while the old one is still held; freed with the
  // placeholder, that id is the one the window's new object gets.
  QWidget placeholder;
  QAccessible::queryAccessibleInterface(&placeholder);
  QAccessible::deleteAccessibleInterface(toldId);
}

int AccessibleApplication::childCount() const {
  return static_cast<int>(WindowsShown().size());
}

QAccessibleInterface* AccessibleApplication::child(int index) const {
  const QList<QAccessibleInterface*> shown = WindowsShown();
  return index >= 0 && index < shown.size() ? shown.at(index) : nullptr;
}

int AccessibleApplication::indexOfChild(const QAccessibleInterface* child) const {
  return static_cast<int>(WindowsShown().indexOf(const_cast<QAccessibleInterface*>(child)));
}

AccessibleShellWindow::AccessibleShellWindow(QWidget* window)
    : QAccessibleWidget(window, QAccessible::Window) {}

QAccessible::State AccessibleShellWindow::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  if (widget()->testAttribute(Qt::WA_DontShowOnScreen)) {
    state.invisible = true;
    state.offscreen = true;
  }
  return state;
}

}  // namespace qingyou
