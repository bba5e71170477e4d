// The result lines of any page are the lines of the plain per-id lookup: each
// id cut out as the slow reference cuts it, its title found by the slow
// TextBetween over the whole page, its character references decoded by the
// slow reference. The first byte chooses what is checked: the whole search
// after the fetch (ListSearchResults, with the site's own markers) on the rest
// as a UTF-8 body, or ComposeResultLines with markers taken from the input
// itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzcheck.h"
#include "search/decodeutf8page.h"
#include "search/listsearchresults.h"
#include "search/markers.h"
#include "search/resultlines.h"
#include "search/songsite.h"
#include "search/vectorresultlist.h"
#include "tests/reference/characterreferences.h"
#include "tests/reference/cut.h"
#include "text/textops.h"

namespace {

using namespace qingyou;

struct Line {
  std::string display;
  int value;
  bool operator==(const Line&) const = default;
};

std::vector<Line> LiteralLines(const Text& page, const Text& linkStart, const Text& linkEnd,
                               const Text& titleEnd) {
  std::vector<Line> lines;
  int number = 0;
  for (const std::string& id :
       reference::CollectBetween(page.view(), linkStart.view(), linkEnd.view(), {})) {
    const std::string title =
        reference::TextBetween(page.view(), linkStart.str() + id + linkEnd.str(), titleEnd.view());
    lines.push_back(
        {IntToText(++number).str() + "     " + reference::DecodeCharacterReferences(title),
         TextToInt(Text::FromBytes(id))});
  }
  return lines;
}

std::string Show(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) out += std::to_string(line.value) + "\t" + line.display + "\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    const SongSite& site = DefaultSongSite();
    const ByteString body = ByteString::FromBytes(input.ConsumeRemainingBytesAsString());
    VectorResultList list;
    ListSearchResults(body, site, list);
    std::vector<Line> got;
    for (const auto& item : list.items()) got.push_back({item.display.str(), item.value});
    const std::vector<Line> expected =
        LiteralLines(DecodeUtf8Page(body), SongLinkStart(site), SongLinkEnd(), TitleEnd());
    if (got != expected)
      fuzz::Fail("the search's lines are the literal lines", Show(got), Show(expected));
  } else {
    const Text linkStart = Text::FromBytes(input.ConsumeRandomLengthString(64));
    const Text linkEnd = Text::FromBytes(input.ConsumeRandomLengthString(64));
    const Text titleEnd = Text::FromBytes(input.ConsumeRandomLengthString(64));
    const Text page = Text::FromBytes(input.ConsumeRemainingBytesAsString());
    TextArray ids;
    CollectBetween(page, linkStart, linkEnd, ids);
    std::vector<Line> got;
    for (const ResultLine& line : ComposeResultLines(page, ids, linkStart, linkEnd, titleEnd)) {
      got.push_back({line.display.str(), line.value});
    }
    const std::vector<Line> expected = LiteralLines(page, linkStart, linkEnd, titleEnd);
    if (got != expected)
      fuzz::Fail("composed lines are the literal lines", Show(got), Show(expected));
  }
  return 0;
}
