/*
 * Exposes the result list to assistive technology as a list with a one-column table interface, and
 * each row as a line with play and select actions. Lines are made lazily in child and registered
 * with Qt's accessibility cache, and their ids are kept per row in lines_, so repeated asks for a
 * row get one interface. A line holds only a guarded pointer to the view and its row number, and
 * reads name, place and state afresh on each call. Selection means the view's current line, so at
 * most one row is ever selected.
 */
#include "app/accessibility/accessibleresultlist.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/widgets/resultlistview.h"

namespace qingyou {

namespace {

// One line of the result list: a list item named by its text. Its default
// action (Press, shown as 播放) does what a double-click on the line does;
// Toggle selects it, as a click does.
class AccessibleResultLine final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  AccessibleResultLine(ResultListView* list, int row);

  [[nodiscard]] bool isValid() const override;
  // A line has no QObject of its own; Qt knows it only by the id it was registered under.
  [[nodiscard]] QObject* object() const override { return nullptr; }
  [[nodiscard]] QWindow* window() const override;
  [[nodiscard]] QAccessibleInterface* focusChild() const override { return nullptr; }
  [[nodiscard]] QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override {
    return nullptr;
  }
  [[nodiscard]] QAccessibleInterface* parent() const override;
  [[nodiscard]] QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* /*child*/) const override {
    return -1;
  }
  [[nodiscard]] QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
  [[nodiscard]] QRect rect() const override;
  [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }
  [[nodiscard]] QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  [[nodiscard]] QStringList actionNames() const override;
  [[nodiscard]] QString localizedActionName(const QString& actionName) const override;
  [[nodiscard]] QString localizedActionDescription(const QString& actionName) const override;
  // The play runs from the event loop, not inside the caller's request: it
  // may show a modal box, and a screen reader waits for its answer.
  void doAction(const QString& actionName) override;
  [[nodiscard]] QStringList keyBindingsForAction(const QString& /*actionName*/) const override {
    return {};
  }

 private:
  // Goes null when the view is deleted, which makes the line invalid.
  QPointer<ResultListView> list_;
  // Fixed at creation: the line stands for whatever item sits at this row now.
  int row_;
};

}  // namespace

AccessibleResultList::AccessibleResultList(ResultListView* list)
    : QAccessibleWidget(list, QAccessible::List) {}

AccessibleResultList::~AccessibleResultList() {
  // Rows never asked for hold 0 in lines_; every other id names a line registered in child.
  for (const QAccessible::Id id : lines_) QAccessible::deleteAccessibleInterface(id);
}

ResultListView* AccessibleResultList::List() const {
  return static_cast<ResultListView*>(widget());
}

void* AccessibleResultList::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QString AccessibleResultList::text(QAccessible::Text t) const {
  if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
    // With 7 lines and no description set on the widget, this reads "7 首歌曲".
    return QStringLiteral("%1 首歌曲").arg(rowCount());
  }
  return QAccessibleWidget::text(t);
}

int AccessibleResultList::childCount() const {
  return rowCount();
}

// Out-of-range indexes return null without touching lines_.
QAccessibleInterface* AccessibleResultList::child(int index) const {
  if (index < 0 || index >= rowCount()) return nullptr;
  const auto row = static_cast<std::size_t>(index);
  // Example: asking for index 5 while lines_ holds 2 ids grows it to 6, with rows 2 to 4 left at 0
  // until they are asked for.
  if (row >= lines_.size()) lines_.resize(row + 1, 0);
  if (lines_[row] == 0) {
    lines_[row] = QAccessible::registerAccessibleInterface(new AccessibleResultLine(List(), index));
  }
  // Returns the cached interface registered for this row.
  return QAccessible::accessibleInterface(lines_[row]);
}

int AccessibleResultList::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr || !child->isValid()) return -1;
  // Only the lines made here are children; their ids say which they are.
  const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
  for (std::size_t row = 0; row < lines_.size(); ++row) {
    if (lines_[row] == id) return static_cast<int>(row);
  }
  return -1;
}

QAccessibleInterface* AccessibleResultList::childAt(int x, int y) const {
  const ResultListView* list = List();
  // x and y are screen coordinates, so they are mapped into the viewport before the hit test.
  const QPoint at = list->viewport()->mapFromGlobal(QPoint(x, y));
  const QModelIndex index = list->indexAt(at);
  return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* AccessibleResultList::focusChild() const {
  const ResultListView* list = List();
  // A current line counts as focused only while the list itself has the focus.
  if (!list->hasFocus()) return nullptr;
  const QModelIndex current = list->currentIndex();
  return current.isValid() ? child(current.row()) : nullptr;
}

QStringList AccessibleResultList::actionNames() const {
  // The list is reached by its lines; it offers no focus of its own to take.
  return {};
}

QAccessibleInterface* AccessibleResultList::cellAt(int row, int column) const {
  // Only column 0 exists; any other column has no cell.
  return column == 0 ? child(row) : nullptr;
}

int AccessibleResultList::selectedCellCount() const {
  return selectedRowCount();
}

QList<QAccessibleInterface*> AccessibleResultList::selectedCells() const {
  QList<QAccessibleInterface*> cells;
  for (const int row : selectedRows()) cells.push_back(child(row));
  return cells;
}

int AccessibleResultList::selectedRowCount() const {
  // CurrentIndex is negative when no line is current, which means nothing is selected.
  return List()->CurrentIndex() < 0 ? 0 : 1;
}

int AccessibleResultList::rowCount() const {
  return List()->ItemCount();
}

QList<int> AccessibleResultList::selectedRows() const {
  const int current = List()->CurrentIndex();
  if (current < 0) return {};
  return {current};
}

bool AccessibleResultList::isRowSelected(int row) const {
  // The row check keeps row -1 from matching the -1 that means no current line.
  return row >= 0 && row == List()->CurrentIndex();
}

bool AccessibleResultList::selectRow(int row) {
  if (row < 0 || row >= rowCount()) return false;
  List()->SelectItem(row);
  return true;
}

AccessibleResultLine::AccessibleResultLine(ResultListView* list, int row)
    : list_(list), row_(row) {}

bool AccessibleResultLine::isValid() const {
  // After a search that returns fewer items, lines at higher rows turn invalid rather than being
  // deleted.
  return !list_.isNull() && row_ < list_->ItemCount();
}

QWindow* AccessibleResultLine::window() const {
  // The handle of the list's top-level window, or null once the list is gone.
  return list_ ? list_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleResultLine::parent() const {
  return QAccessible::queryAccessibleInterface(list_.data());
}

QString AccessibleResultLine::text(QAccessible::Text t) const {
  if (t != QAccessible::Name || !isValid()) return {};
  // The name is the model's display text in column 0 of this row.
  return list_->model()->index(row_, 0).data(Qt::DisplayRole).toString();
}

QRect AccessibleResultLine::rect() const {
  if (!isValid()) return {};
  const QRect inViewport = list_->visualRect(list_->model()->index(row_, 0));
  // The rect is given in screen coordinates: the viewport's top-left corner moves it out of view
  // coordinates.
  return {list_->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size()};
}

QAccessible::State AccessibleResultLine::state() const {
  QAccessible::State state;
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  state.selectable = true;
  state.focusable = true;
  // Selected and active both follow the list's current line.
  state.selected = row_ == list_->CurrentIndex();
  state.active = state.selected;
  // Focus needs both the list's focus and the view's current index on this row.
  state.focused = list_->hasFocus() && list_->currentIndex().row() == row_;
  const QRect inViewport = list_->visualRect(list_->model()->index(row_, 0));
  // Lines scrolled out of the list are there but not on the screen.
  if (!list_->isVisible() || !list_->viewport()->rect().intersects(inViewport)) {
    state.offscreen = true;
  }
  // A hidden list also hides every line; a visible one only marks scrolled-away lines offscreen.
  if (!list_->isVisible()) state.invisible = true;
  return state;
}

void* AccessibleResultLine::interface_cast(QAccessible::InterfaceType type) {
  // The action interface is the only extra one; all others return null.
  if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
  return nullptr;
}

QStringList AccessibleResultLine::actionNames() const {
  return {pressAction(), toggleAction()};
}

QString AccessibleResultLine::localizedActionName(const QString& actionName) const {
  if (actionName == pressAction()) return QStringLiteral("播放");
  if (actionName == toggleAction()) return QStringLiteral("选中");
  return QAccessibleActionInterface::localizedActionName(actionName);
}

QString AccessibleResultLine::localizedActionDescription(const QString& actionName) const {
  if (actionName == pressAction()) return QStringLiteral("播放这一行的歌曲");
  if (actionName == toggleAction()) return QStringLiteral("选中这一行");
  return QAccessibleActionInterface::localizedActionDescription(actionName);
}

void AccessibleResultLine::doAction(const QString& actionName) {
  if (!isValid()) return;
  if (actionName == toggleAction()) {
    // Selecting runs at once; only playing is queued onto the event loop.
    list_->SelectItem(row_);
  } else if (actionName == pressAction()) {
    // The guarded pointer and the row are copied in, so a list deleted before the call runs is
    // skipped.
    QTimer::singleShot(0, list_.data(), [list = list_, row = row_] {
      if (list) list->PlayItem(row);
    });
  }
}

}  // namespace qingyou
