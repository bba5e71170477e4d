#include "app/accessibility/announcement.h"

#include <QAccessible>

namespace qingyou {

Announcement::Announcement(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("announcement"));
}

void Announcement::Say(const QString& text) {
  if (text.isEmpty()) return;
  text_ = text;
  // A notification that was shown and is shown again: the bridge reports
  // "showing" set, which is what a screen reader speaks a notification on.
  QAccessibleEvent hidden(this, QAccessible::ObjectHide);
  QAccessible::updateAccessibility(&hidden);
  QAccessibleEvent shown(this, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

QString SearchCountText(int count) {
  if (count <= 0) return QStringLiteral("没有找到歌曲");
  return QStringLiteral("%1 首歌曲").arg(count);
}

}  // namespace qingyou
