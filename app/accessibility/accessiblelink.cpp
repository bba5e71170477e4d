/*
 * Presents a LinkLabel as an accessible link. Its name falls back to the visible text, its state
 * always adds linked, and its one Press action is queued onto the event loop, where it calls the
 * label's Press.
 */
#include "app/accessibility/accessiblelink.h"

#include <QPointer>
#include <QTimer>

#include "app/widgets/linklabel.h"

namespace qingyou {

AccessibleLink::AccessibleLink(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

QString AccessibleLink::text(QAccessible::Text t) const {
  // An accessible name set on the widget wins; only an empty one falls back to the label's text.
  if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
    return static_cast<const LinkLabel*>(widget())->text();
  }
  return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleLink::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.linked = true;
  return state;
}

QStringList AccessibleLink::actionNames() const {
  return {pressAction()};
}

void AccessibleLink::doAction(const QString& actionName) {
  if (actionName != pressAction()) return;
  // The guarded pointer lets the queued call skip the press if the label is deleted before the
  // loop runs it.
  QPointer<LinkLabel> link(static_cast<LinkLabel*>(widget()));
  QTimer::singleShot(0, link.data(), [link] {
    if (link) link->Press();
  });
}

QStringList AccessibleLink::keyBindingsForAction(const QString& actionName) const {
  const QKeySequence& key = static_cast<const LinkLabel*>(widget())->Key();
  // Other actions, or a label with no key, get no binding.
  if (actionName != pressAction() || key.isEmpty()) return {};
  return {key.toString(QKeySequence::PortableText)};
}

}  // namespace qingyou
