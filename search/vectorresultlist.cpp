/*
 * Keeps result items in a vector beside a current index that is either -1 or a valid position;
 * clearing, taking the items and an out-of-range SetCurrentIndex all leave it at -1, and AddItem
 * never moves it.
 */
#include "search/vectorresultlist.h"

#include <utility>

namespace qingyou {

void VectorResultList::ClearItems() {
  items_.clear();
  current_ = -1;
}

int VectorResultList::AddItem(const Text& display, int value, const Text& title) {
  items_.push_back({display, value, title});
  return static_cast<int>(items_.size()) - 1;
}

std::vector<VectorResultList::Item> VectorResultList::TakeItems() noexcept {
  current_ = -1;
  // std::exchange moves the vector out and leaves an empty one in its place, so the next AddItem
  // returns index 0 again.
  return std::exchange(items_, {});
}

int VectorResultList::GetItemValue(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return -1;
  return items_[static_cast<std::size_t>(index)].value;
}

Text VectorResultList::ItemTitle(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return {};
  return items_[static_cast<std::size_t>(index)].title;
}

int VectorResultList::CurrentIndex() const {
  return current_;
}

void VectorResultList::SetCurrentIndex(int index) {
  current_ = index >= 0 && static_cast<std::size_t>(index) < items_.size() ? index : -1;
}

}  // namespace qingyou
