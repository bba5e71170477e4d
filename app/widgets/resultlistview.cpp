#include "app/widgets/resultlistview.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <climits>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

#include "ui/gbk.h"

namespace qingyou {

namespace {

// Every line is as tall as the font plus one pixel and as wide as the
// visible list, so one column shows at a time and the horizontal scroll bar
// steps from column to column.
class LineDelegate final : public QStyledItemDelegate {
 public:
  explicit LineDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                               const QModelIndex& /*index*/) const override {
    return {view_->viewport()->width(), option.fontMetrics.height() + 1};
  }

 private:
  QListView* view_;
};

const Text& EmptyText() {
  static const Text empty;
  return empty;
}

}  // namespace

int ResultListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Item& item = items_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) return ToQString(item.display);
  if (role == Qt::UserRole) return item.value;
  return {};
}

void ResultListModel::Clear() {
  beginResetModel();
  items_.clear();
  items_.shrink_to_fit();
  endResetModel();
}

int ResultListModel::Add(const Text& display, int value, const Text& title) {
  if (items_.size() >= static_cast<std::size_t>(INT_MAX)) return -1;
  const int row = static_cast<int>(items_.size());
  if (items_.size() == items_.capacity()) {
    // Grow before announcing the row, so that a refused item leaves no trace.
    try {
      items_.reserve(items_.capacity() < 8 ? 16 : items_.capacity() * 2);
    } catch (const std::bad_alloc&) {
      return -1;
    } catch (const std::length_error&) {
      return -1;
    }
  }
  beginInsertRows(QModelIndex(), row, row);
  items_.push_back(Item{display, value, title});
  endInsertRows();
  return row;
}

void ResultListModel::AddAll(std::vector<ResultItem> added) {
  const std::size_t room = static_cast<std::size_t>(INT_MAX) - items_.size();
  if (added.size() > room)
    added.erase(added.begin() + static_cast<std::ptrdiff_t>(room), added.end());
  if (added.empty()) return;
  bool roomForAll = true;
  try {
    items_.reserve(items_.size() + added.size());
  } catch (const std::bad_alloc&) {
    roomForAll = false;
  } catch (const std::length_error&) {
    roomForAll = false;
  }
  if (!roomForAll) {
    for (const ResultItem& item : added)
      static_cast<void>(Add(item.display, item.value, item.title));
    return;
  }
  const int first = static_cast<int>(items_.size());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
  // Room is reserved and moves do not throw: every row announced is there.
  for (ResultItem& item : added) {
    items_.push_back(Item{std::move(item.display), item.value, std::move(item.title)});
  }
  endInsertRows();
}

int ResultListModel::Value(int row) const {
  if (row < 0 || row >= rowCount()) return -1;
  return items_[static_cast<std::size_t>(row)].value;
}

const Text& ResultListModel::Display(int row) const {
  if (row < 0 || row >= rowCount()) return EmptyText();
  return items_[static_cast<std::size_t>(row)].display;
}

const Text& ResultListModel::Title(int row) const {
  if (row < 0 || row >= rowCount()) return EmptyText();
  return items_[static_cast<std::size_t>(row)].title;
}

ResultListView::ResultListView(QWidget* parent)
    : QListView(parent), model_(new ResultListModel(this)) {
  setModel(model_);
  setItemDelegate(new LineDelegate(this));
  setViewMode(QListView::ListMode);
  setFlow(QListView::TopToBottom);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setSpacing(0);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  // Reached by clicking only, never by Tab.
  setFocusPolicy(Qt::ClickFocus);
}

void ResultListView::ClearItems() {
  model_->Clear();
}

int ResultListView::AddItem(const Text& display, int value, const Text& title) {
  return model_->Add(display, value, title);
}

void ResultListView::AddItems(std::vector<ResultItem> items) {
  model_->AddAll(std::move(items));
}

int ResultListView::GetItemValue(int index) const {
  return model_->Value(index);
}

int ResultListView::CurrentIndex() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

Text ResultListView::ItemText(int index) const {
  return model_->Display(index);
}

Text ResultListView::ItemTitle(int index) const {
  return model_->Title(index);
}

void ResultListView::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  // The toolkit reports the focus on the list itself once this event is
  // over, and a screen reader then reads the whole list instead of the line;
  // the line's report comes after it.
  QMetaObject::invokeMethod(this, &ResultListView::ReportFocusedLine, Qt::QueuedConnection);
}

void ResultListView::ReportFocusedLine() {
  const QModelIndex line = currentIndex();
  if (!hasFocus() || !line.isValid()) return;
  QAccessibleEvent focused(this, QAccessible::Focus);
  focused.setChild(line.row());
  QAccessible::updateAccessibility(&focused);
}

void ResultListView::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QListView::keyPressEvent(event);
    return;
  }
  event->accept();
  // The line under the keyboard cursor, as a double-click on it; without
  // one, as a double-click on blank space.
  const QModelIndex line = currentIndex();
  if (line.isValid()) {
    PlayItem(line.row());
  } else {
    emit playRequested();
  }
}

void ResultListView::mousePressEvent(QMouseEvent* event) {
  if (!indexAt(event->position().toPoint()).isValid()) {
    // The view would drop its selection here, and with it the current line.
    setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }
  QListView::mousePressEvent(event);
}

void ResultListView::mouseDoubleClickEvent(QMouseEvent* event) {
  // On a line the base class selects it (if the first press had not) and
  // emits doubleClicked; on blank space it only repeats the press.
  QListView::mouseDoubleClickEvent(event);
  emit playRequested();
}

void ResultListView::PlayItem(int index) {
  if (index < 0 || index >= model_->rowCount()) return;
  SelectItem(index);
  emit playRequested();
}

void ResultListView::AnnounceContents() {
  QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
  QAccessible::updateAccessibility(&reordered);
  QAccessibleEvent described(this, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&described);
}

void ResultListView::SelectItem(int index) {
  if (index < 0 || index >= model_->rowCount()) {
    selectionModel()->clearSelection();
    return;
  }
  selectionModel()->setCurrentIndex(model_->index(index), QItemSelectionModel::ClearAndSelect);
}

}  // namespace qingyou
