/*
 * Installs a factory that Qt's accessibility layer asks for an interface whenever an object needs
 * one. The factory picks by object: the running application, a ShellWindow, a LinkLabel, a
 * ResultListView or an Announcement each get a custom interface. Anything else gets null, which
 * leaves the object to Qt's other interfaces.
 */
#include "app/accessibility/accessibility.h"

#include <QAccessible>
#include <QCoreApplication>

#include "app/accessibility/accessibleannouncement.h"
#include "app/accessibility/accessiblelink.h"
#include "app/accessibility/accessibleresultlist.h"
#include "app/accessibility/announcement.h"
#include "app/widgets/linklabel.h"
#include "app/widgets/resultlistview.h"
#include "ui/accessiblewindows.h"
#include "ui/shellwindow.h"

namespace qingyou {
namespace {

// Matching goes by qobject_cast, not by the ignored class name, so subclasses are covered as well.
QAccessibleInterface* MakeAccessible(const QString& /*className*/, QObject* object) {
  // Compared by identity; the null test keeps a null object from matching when no application
  // exists yet.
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
