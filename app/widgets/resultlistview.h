#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <vector>

#include "search/resultlist.h"
#include "text/text.h"

namespace qingyou {

// The items of the result list: display text (kept as GBK, converted only
// when a line is drawn) and the song id as the item value (Qt::UserRole).
class ResultListModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

  void Clear();
  // Index of the new last row; -1 when the item cannot be stored.
  int Add(const Text& display, int value, const Text& title);
  // Adds `items` as new last rows, announced as one insertion; short of
  // memory for all of them at once, as Add would add each.
  void AddAll(std::vector<ResultItem> items);
  // -1 outside 0 .. rowCount() - 1.
  [[nodiscard]] int Value(int row) const;
  [[nodiscard]] const Text& Display(int row) const;
  [[nodiscard]] const Text& Title(int row) const;

 private:
  struct Item {
    Text display;
    int value;
    Text title;
  };
  std::vector<Item> items_;
};

// The result list 列表框1: items run top to bottom and continue in the next
// column to the right (horizontal scroll bar, no vertical one), unsorted,
// single selection, each line the font's height plus one pixel. The
// "current" item is the selected line: a fresh fill leaves none current,
// even if the view has a keyboard cursor on some row, and a click on blank
// space changes nothing. Enter or Return does what a double-click does: on
// the line under the keyboard cursor, else as on blank space.
class ResultListView final : public QListView, public ResultList {
  Q_OBJECT

 public:
  explicit ResultListView(QWidget* parent = nullptr);

  void ClearItems() override;
  int AddItem(const Text& display, int value, const Text& title) override;
  // All in one insertion: the view lays out and draws once for them, which
  // for a search of many thousands of lines is what keeps the window
  // answering.
  void AddItems(std::vector<ResultItem> items) override;
  [[nodiscard]] int GetItemValue(int index) const override;
  [[nodiscard]] int CurrentIndex() const override;

  [[nodiscard]] int ItemCount() const { return model_->rowCount(); }
  // GBK display text of item `index`; empty outside the items.
  [[nodiscard]] Text ItemText(int index) const;
  [[nodiscard]] Text ItemTitle(int index) const override;
  // Selects `index` as a click would; -1 clears the selection.
  void SelectItem(int index);
  // What a double-click on line `index` does: the line becomes current and
  // playRequested is emitted. Nothing outside the items.
  void PlayItem(int index);
  // Tells assistive technology that the lines were replaced and how many
  // there are now (the list's description holds the count).
  void AnnounceContents();

 signals:
  // Every double-click on the list, on a line (which the press made current)
  // or on blank space (where the current line stays as it was).
  void playRequested();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // A press on blank space leaves the current line as it is.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Tells assistive technology that the line under the keyboard cursor has
  // the focus, while the list has it.
  void ReportFocusedLine();

  ResultListModel* model_;
};

}  // namespace qingyou
