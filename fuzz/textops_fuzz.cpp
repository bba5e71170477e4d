// TextFind, TextSplit, TextBetween and CollectBetween against their slow
// character-by-character references, on texts and options from the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzzcheck.h"
#include "search/collectbetween.h"
#include "search/textbetween.h"
#include "tests/reference/cut.h"
#include "tests/reference/textops.h"
#include "text/textops.h"

namespace {

using namespace qingyou;

// Brackets each item so that empty pieces and boundaries show in a failure message: {"a", "", "b"}
// prints as "[a][][b]".
std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += "[" + item + "]";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool caseInsensitive = input.ConsumeBool();
  // The range includes negative starts, and nullopt tests the call with no start, so both
  // implementations are compared at and beyond the ends of the text.
  const std::optional<int> start = input.ConsumeBool()
                                       ? std::optional<int>(input.ConsumeIntegralInRange(-3, 300))
                                       : std::nullopt;
  // Negative and zero counts are in range, as well as no count at all.
  const std::optional<int> maxCount =
      input.ConsumeBool() ? std::optional<int>(input.ConsumeIntegralInRange(-2, 20)) : std::nullopt;
  CollectOptions options;
  options.caseInsensitive = input.ConsumeBool();
  // A maxLength of -1 is in range alongside the real limits up to 40.
  options.maxLength = input.ConsumeIntegralInRange(-1, 40);
  options.includeStart = input.ConsumeBool();
  options.includeEnd = input.ConsumeBool();
  options.prefix = Text::FromBytes(input.ConsumeRandomLengthString(4));
  options.suffix = Text::FromBytes(input.ConsumeRandomLengthString(4));
  // The first text serves as the needle for TextFind, the separator for TextSplit and the opening
  // marker for both between functions; the second is only the closing marker.
  const Text first = Text::FromBytes(input.ConsumeRandomLengthString(32));
  const Text second = Text::FromBytes(input.ConsumeRandomLengthString(32));
  // FuzzedDataProvider takes the flags and numbers from the input's end and the strings from its
  // front, so the text is whatever bytes lie between them.
  const Text text = Text::FromBytes(input.ConsumeRemainingBytesAsString());

  const int found = TextFind(text, first, start, caseInsensitive);
  const int expectedFound = reference::TextFind(text.view(), first.view(), start, caseInsensitive);
  if (found != expectedFound) {
    fuzz::Fail("TextFind", std::to_string(found), std::to_string(expectedFound));
  }

  std::vector<std::string> pieces;
  const TextArray split = TextSplit(text, first, maxCount);
  // A TextArray is indexed from 1 through Count, both ends included.
  for (int i = 1; i <= Count(split); ++i) pieces.push_back(At(split, i).str());
  std::vector<std::string> expectedPieces;
  for (std::string_view piece : reference::TextSplit(text.view(), first.view(), maxCount)) {
    expectedPieces.emplace_back(piece);
  }
  // Comparing whole vectors requires the same number of pieces, in the same order, with the same
  // bytes.
  if (pieces != expectedPieces) fuzz::Fail("TextSplit", Joined(pieces), Joined(expectedPieces));

  fuzz::CheckEqual(TextBetween(text, first, second).view(),
                   reference::TextBetween(text.view(), first.view(), second.view()), "TextBetween");

  TextArray collected;
  const int count = CollectBetween(text, first, second, collected, options);
  std::vector<std::string> items;
  for (int i = 1; i <= Count(collected); ++i) items.push_back(At(collected, i).str());
  const std::vector<std::string> expectedItems =
      reference::CollectBetween(text.view(), first.view(), second.view(), options);
  if (items != expectedItems) fuzz::Fail("CollectBetween", Joined(items), Joined(expectedItems));
  // Separate from the item comparison: the returned count must equal the number of items the array
  // ends up holding.
  fuzz::Check(count == Count(collected), "CollectBetween returns its count");
  return 0;
}
