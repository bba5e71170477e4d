#pragma once

#include <string>
#include <vector>

#include "search/cuttitle.h"
#include "search/resultlines.h"
#include "tests/reference/characterreferences.h"
#include "tests/reference/cut.h"
#include "tests/reference/cuttitle.h"
#include "text/textops.h"

namespace qingyou::reference {

// The result lines built the plain way: every title looked up on its own over
// the whole page by the slow TextBetween, its character references decoded by
// the slow reference, and the decoded title cut to kLongestTitle characters
// by the plain cut. Slow (ids x page size) but obviously right, and shares
// no cutting or decoding with the one-walk composition checked against it.
inline std::vector<ResultLine> ResultLines(const Text& page, const TextArray& identifiers,
                                           const Text& linkStart, const Text& linkEnd,
                                           const Text& titleEnd) {
  std::vector<ResultLine> lines;
  const int n = Count(identifiers);
  for (int i = 1; i <= n; ++i) {
    const std::string left = linkStart.str() + At(identifiers, i).str() + linkEnd.str();
    const std::string title = TextBetween(page.view(), left, titleEnd.view());
    const std::string shown = CutTitle(DecodeCharacterReferences(title), kLongestTitle);
    lines.push_back({Text::FromBytes(std::to_string(i) + "     " + shown),
                     TextToInt(At(identifiers, i)), Text::FromBytes(shown)});
  }
  return lines;
}

}  // namespace qingyou::reference
