#pragma once

// The cutting rules of the search written out plainly over the slow text
// references, to check the fast cuts against.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/collectbetween.h"
#include "tests/reference/textops.h"

namespace qingyou::reference {

// The bytes after the first `left` up to the first `right` after it, both
// found character by character; empty when either is missing, when they
// touch, or when `right` is empty.
inline std::string TextBetween(std::string_view page, std::string_view left,
                               std::string_view right) {
  const int at = TextFind(page, left, std::nullopt, false);
  if (at == -1) return {};
  const std::size_t from = static_cast<std::size_t>(at) - 1 + left.size();
  const std::string_view rest = page.substr(from < page.size() ? from : page.size());
  const int end = TextFind(rest, right, std::nullopt, false);
  if (end <= 1) return {};
  return std::string(rest.substr(0, static_cast<std::size_t>(end) - 1));
}

// One item per piece after a start marker (the page split as TextSplit
// splits it) that holds an end marker: the bytes before that end marker,
// dropped when longer than a non-zero maxLength, then wrapped as the
// options say.
inline std::vector<std::string> CollectBetween(std::string_view page, std::string_view start,
                                               std::string_view end,
                                               const CollectOptions& options) {
  std::vector<std::string> items;
  const std::vector<std::string_view> pieces = TextSplit(page, start, std::nullopt);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const int at = TextFind(pieces[i], end, std::nullopt, options.caseInsensitive);
    if (at == -1) continue;
    const std::string_view bare = pieces[i].substr(0, static_cast<std::size_t>(at) - 1);
    if (options.maxLength != 0 && static_cast<long long>(bare.size()) > options.maxLength) continue;
    std::string item = options.prefix.str() + std::string(bare) + options.suffix.str();
    if (options.includeStart) {
      item = std::string(start) + item;
    } else if (options.includeEnd) {
      item += end;
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace qingyou::reference
