#pragma once

#include <vector>

#include "text/text.h"

namespace qingyou {

// One item as a search makes it: what the line shows, the song id and the
// title it shows after its number.
struct ResultItem {
  Text display;
  int value = 0;
  Text title;
};

// The result list as the handlers see it: the list control of the main window
// implements it, tests use a plain one. Indexes are 0-based.
class ResultList {
 public:
  virtual ~ResultList() = default;
  // Removes every item and its value; afterwards no item is current.
  virtual void ClearItems() = 0;
  // Adds an item at the end showing `display`, with the song's `title` (the
  // part of `display` after its number) kept beside it; its index, or -1 when
  // the item was refused (no value is set then).
  virtual int AddItem(const Text& display, int value, const Text& title) = 0;
  // Adds `items` at the end, in order, as AddItem would add each of them (a
  // refused one is missing). A list control takes them in one go.
  virtual void AddItems(std::vector<ResultItem> items) {
    for (const ResultItem& item : items) {
      static_cast<void>(AddItem(item.display, item.value, item.title));
    }
  }
  // The value of item `index`; -1 when index < 0 or index >= the item count.
  [[nodiscard]] virtual int GetItemValue(int index) const = 0;
  // The title of item `index`; empty when there is no such item.
  [[nodiscard]] virtual Text ItemTitle(int index) const = 0;
  // Index of the current item; -1 when none is.
  [[nodiscard]] virtual int CurrentIndex() const = 0;
};

}  // namespace qingyou
