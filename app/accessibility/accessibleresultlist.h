#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

namespace qingyou {

class ResultListView;

// The result list as assistive technology sees it: a named list whose
// description says how many lines it holds, one child per line, and
// selection through its table interface (one column; selecting a row makes
// that line current, as a click does). Lines are read live by their row, so
// a new search needs no bookkeeping here.
class AccessibleResultList final : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit AccessibleResultList(ResultListView* list);
  ~AccessibleResultList() override;
  AccessibleResultList(const AccessibleResultList&) = delete;
  AccessibleResultList& operator=(const AccessibleResultList&) = delete;

  [[nodiscard]] ResultListView* List() const;

  void* interface_cast(QAccessible::InterfaceType type) override;
  [[nodiscard]] QString text(QAccessible::Text t) const override;
  [[nodiscard]] int childCount() const override;
  [[nodiscard]] QAccessibleInterface* child(int index) const override;
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
  [[nodiscard]] QAccessibleInterface* focusChild() const override;
  [[nodiscard]] QStringList actionNames() const override;

  // QAccessibleTableInterface: rows are the lines, one column.
  [[nodiscard]] QAccessibleInterface* caption() const override { return nullptr; }
  [[nodiscard]] QAccessibleInterface* summary() const override { return nullptr; }
  [[nodiscard]] QAccessibleInterface* cellAt(int row, int column) const override;
  [[nodiscard]] int selectedCellCount() const override;
  [[nodiscard]] QList<QAccessibleInterface*> selectedCells() const override;
  [[nodiscard]] QString columnDescription(int /*column*/) const override { return {}; }
  [[nodiscard]] QString rowDescription(int /*row*/) const override { return {}; }
  [[nodiscard]] int selectedColumnCount() const override { return 0; }
  [[nodiscard]] int selectedRowCount() const override;
  [[nodiscard]] int columnCount() const override { return 1; }
  [[nodiscard]] int rowCount() const override;
  [[nodiscard]] QList<int> selectedColumns() const override { return {}; }
  [[nodiscard]] QList<int> selectedRows() const override;
  [[nodiscard]] bool isColumnSelected(int /*column*/) const override { return false; }
  [[nodiscard]] bool isRowSelected(int row) const override;
  // Makes `row` the current line; false outside the lines.
  bool selectRow(int row) override;
  bool selectColumn(int /*column*/) override { return false; }
  // As with the pointer, a line can only be replaced, not unselected.
  bool unselectRow(int /*row*/) override { return false; }
  bool unselectColumn(int /*column*/) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* /*event*/) override {}

 private:
  // Made when first asked for, kept (registered with Qt's cache) until the
  // list goes.
  mutable std::vector<QAccessible::Id> lines_;
};

// One line of the result list: a list item named by its text. Its default
// action (Press, shown as 播放) does what a double-click on the line does;
// Toggle selects it, as a click does.
class AccessibleResultLine final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  AccessibleResultLine(ResultListView* list, int row);

  [[nodiscard]] int Row() const { return row_; }

  [[nodiscard]] bool isValid() const override;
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
  QPointer<ResultListView> list_;
  int row_;
};

}  // namespace qingyou
