#pragma once

#include <QAccessibleWidget>

namespace qingyou {

class LinkLabel;

// The mode link as assistive technology sees it: a link named by its text
// whose one action (Press) does what a left press on it does, with the
// link's key as its key binding ("Alt+M"). It stays out of the tab order, as
// for the pointer.
class AccessibleLink final : public QAccessibleWidget {
 public:
  explicit AccessibleLink(LinkLabel* link);

  [[nodiscard]] QString text(QAccessible::Text t) const override;
  [[nodiscard]] QAccessible::State state() const override;
  [[nodiscard]] QStringList actionNames() const override;
  // The press runs from the event loop, not inside the caller's request: the
  // handler shows a modal box, and a screen reader waits for its answer.
  void doAction(const QString& actionName) override;
  [[nodiscard]] QStringList keyBindingsForAction(const QString& actionName) const override;
};

}  // namespace qingyou
