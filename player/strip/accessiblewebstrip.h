#pragma once

#include <QAccessibleWidget>
#include <QPointer>

class QWebEngineView;

namespace qingyou {

// The strip as assistive technology sees it: named after its song by the
// window it sits in, with the page's own tree as its one child, so a screen
// reader reads what the player page shows. The page's document is passed on
// as the engine exports it but for the focus: the strip is disabled and
// never has the keyboard focus, so neither does its page. Nothing of the
// engine's view between the two is shown.
class AccessibleWebStrip final : public QAccessibleWidget {
 public:
  AccessibleWebStrip(QWidget* strip, QWebEngineView* view);
  ~AccessibleWebStrip() override;
  AccessibleWebStrip(const AccessibleWebStrip&) = delete;
  AccessibleWebStrip& operator=(const AccessibleWebStrip&) = delete;

  [[nodiscard]] int childCount() const override;
  [[nodiscard]] QAccessibleInterface* child(int index) const override;
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
  [[nodiscard]] QAccessibleInterface* focusChild() const override { return nullptr; }

 private:
  // The page's document as the engine exports it; nullptr before the page
  // has one.
  [[nodiscard]] QAccessibleInterface* PageDocument() const;

  // Its child widgets go before the strip's own interface does.
  QPointer<QWebEngineView> view_;
  // The stand-in for the page's document, made for the document it stands
  // for (a new page brings a new one); 0 while there is none.
  mutable QAccessible::Id document_ = 0;
  mutable QAccessible::Id standsFor_ = 0;
};

// Gives every strip made after this call an AccessibleWebStrip. Calling again
// changes nothing.
void InstallStripAccessibility();

// Makes sure `strip` has an AccessibleWebStrip, also where assistive
// technology asked for it while the strip was still being built.
void RefreshStripAccessibility(QWidget* strip);

}  // namespace qingyou
