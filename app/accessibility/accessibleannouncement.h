#pragma once

#include <QAccessibleObject>

namespace qingyou {

class Announcement;

// An Announcement as assistive technology sees it: a notification named by
// the text said last, whose parent is the window it speaks for. The window
// does not list it among its children, so reading the window (a screen
// reader's flat review) never meets it; it is reached only through its own
// events.
class AccessibleAnnouncement final : public QAccessibleObject {
 public:
  explicit AccessibleAnnouncement(Announcement* announcement);

  [[nodiscard]] QAccessibleInterface* parent() const override;
  [[nodiscard]] QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* /*child*/) const override {
    return -1;
  }
  [[nodiscard]] QString text(QAccessible::Text t) const override;
  [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Notification; }
  [[nodiscard]] QAccessible::State state() const override;
};

}  // namespace qingyou
