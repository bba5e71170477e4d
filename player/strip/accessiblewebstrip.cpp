#include "player/strip/accessiblewebstrip.h"

#include <QWebEngineView>

#include "player/strip/webstrip.h"

namespace qingyou {
namespace {

// The page's document, passed on whole but for the focused state.
class UnfocusedDocument final : public QAccessibleInterface {
 public:
  // Ids rather than pointers, so a document or strip interface deleted elsewhere comes back as
  // nullptr instead of dangling.
  UnfocusedDocument(QAccessible::Id document, QAccessibleInterface* strip)
      : document_(document), strip_(QAccessible::uniqueId(strip)) {}

  [[nodiscard]] bool isValid() const override {
    const QAccessibleInterface* document = Document();
    return document != nullptr && document->isValid();
  }
  [[nodiscard]] QObject* object() const override {
    return Document() != nullptr ? Document()->object() : nullptr;
  }
  [[nodiscard]] QWindow* window() const override {
    return Document() != nullptr ? Document()->window() : nullptr;
  }
  [[nodiscard]] QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    return Document() != nullptr ? Document()->relations(match)
                                 : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
  }
  [[nodiscard]] QAccessibleInterface* focusChild() const override {
    return Document() != nullptr ? Document()->focusChild() : nullptr;
  }
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
    return Document() != nullptr ? Document()->childAt(x, y) : nullptr;
  }
  [[nodiscard]] QAccessibleInterface* parent() const override {
    return QAccessible::accessibleInterface(strip_);
  }
  [[nodiscard]] QAccessibleInterface* child(int index) const override {
    return Document() != nullptr ? Document()->child(index) : nullptr;
  }
  [[nodiscard]] int childCount() const override {
    return Document() != nullptr ? Document()->childCount() : 0;
  }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    return Document() != nullptr ? Document()->indexOfChild(child) : -1;
  }
  [[nodiscard]] QString text(QAccessible::Text t) const override {
    return Document() != nullptr ? Document()->text(t) : QString();
  }
  void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
  [[nodiscard]] QRect rect() const override {
    return Document() != nullptr ? Document()->rect() : QRect();
  }
  [[nodiscard]] QAccessible::Role role() const override {
    return Document() != nullptr ? Document()->role() : QAccessible::Document;
  }
  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state;
    if (Document() == nullptr) {
      state.invalid = true;
      return state;
    }
    state = Document()->state();
    state.focused = false;
    state.focusable = false;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The page's text and the like are read from the document itself.
    return Document() != nullptr ? Document()->interface_cast(type) : nullptr;
  }

 private:
  [[nodiscard]] QAccessibleInterface* Document() const {
    return QAccessible::accessibleInterface(document_);
  }

  QAccessible::Id document_;
  QAccessible::Id strip_;
};

// Any other object gets nullptr, and Qt picks its usual interface for it.
QAccessibleInterface* MakeStripAccessible(const QString& /*className*/, QObject* object) {
  // Strips are made by this module only, so the cast stays inside it.
  if (auto* strip = dynamic_cast<WebStrip*>(object)) {
    return new AccessibleWebStrip(strip, strip->View());
  }
  return nullptr;
}

}  // namespace

AccessibleWebStrip::AccessibleWebStrip(QWidget* strip, QWebEngineView* view)
    : QAccessibleWidget(strip, QAccessible::Client), view_(view) {}

AccessibleWebStrip::~AccessibleWebStrip() {
  if (document_ != 0) QAccessible::deleteAccessibleInterface(document_);
}

QAccessibleInterface* AccessibleWebStrip::PageDocument() const {
  if (view_.isNull()) return nullptr;
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(view_.data());
  // No accessible child of the view means the page has no document yet.
  return view != nullptr && view->childCount() > 0 ? view->child(0) : nullptr;
}

int AccessibleWebStrip::childCount() const {
  return PageDocument() != nullptr ? 1 : 0;
}

QAccessibleInterface* AccessibleWebStrip::child(int index) const {
  QAccessibleInterface* document = index == 0 ? PageDocument() : nullptr;
  if (document == nullptr) return nullptr;
  const QAccessible::Id id = QAccessible::uniqueId(document);
  if (standsFor_ != id || QAccessible::accessibleInterface(document_) == nullptr) {
    if (document_ != 0 && QAccessible::accessibleInterface(document_) != nullptr) {
      QAccessible::deleteAccessibleInterface(document_);
    }
    auto* self = const_cast<AccessibleWebStrip*>(this);
    document_ = QAccessible::registerAccessibleInterface(new UnfocusedDocument(id, self));
    standsFor_ = id;
  }
  return QAccessible::accessibleInterface(document_);
}

int AccessibleWebStrip::indexOfChild(const QAccessibleInterface* child) const {
  return child != nullptr && document_ != 0 && child == QAccessible::accessibleInterface(document_)
             ? 0
             : -1;
}

QAccessibleInterface* AccessibleWebStrip::childAt(int x, int y) const {
  QAccessibleInterface* document = child(0);
  return document != nullptr && document->rect().contains(x, y) ? document : nullptr;
}

void InstallStripAccessibility() {
  QAccessible::installFactory(&MakeStripAccessible);
}

void RefreshStripAccessibility(QWidget* strip) {
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(strip);
  // An interface of another class was made before the widget was a WebStrip; deleting it sends the
  // next query through the factory again.
  if (made != nullptr && dynamic_cast<AccessibleWebStrip*>(made) == nullptr) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

}  // namespace qingyou
