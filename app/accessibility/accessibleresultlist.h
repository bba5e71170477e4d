#pragma once

#include <QAccessibleWidget>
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

}  // namespace qingyou
