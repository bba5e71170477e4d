/*
 * Gives an Announcement its accessible face. Its name is the text said last, and its parent is
 * whatever interface its QObject parent has; until something is said it reports itself as hidden.
 */
#include "app/accessibility/accessibleannouncement.h"

#include "app/accessibility/announcement.h"

namespace qingyou {

AccessibleAnnouncement::AccessibleAnnouncement(Announcement* announcement)
    : QAccessibleObject(announcement) {}

QAccessibleInterface* AccessibleAnnouncement::parent() const {
  return QAccessible::queryAccessibleInterface(object()->parent());
}

QString AccessibleAnnouncement::text(QAccessible::Text t) const {
  // Only the name carries the text; description, value and the rest stay empty.
  if (t != QAccessible::Name) return {};
  return static_cast<const Announcement*>(object())->Text();
}

QAccessible::State AccessibleAnnouncement::state() const {
  QAccessible::State state;
  // Nothing to say yet: there is nothing to show either.
  if (static_cast<const Announcement*>(object())->Text().isEmpty()) {
    // An empty text is both invisible and offscreen, so nothing is read out.
    state.invisible = true;
    state.offscreen = true;
  }
  return state;
}

}  // namespace qingyou
