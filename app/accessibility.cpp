/*
 * Registers one factory with Qt's accessibility layer that gives the program's own types their own
 * accessible interfaces: the application object, shell windows, the link label, the result list
 * and announcements. Qt asks the factory per object, and a null result leaves that object to Qt's
 * other interfaces.
 */
#include "app/accessibility.h"

#include <QAccessible>
#include <QCoreApplication>

#include "app/accessibleannouncement.h"
#include "app/accessiblelink.h"
#include "app/accessibleresultlist.h"
#include "app/accessiblewindows.h"
#include "app/announcement.h"
#include "app/linklabel.h"
#include "app/resultlistview.h"
#include "app/shellwindow.h"

namespace qingyou {
namespace {

// The class name is ignored; the choice goes by qobject_cast, so subclasses of these types get the
// same interfaces. The first match wins.
QAccessibleInterface* MakeAccessible(const QString& /*className*/, QObject* object) {
  // The null check matters: without an application, instance() is null too and a null object would
  // match.
  if (object != nullptr && object == QCoreApplication::instance()) return new AccessibleApplication;
  if (auto* window = qobject_cast<ShellWindow*>(object)) return new AccessibleShellWindow(window);
  if (auto* link = qobject_cast<LinkLabel*>(object)) return new AccessibleLink(link);
  if (auto* list = qobject_cast<ResultListView*>(object)) return new AccessibleResultList(list);
  if (auto* announcement = qobject_cast<Announcement*>(object)) {
    return new AccessibleAnnouncement(announcement);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  // Qt keeps a factory once however often it is installed.
  QAccessible::installFactory(&MakeAccessible);
}

}  // namespace qingyou
