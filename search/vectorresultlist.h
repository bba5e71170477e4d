#pragma once

#include <vector>

#include "search/resultlist.h"
#include "text/text.h"

namespace qingyou {

// A result list held in memory, for running the search without windows.
class VectorResultList : public ResultList {
 public:
  using Item = ResultItem;

  void ClearItems() override;
  // Never refuses an item.
  int AddItem(const Text& display, int value, const Text& title) override;
  [[nodiscard]] int GetItemValue(int index) const override;
  [[nodiscard]] Text ItemTitle(int index) const override;
  [[nodiscard]] int CurrentIndex() const override;

  // Makes item `index` current, as a click on it would; an index outside the
  // items leaves none current.
  void SetCurrentIndex(int index);

  [[nodiscard]] const std::vector<Item>& items() const noexcept { return items_; }
  // The items, moved out; the list is empty afterwards, with none current.
  [[nodiscard]] std::vector<Item> TakeItems() noexcept;

 private:
  std::vector<Item> items_;
  int current_ = -1;
};

}  // namespace qingyou
